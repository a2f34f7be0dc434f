// Scanners as Pikra reaches them: every call goes to a scanning helper process (scan_helper.h), so
// that a backend that hangs or crashes costs one failed request, reported as EScanError with a text
// for the user, and never the program. A session keeps one helper with its device open for the scan
// dialog; a scan uses that helper up (some backends leave their process unfit for a second scan),
// so the next call starts a new one, opens the device again and repeats the option changes made so
// far. None of this is safe to call from two threads at once; while a scan runs on one thread
// another may only set its cancel flag.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scanner/scan_helper.h"
#include "scanner/scan_settings.h"

// True when the helper starts and loads the scanner library (asked anew on each call).
bool ScanHelperStarts();

// The devices the library finds now; stop, when set, ends the search at once with an empty list.
std::vector<TScanDevice> ScanDeviceList(const std::atomic<bool>* stop = nullptr);

class TScanSession {
 public:
  // Starts a helper and opens the device; raises EScanError when either fails.
  explicit TScanSession(const std::string& deviceName);
  ~TScanSession();
  TScanSession(const TScanSession&) = delete;
  TScanSession& operator=(const TScanSession&) = delete;

  const std::string& DeviceName() const { return name_; }

  // The current values of the user-facing options.
  TScanSettings Settings();
  // Sets every present option of the settings whose value differs from the device's.
  void Apply(const TScanSettings& settings);
  // Sets any option by its name from text ("1"/"0" for switches, decimals for numbers).
  void SetOption(const std::string& name, const std::string& value);

  // Scans one picture: the packed DIB (scan_dib.h) in a new global block (the caller's), or null
  // when the cancel flag was set (a helper that does not stop in time is killed). progress, when
  // given, receives 0..100 as rows arrive, or -1 when the device does not tell the picture's height
  // (on the scanning thread).
  void* Acquire(const std::atomic<bool>& cancel, const std::function<void(int)>& progress = {});

 private:
  // The helper with the device open and the session's option changes made, started when needed.
  TScanHelper& Helper();
  // Sends an option change and keeps it for a later helper.
  void Change(TScanKind kind, const std::string& body);

  std::string name_;
  std::unique_ptr<TScanHelper> helper_;
  std::vector<TScanPacket> changes_;
};
