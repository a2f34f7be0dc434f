// Tells its owner whenever the clipboard's content changes. Watching starts when a handler is set
// and stops when it is cleared; with IgnoreFirst false the owner is told once at once, which gives
// it the initial state.
#pragma once
#include <QMetaObject>
#include <QObject>
#include <functional>

class QClipboard;

class TQxClipDetector : public QObject {
  Q_OBJECT
 public:
  explicit TQxClipDetector(QObject* owner = nullptr);
  ~TQxClipDetector() override;

  bool IgnoreFirst = true;
  using TNotify = std::function<void(TQxClipDetector* sender)>;
  void SetOnClipChange(TNotify handler);
  const TNotify& OnClipChange() const { return onClipChange_; }

 protected:
  virtual void ClipChanged();

 private:
  void Leave();
  TNotify onClipChange_;
  QMetaObject::Connection connection_;
};
