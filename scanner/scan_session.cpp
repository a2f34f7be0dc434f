/*
 * Drives helper processes to list devices, change options and scan. The requests of a TScanSession
 * go through Helper(), which replaces a lost helper using name_ and changes_. Acquire takes the
 * helper out of the session, feeds what it sends to a TScanDibBuilder and leaves it to the next
 * call to start another. Waits for the device list and for scan data are cut into short polls, so
 * that a flag set by another thread is noticed quickly.
 */
#include "scanner/scan_session.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "scanner/scan_dib.h"

namespace {

using TClock = std::chrono::steady_clock;

// How often a wait looks at its cancel flag.
constexpr int kPollMs = 50;

// Capped at kPollMs: with 120 ms left the result is 50, with 30 ms left it is 30, and past the
// deadline it is 0.
int MsUntil(TClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, kPollMs));
}

TClock::time_point After(int ms) { return TClock::now() + std::chrono::milliseconds(ms); }

}  // namespace

bool ScanHelperStarts() {
  try {
    TScanHelper helper;
    return true;
  } catch (const EScanError&) {
    return false;
  }
}

std::vector<TScanDevice> ScanDeviceList(const std::atomic<bool>* stop) {
  TScanHelper helper;
  const int limit = ScanTimeouts().listMs;
  helper.Send(TScanKind::List);
  for (const auto deadline = After(limit);;) {
    if (stop && *stop) {
      helper.Kill();
      return {};
    }
    if (TClock::now() >= deadline) helper.GiveUp(limit);
    std::optional<TScanPacket> answer = helper.Poll(MsUntil(deadline));
    if (!answer) continue;
    if (answer->kind == TScanKind::Failed) throw EScanError(TScanDecoder(answer->body).Text());
    if (answer->kind != TScanKind::Devices) helper.Unexpected();
    return DecodeDevices(answer->body);
  }
}

TScanSession::TScanSession(const std::string& deviceName) : name_(deviceName) { Helper(); }

TScanSession::~TScanSession() = default;

TScanHelper& TScanSession::Helper() {
  if (helper_ && helper_->Alive()) return *helper_;
  helper_.reset();
  auto helper = std::make_unique<TScanHelper>();
  const int limit = ScanTimeouts().answerMs;
  helper->Request(TScanKind::Open, TScanEncoder().Text(name_).body, TScanKind::Done, limit);
  // Repeated in the order they were made, since an earlier change such as the mode can decide
  // which later values the device accepts.
  for (const TScanPacket& change : changes_) helper->Request(change.kind, change.body, TScanKind::Done, limit);
  // Stored only once the device is open and the changes are accepted; if a step raises, helper_
  // stays empty and the next call starts afresh.
  helper_ = std::move(helper);
  return *helper_;
}

TScanSettings TScanSession::Settings() {
  return DecodeSettings(Helper().Request(TScanKind::GetSettings, {}, TScanKind::Settings, ScanTimeouts().answerMs).body);
}

void TScanSession::Change(TScanKind kind, const std::string& body) {
  // Raises when the change is refused, so a refused change is not recorded and not repeated on a
  // later helper.
  Helper().Request(kind, body, TScanKind::Done, ScanTimeouts().answerMs);
  changes_.push_back({kind, body});
}

void TScanSession::Apply(const TScanSettings& settings) { Change(TScanKind::Apply, EncodeSettings(settings)); }

void TScanSession::SetOption(const std::string& name, const std::string& value) {
  Change(TScanKind::SetOption, TScanEncoder().Text(name).Text(value).body);
}

void* TScanSession::Acquire(const std::atomic<bool>& cancel, const std::function<void(int)>& progress) {
  if (cancel) return nullptr;
  // Settings() also makes sure that helper_ holds a helper with the device open, which the move
  // below relies on.
  TScanDibBuilder builder(Settings().resolution.value);
  // The scan uses the helper up, whatever its outcome.
  std::unique_ptr<TScanHelper> helper = std::move(helper_);
  const TScanTimeouts limits = ScanTimeouts();
  helper->Send(TScanKind::Scan);
  bool stopping = false;
  auto deadline = After(limits.scanIdleMs);
  int reported = std::numeric_limits<int>::min();  // nothing reported yet
  try {
    for (;;) {
      if (cancel && !stopping) {
        stopping = true;
        helper->Send(TScanKind::Cancel);
        deadline = After(limits.cancelMs);
      }
      if (TClock::now() >= deadline) {
        if (stopping) {
          helper->Kill();
          return nullptr;
        }
        helper->GiveUp(limits.scanIdleMs);
      }
      std::optional<TScanPacket> packet = helper->Poll(MsUntil(deadline));
      if (!packet) continue;
      // Once stopping, arriving data must not push the deadline back, or a device that keeps
      // sending would never reach the Kill above.
      if (!stopping) deadline = After(limits.scanIdleMs);
      switch (packet->kind) {
        case TScanKind::Frame:
          if (!stopping) builder.BeginFrame(DecodeParameters(packet->body));
          break;
        case TScanKind::Data:
          if (stopping) break;
          builder.Append(reinterpret_cast<const uint8_t*>(packet->body.data()), packet->body.size());
          if (progress && builder.Percent() != reported) progress(reported = builder.Percent());
          break;
        // A scan can complete before Cancel reaches it; its picture is dropped then, because a
        // cancelled call returns null.
        case TScanKind::End: return stopping ? nullptr : builder.Finish();
        case TScanKind::Cancelled: return nullptr;
        case TScanKind::Failed:
          if (stopping) return nullptr;
          throw EScanError(TScanDecoder(packet->body).Text());
        default: helper->Unexpected();
      }
    }
  } catch (const EScanError&) {
    // A cancel that meets a helper already gone is still a cancel.
    helper->Kill();
    if (stopping) return nullptr;
    throw;
  }
}
