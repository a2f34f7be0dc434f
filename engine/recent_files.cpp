/*
 * Keeps the list in memory with the newest file first and copies it to and from numbered registry
 * values. Load replaces the list, and Add changes only memory until Save writes it out.
 */
#include "engine/recent_files.h"

#include <algorithm>

#include "platform/settings_store.h"
#include "platform/user_error.h"

namespace {

std::string ValueName(size_t number) { return "H" + std::to_string(number); }

std::string Read(const std::string& name) {
  std::string value;
  GetRegistryVal(HKEY_CURRENT_USER, kFileHistKey, name, value);
  return value;
}

}  // namespace

void TRecentFiles::Add(const std::string& fileName) {
  if (fileName.empty()) return;
  // Erasing first moves a known file up instead of listing it twice; names are compared exactly,
  // including case.
  std::erase(items_, fileName);
  items_.insert(items_.begin(), fileName);
  if (items_.size() > kMaxEntries) items_.resize(kMaxEntries);
}

void TRecentFiles::Load() {
  items_.clear();
  for (size_t i = 1; i <= kMaxEntries; ++i) {
    std::string entry = Read(ValueName(i));
    if (!entry.empty() && std::find(items_.begin(), items_.end(), entry) == items_.end()) items_.push_back(entry);
  }
  std::string older = Read("H0");
  if (older.empty()) return;
  // Added after H1 to H5 so that it lands on top; with five other entries the last one drops out.
  Add(older);
  try {
    DeleteRegistryVal(HKEY_CURRENT_USER, kFileHistKey, "H0");
    DeleteRegistryVal(HKEY_CURRENT_USER, kFileHistKey, "Count");
  } catch (const ERegistryError&) {
    // The old values stay; they are taken over again at the next start.
  }
}

void TRecentFiles::Save() const {
  for (size_t i = 0; i < items_.size(); ++i) SetRegistryVal(HKEY_CURRENT_USER, kFileHistKey, ValueName(i + 1), items_[i]);
  // With three items, H4 and H5 are cleared here, or old entries would return at the next Load.
  for (size_t i = items_.size() + 1; i <= kMaxEntries; ++i)
    if (!Read(ValueName(i)).empty()) DeleteRegistryVal(HKEY_CURRENT_USER, kFileHistKey, ValueName(i));
}
