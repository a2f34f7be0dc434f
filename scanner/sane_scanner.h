// Scanners through the scanner library, in the scanning helper's process: the device list, an open
// device with the options a user sets before scanning (mode, resolution, scan area), and one scan
// handed on frame by frame as the device delivers it. Every failure raises EScanError with a text
// for the user that names what failed and the library's reason. Nothing here is safe to call from
// two threads at once.
#pragma once
#include <sane/sane.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scanner/scan_settings.h"

struct TSaneApi;

// The devices the library finds now (local and network ones).
std::vector<TScanDevice> SaneDeviceList(const TSaneApi& api);

// Receives a scan as it arrives.
class TSaneScanSink {
 public:
  virtual ~TSaneScanSink() = default;
  // A frame begins with these parameters.
  virtual void Frame(const SANE_Parameters& params) = 0;
  // The next bytes of the current frame.
  virtual void Data(const uint8_t* data, size_t size) = 0;
  // Asked between reads: true stops the scan.
  virtual bool CancelRequested() = 0;
};

class TSaneSession {
 public:
  // Opens the device; raises EScanError when it does not open.
  TSaneSession(const TSaneApi& api, const std::string& deviceName);
  ~TSaneSession();
  TSaneSession(const TSaneSession&) = delete;
  TSaneSession& operator=(const TSaneSession&) = delete;

  // The current values of the user-facing options.
  TScanSettings Settings() const;
  // Sets every present option of the settings whose value differs from the device's.
  void Apply(const TScanSettings& settings);
  // Sets any option by its name from text ("1"/"0" for switches, decimals for numbers).
  void SetOption(const std::string& name, const std::string& value);

  // Scans one picture into the sink: true when its last frame ended, false when the sink asked to
  // stop. The device's operation is ended by EndScan (or the session's end), not here, so that the
  // picture can be handed on before a device that is slow to stop.
  bool Scan(TSaneScanSink& sink);
  // Ends the device's operation after a scan, whatever its outcome.
  void EndScan();

 private:
  int OptionIndex(const std::string& name) const;
  TScanNumber NumberOption(const std::string& name) const;
  void SetNumber(const std::string& name, double value);
  std::string StatusText(int status) const;

  const TSaneApi& api_;
  void* handle_ = nullptr;
};
