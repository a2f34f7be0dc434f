/*
 * Turns device lists, settings and frame parameters into message bodies and back, and moves whole
 * messages through a socket. A body holds no field names or types, so a decoder must read exactly
 * the sequence its encoder wrote, and the two functions of a pair have to change together.
 * Incoming bytes collect in TScanPacketReader, which hands out a message once it is complete;
 * TScanDecoder then takes the body apart. Input that breaks a rule ends in Malformed, while a
 * closed or failing socket is reported through the return value.
 */
#include "scanner/scan_protocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 5;
constexpr size_t kMaxText = 64 * 1024;
// Bounds what a count from the socket can make a decoder allocate: 10000 items pass, 10001 raise.
constexpr size_t kMaxItems = 10000;

[[noreturn]] void Malformed() { throw EScanProtocolError(kUnreadableAnswer); }

// The values form two runs, 1 to 7 for requests and 64 to 72 for answers; 0, 8 to 63 and 73
// upwards are refused. A kind added after Cancel or Cancelled stays unknown until the bound here
// moves.
bool KnownKind(uint8_t kind) {
  return (kind >= uint8_t(TScanKind::List) && kind <= uint8_t(TScanKind::Cancel)) ||
         (kind >= uint8_t(TScanKind::Ready) && kind <= uint8_t(TScanKind::Cancelled));
}

void EncodeNumber(TScanEncoder& out, const TScanNumber& n) {
  // With three listed values the whole number takes 4 + 4 + 24 + 32 = 64 bytes.
  out.Int(n.present).Int(static_cast<int32_t>(n.values.size()));
  for (double v : n.values) out.Number(v);
  out.Number(n.min).Number(n.max).Number(n.step).Number(n.value);
}

TScanNumber DecodeNumber(TScanDecoder& in) {
  TScanNumber n;
  n.present = in.Int() != 0;
  n.values.resize(in.Count(kMaxItems));
  for (double& v : n.values) v = in.Number();
  n.min = in.Number();
  n.max = in.Number();
  n.step = in.Number();
  n.value = in.Number();
  return n;
}

}  // namespace

TScanEncoder& TScanEncoder::Int(int32_t value) {
  body.append(reinterpret_cast<const char*>(&value), sizeof value);
  return *this;
}

TScanEncoder& TScanEncoder::Number(double value) {
  body.append(reinterpret_cast<const char*>(&value), sizeof value);
  return *this;
}

TScanEncoder& TScanEncoder::Text(const std::string& text) {
  // A text over the limit is cut: the other end would refuse it whole.
  const size_t size = std::min(text.size(), kMaxText);
  // The length written is that of the cut text, so it matches the bytes that follow: "abc" takes 4
  // + 3 = 7 bytes.
  Int(static_cast<int32_t>(size));
  body.append(text, 0, size);
  return *this;
}

void TScanDecoder::Take(void* to, size_t size) {
  // pos_ moves only after a check like this one and so never passes the end; the subtraction
  // cannot wrap.
  if (body_.size() - pos_ < size) Malformed();
  std::memcpy(to, body_.data() + pos_, size);
  pos_ += size;
}

int32_t TScanDecoder::Int() {
  int32_t value;
  Take(&value, sizeof value);
  return value;
}

double TScanDecoder::Number() {
  double value;
  Take(&value, sizeof value);
  // NaN makes range comparisons false and infinity cannot be rounded to a whole number, so neither
  // gets past here.
  if (!std::isfinite(value)) Malformed();
  return value;
}

size_t TScanDecoder::Count(size_t limit) {
  const int32_t count = Int();
  if (count < 0 || size_t(count) > limit) Malformed();
  return size_t(count);
}

std::string TScanDecoder::Text() {
  const size_t size = Count(kMaxText);
  // substr would quietly return a shorter text when the body ends early.
  if (body_.size() - pos_ < size) Malformed();
  std::string text = body_.substr(pos_, size);
  pos_ += size;
  return text;
}

void TScanDecoder::End() const {
  if (pos_ != body_.size()) Malformed();
}

std::string EncodeDevices(const std::vector<TScanDevice>& devices) {
  TScanEncoder out;
  out.Int(static_cast<int32_t>(std::min(devices.size(), kMaxItems)));
  for (size_t i = 0; i < devices.size() && i < kMaxItems; ++i)
    out.Text(devices[i].name).Text(devices[i].vendor).Text(devices[i].model).Text(devices[i].type);
  return out.body;
}

