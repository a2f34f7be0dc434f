// Pikra's end of one scanning helper process (pikra-scan). The helper is started with a socket as
// its descriptor 3, loads the scanner library and answers requests (scan_protocol.h), so that a
// backend that hangs or crashes takes only the helper with it. Every wait has a limit: a helper that
// does not answer in time is killed and the wait raises EScanError; one that dies raises EScanError
// naming the signal or exit status. An ended helper gets a moment to close its device and exit by
// itself and is then killed, off the caller's thread; helpers still running when Pikra exits are
// killed then.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "scanner/scan_protocol.h"

// Limits of the waits, in milliseconds.
struct TScanTimeouts {
  int startMs = 10000;       // until the library is loaded
  int answerMs = 30000;      // for opening a device, reading and setting options
  int listMs = 60000;        // for the device list (network backends take long)
  int scanIdleMs = 120000;   // between two pieces of a scan (a lamp warms up before the first)
  int cancelMs = 10000;      // from asking a scan to stop until it has
  int exitMs = 3000;         // for an ended helper to exit by itself
};

// The command line that starts the helper; empty restores the default: pikra-scan beside the
// program, else in <prefix>/lib/pikra. Applies to helpers started later.
void SetScanHelperCommand(std::vector<std::string> command);
void SetScanTimeouts(const TScanTimeouts& timeouts);
TScanTimeouts ScanTimeouts();

class TScanHelper {
 public:
  // Starts the helper and waits until it has loaded the library; raises EScanError with the reason
  // when it cannot be started or cannot load the library.
  TScanHelper();
  ~TScanHelper();
  TScanHelper(const TScanHelper&) = delete;
  TScanHelper& operator=(const TScanHelper&) = delete;

  // Sends a request; raises EScanError when the helper has gone.
  void Send(TScanKind kind, const std::string& body = {});
  // The next message if one arrives within waitMs; raises EScanError when the helper has gone or
  // sent what it cannot have meant (it is killed then).
  std::optional<TScanPacket> Poll(int waitMs);
  // The next message within timeoutMs; kills the helper and raises EScanError when none came.
  TScanPacket Receive(int timeoutMs);
  // Sends a request and waits for its answer of the expected kind; a Failed answer raises its text.
  TScanPacket Request(TScanKind kind, const std::string& body, TScanKind expected, int timeoutMs);
  // Kills the helper at once (a scan that must stop now).
  void Kill();
  // Kills the helper that did not answer within waitedMs and raises EScanError saying so.
  [[noreturn]] void GiveUp(int waitedMs);
  // Kills the helper that sent a message of a kind not expected now and raises EScanProtocolError.
  [[noreturn]] void Unexpected();
  // False once the helper has died, been killed or broken the protocol.
  bool Alive() const { return socket_ >= 0; }

 private:
  [[noreturn]] void Gone();
  void Close();
  // Lets the helper go: it exits by itself or is killed after the grace time.
  void End();

  pid_t pid_ = -1;
  int socket_ = -1;
  TScanPacketReader reader_;
};
