// Scanners through the scanner library: the device list, an open device with the options a user
// sets before scanning (mode, resolution, scan area), and one scan delivered as a packed DIB
// (scan_dib.h). Every failure raises EScanError with a text for the user that names what failed
// and the library's reason. None of this is safe to call from two threads at once; a scan runs
// on one thread while another may only set its cancel flag.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TSaneApi;

struct TScanDevice {
  std::string name;  // what the library opens the device by, e.g. "test:0"
  std::string vendor;
  std::string model;
  std::string type;
};

// The devices the library finds now (local and network ones).
std::vector<TScanDevice> ScanDeviceList();

// A numeric option as the dialog offers it: a list of values, or a range with a step (0: any).
struct TScanNumber {
  bool present = false;
  std::vector<double> values;
  double min = 0, max = 0, step = 0;
  double value = 0;
};

// The user-facing options of a device. A missing or read-only option is not present.
struct TScanSettings {
  std::vector<std::string> modes;  // empty: the device offers no choice of mode
  std::string mode;
  TScanNumber resolution;          // dots per inch
  // Scan area, left, top, right, bottom, in millimetres (or pixels when areaInPixels).
  TScanNumber area[4];
  bool areaInPixels = false;
};

class TScanSession {
 public:
  // Opens the device; raises EScanError when the library is unavailable or the device does not open.
  explicit TScanSession(const std::string& deviceName);
  ~TScanSession();
  TScanSession(const TScanSession&) = delete;
  TScanSession& operator=(const TScanSession&) = delete;

  const std::string& DeviceName() const { return name_; }

  // The current values of the user-facing options.
  TScanSettings Settings() const;
  // Sets every present option of the settings whose value differs from the device's.
  void Apply(const TScanSettings& settings);
  // Sets any option by its name from text ("1"/"0" for switches, decimals for numbers).
  void SetOption(const std::string& name, const std::string& value);

  // Scans one picture: the packed DIB in a new global block (the caller's), or null when the cancel
  // flag was set. progress, when given, receives 0..100 as rows arrive, or -1 when the device does
  // not tell the picture's height (on the scanning thread).
  void* Acquire(const std::atomic<bool>& cancel, const std::function<void(int)>& progress = {});

 private:
  int OptionIndex(const std::string& name) const;
  TScanNumber NumberOption(const std::string& name) const;
  void SetNumber(const std::string& name, double value);
  std::string StatusText(int status) const;

  const TSaneApi* api_;
  void* handle_ = nullptr;
  std::string name_;
};
