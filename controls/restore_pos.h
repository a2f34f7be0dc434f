// Remembers a window's position and size in the settings store (HKEY_CURRENT_USER\RegistryKey,
// value RegistryName) as "left,top,width,height[,show]" in work-area coordinates, and restores them
// so that at least 16 pixels stay on the work area; show state 3 maximises.
#pragma once
#include <QObject>
#include <QRect>
#include <string>

class QWidget;

// The stored text of bounds (work-area coordinates) with a show state, or without (showState < 0).
std::string FormatRestoreValue(const QRect& bounds, const QRect& workArea, int showState);

struct TRestoredPlacement {
  QRect bounds;       // screen coordinates, kept on the work area
  int showState = 1;  // 3 = maximised
};
// Missing or unreadable fields default to the current bounds and show state 1.
TRestoredPlacement ParseRestoreValue(const std::string& value, const QRect& current, const QRect& workArea);

class TRestorePos : public QObject {
  Q_OBJECT
 public:
  explicit TRestorePos(QWidget* form);
  ~TRestorePos() override;

  void SetRegistryKey(const std::string& key);
  void SetRegistryName(const std::string& name);
  const std::string& RegistryKey() const { return key_; }
  const std::string& RegistryName() const { return name_; }
  bool LoadPending() const { return loadPending_; }

  void Load();
  // The explicit save: the restored rectangle and the show state (1 normal, 3 maximised).
  void Save();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AutoSave();
  QWidget* form_;
  // The form's bounds and work area as last seen, for the save at its destruction.
  QRect lastBounds_, lastWorkArea_;
  std::string key_, name_;
  bool loadPending_ = true;
  bool savedOnDestroy_ = false;
};
