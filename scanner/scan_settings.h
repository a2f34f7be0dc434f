// What Pikra knows of a scanner: a device as the scanner library lists it, and the options a user
// sets before scanning (mode, resolution, scan area). Shared by the scanning helper, which reads
// them from the library, and by Pikra, which shows them in the scan dialog.
#pragma once
#include <string>
#include <vector>

struct TScanDevice {
  std::string name;  // what the library opens the device by, e.g. "test:0"
  std::string vendor;
  std::string model;
  std::string type;
};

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
