/*
 * Joins the stored choices, the two dialogs and the scan session into the operations the main
 * window calls. An acquisition takes the stored device or asks for one, opens a session, presets
 * it from the last mode and resolution, runs the scan dialog and hands its DIB to the caller.
 * Scanner errors raised on this path end in a message box and a null result.
 */
#include "scanner/ui/scan_commands.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "controls/modal_run.h"
#include "platform/global_memory.h"
#include "platform/settings_store.h"
#include "platform/user_error.h"
#include "scanner/scan_session.h"
#include "scanner/ui/frm_scan.h"
#include "scanner/ui/frm_scan_source.h"
#include "scanner/ui/scan_error_box.h"

namespace {

constexpr const char* kTwainKey = "SOFTWARE\\QUILLO\\Pikra";
constexpr const char* kSourceValue = "TwainSource";
constexpr const char* kModeValue = "TwainMode";
constexpr const char* kResolutionValue = "TwainResolution";

std::string Stored(const char* name) {
  std::string value;
  GetRegistryVal(HKEY_CURRENT_USER, kTwainKey, name, value);
  return value;
}

void Store(const char* name, const std::string& value) {
  try {
    SetRegistryVal(HKEY_CURRENT_USER, kTwainKey, name, value);
  } catch (const ERegistryError&) {
    // An unwritable settings file costs only the remembered choice.
  }
}

// The stored mode and resolution, where the device offers them.
void ApplyStoredSettings(TScanSession& session) {
  TScanSettings settings = session.Settings();
  std::string mode = Stored(kModeValue);
  for (const std::string& offered : settings.modes)
    if (offered == mode) settings.mode = mode;
  TScanNumber& dpi = settings.resolution;
  char* end = nullptr;
  std::string text = Stored(kResolutionValue);
  // strtod stops at the first character it cannot use: "300" is read to its end, while "300dpi"
  // stops at the d and is refused. An empty text also ends at the terminator, hence the separate
  // test for it.
  double stored = std::strtod(text.c_str(), &end);
  bool readable = !text.empty() && end && *end == '\0' && std::isfinite(stored);
  // Without a list of values the range decides; with one, the stored number must equal an entry.
  bool offered = dpi.values.empty() ? stored >= dpi.min && stored <= dpi.max
                                    : std::find(dpi.values.begin(), dpi.values.end(), stored) != dpi.values.end();
  if (dpi.present && readable && offered) dpi.value = stored;
  try {
    session.Apply(settings);
  } catch (const EScanError&) {
    // The device's own defaults stay.
  }
}

// The device chosen in the device dialog ("" when cancelled or none was chosen).
std::string ChooseDevice(QWidget* parent) {
  TfrmScanSource dialog(parent, Stored(kSourceValue));
  if (RunModal(dialog) != QDialog::Accepted || dialog.Selected().empty()) return {};
  Store(kSourceValue, dialog.Selected());
  return dialog.Selected();
}

}  // namespace

bool TwainAvailable() {
  // A function's static is initialised on the first call, so the helper is tried once.
  static const bool available = ScanHelperStarts();
  return available;
}

void TWAIN_SelectImageSource(QWidget* parent) { ChooseDevice(parent); }

void* TwainAcquireDib(QWidget* parent) {
  try {
    // Without a default the user chooses one first: searching every backend can take seconds.
    std::string device = Stored(kSourceValue);
    if (device.empty()) device = ChooseDevice(parent);
    if (device.empty()) return nullptr;
    // Declared before the dialog, which keeps a reference to it, and so destroyed after it.
    auto session = std::make_unique<TScanSession>(device);
    ApplyStoredSettings(*session);
    TfrmScan dialog(parent, *session);
    if (RunModal(dialog) != QDialog::Accepted) return nullptr;
    // Reached after an accepted scan, so a cancelled one leaves the remembered mode and resolution
    // alone.
    TScanSettings used = dialog.Chosen();
    if (!used.modes.empty()) Store(kModeValue, used.mode);
    if (used.resolution.present) Store(kResolutionValue, std::to_string(std::lround(used.resolution.value)));
    return dialog.TakeDib();
  } catch (const EScanError& e) {
    ShowScanError(e.what());
    return nullptr;
  }
}

void TwainFreeDib(void*& dib) { GlobalFreeV(dib); }