std::vector<TScanDevice> DecodeDevices(const std::string& body) {
  TScanDecoder in(body);
  std::vector<TScanDevice> devices(in.Count(kMaxItems));
  for (TScanDevice& d : devices) {
    d.name = in.Text();
    d.vendor = in.Text();
    d.model = in.Text();
    d.type = in.Text();
  }
  in.End();
  return devices;
}

std::string EncodeSettings(const TScanSettings& settings) {
  TScanEncoder out;
  out.Int(static_cast<int32_t>(std::min(settings.modes.size(), kMaxItems)));
  for (size_t i = 0; i < settings.modes.size() && i < kMaxItems; ++i) out.Text(settings.modes[i]);
  out.Text(settings.mode);
  EncodeNumber(out, settings.resolution);
  for (const TScanNumber& side : settings.area) EncodeNumber(out, side);
  out.Int(settings.areaInPixels);
  return out.body;
}

TScanSettings DecodeSettings(const std::string& body) {
  TScanDecoder in(body);
  TScanSettings settings;
  settings.modes.resize(in.Count(kMaxItems));
  for (std::string& mode : settings.modes) mode = in.Text();
  settings.mode = in.Text();
  settings.resolution = DecodeNumber(in);
  for (TScanNumber& side : settings.area) side = DecodeNumber(in);
  settings.areaInPixels = in.Int() != 0;
  in.End();
  return settings;
}

std::string EncodeParameters(const SANE_Parameters& p) {
  TScanEncoder out;
  out.Int(p.format).Int(p.last_frame).Int(p.bytes_per_line).Int(p.pixels_per_line).Int(p.lines).Int(p.depth);
  return out.body;
}

SANE_Parameters DecodeParameters(const std::string& body) {
  // The values themselves are checked by whoever builds the picture from them.
  TScanDecoder in(body);
  SANE_Parameters p{};
  p.format = static_cast<SANE_Frame>(in.Int());
  p.last_frame = in.Int() != 0;
  p.bytes_per_line = in.Int();
  p.pixels_per_line = in.Int();
  p.lines = in.Int();
  p.depth = in.Int();
  in.End();
  return p;
}

bool SendScanPacket(int fd, TScanKind kind, const std::string& body) {
  // Refused before a byte is written, because the reader at the other end raises on such a length.
  // In this case false does not mean that the other end has gone.
  if (body.size() > kScanMaxBody) return false;
  std::string message(kHeaderSize, '\0');
  message[0] = static_cast<char>(kind);
  const auto size = static_cast<uint32_t>(body.size());
  std::memcpy(message.data() + 1, &size, sizeof size);
  message += body;
  // send may take only a part: if it accepts 65536 of 70005 bytes, the next round sends the
  // remaining 4469.
  for (size_t sent = 0; sent < message.size();) {
    const ssize_t n = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

std::optional<TScanPacket> TScanPacketReader::Next() {
  const size_t available = buffer_.size() - start_;
  if (available < kHeaderSize) return std::nullopt;
  const auto kind = static_cast<uint8_t>(buffer_[start_]);
  uint32_t size;
  std::memcpy(&size, buffer_.data() + start_ + 1, sizeof size);
  // Checked before the body has arrived, so that a bad length raises at once instead of making the
  // reader wait for it. start_ stays put, so a further call raises again.
  if (!KnownKind(kind) || size > kScanMaxBody) Malformed();
  // With a body of 3 bytes and 6 bytes available, 1 is less than 3: nothing is consumed, and the
  // header is looked at again after the next Fill.
  if (available - kHeaderSize < size) return std::nullopt;
  TScanPacket packet{static_cast<TScanKind>(kind), buffer_.substr(start_ + kHeaderSize, size)};
  start_ += kHeaderSize + size;
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  return packet;
}

bool TScanPacketReader::Fill(int fd) {
  // Bytes already handed out are dropped once per read, so Next need not shift the buffer for each
  // message.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer_.append(chunk, size_t(n));
    return true;
  }
}

std::optional<TScanPacket> ReceiveScanPacket(int fd, TScanPacketReader& reader) {
  for (;;) {
    // Buffered messages come first: reading while a complete one is waiting could block with
    // nothing more on its way.
    if (auto packet = reader.Next()) return packet;
    if (!reader.Fill(fd)) return std::nullopt;
  }
}
