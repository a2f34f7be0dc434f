// The messages between Pikra and its scanning helper (pikra-scan), over a stream socket. Each message
// is one kind byte, the length of its body (32 bits, host order: both ends run on one machine) and
// the body: 32-bit integers, doubles and length-prefixed texts. Pikra asks, the helper answers each
// request with Done, Failed or the data asked for; a scan is answered with the frames and their bytes
// as the device delivers them, then End, Cancelled or Failed. Whatever arrives is checked before it
// is used: a body over kScanMaxBody, an unknown kind, a short or overlong body, a count or text
// beyond its limit raise EScanProtocolError.
#pragma once
#include <sane/sane.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/user_error.h"
#include "scanner/scan_settings.h"

enum class TScanKind : uint8_t {
  // Pikra to the helper.
  List = 1,     // the devices
  Open,         // text: the device's name
  GetSettings,  // the user-facing options of the open device
  Apply,        // settings: set what differs from the device's
  SetOption,    // texts: an option's name and value
  Scan,         // one picture
  Cancel,       // stops the scan under way
  // The helper to Pikra.
  Ready = 64,   // the scanner library is loaded: requests may follow
  Done,         // the request succeeded
  Failed,       // text: why the request failed, for the user
  Devices,      // the device list
  Settings,     // the settings
  Frame,        // the parameters of the next frame of the scan
  Data,         // bytes of the current frame
  End,          // the scan is complete
  Cancelled,    // the scan stopped at Pikra's request
};

// Largest body of one message; data is sent in pieces well below it.
constexpr uint32_t kScanMaxBody = 1u << 20;

struct TScanPacket {
  TScanKind kind{};
  std::string body;
};

// The text of a message the helper cannot have meant.
constexpr const char* kUnreadableAnswer = "スキャナーの補助プログラムから読めない応答が届きました";

// A message the helper or Pikra cannot have meant.
class EScanProtocolError : public EScanError {
 public:
  using EScanError::EScanError;
};

class TScanEncoder {
 public:
  TScanEncoder& Int(int32_t value);
  TScanEncoder& Number(double value);
  TScanEncoder& Text(const std::string& text);
  std::string body;
};

class TScanDecoder {
 public:
  explicit TScanDecoder(const std::string& body) : body_(body) {}
  int32_t Int();
  double Number();
  std::string Text();
  // A count of following items, 0 to limit.
  size_t Count(size_t limit);
  // Raises when bytes are left over.
  void End() const;

 private:
  void Take(void* to, size_t size);
  const std::string& body_;
  size_t pos_ = 0;
};

std::string EncodeDevices(const std::vector<TScanDevice>& devices);
std::vector<TScanDevice> DecodeDevices(const std::string& body);
std::string EncodeSettings(const TScanSettings& settings);
TScanSettings DecodeSettings(const std::string& body);
std::string EncodeParameters(const SANE_Parameters& params);
SANE_Parameters DecodeParameters(const std::string& body);

// Writes one message, all of it; false when the other end has gone (no SIGPIPE is raised).
bool SendScanPacket(int fd, TScanKind kind, const std::string& body = {});

// Splits what a socket delivers into messages.
class TScanPacketReader {
 public:
  // The next complete message already read, if any.
  std::optional<TScanPacket> Next();
  // Reads what the socket has (blocking when it has nothing); false at its end or on an error.
  bool Fill(int fd);

 private:
  std::string buffer_;
  size_t start_ = 0;
};

// The next message, waiting as long as it takes; nothing when the other end has gone.
std::optional<TScanPacket> ReceiveScanPacket(int fd, TScanPacketReader& reader);
