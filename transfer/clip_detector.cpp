/*
 * Turns the clipboard's change signal into calls of one handler, through a single connection that
 * exists only while a handler is set.
 */
#include "transfer/clip_detector.h"

#include <QClipboard>
#include <QGuiApplication>

TQxClipDetector::TQxClipDetector(QObject* owner) : QObject(owner) {}

TQxClipDetector::~TQxClipDetector() { Leave(); }

void TQxClipDetector::Leave() {
  if (connection_) QObject::disconnect(connection_);
  connection_ = {};
}

void TQxClipDetector::SetOnClipChange(TNotify handler) {
  if (!handler) {
    Leave();
    onClipChange_ = nullptr;
    return;
  }
  // Replacing a handler keeps the existing connection, so the new one gets no initial call.
  bool joining = !connection_;
  onClipChange_ = std::move(handler);
  if (!joining) return;
  connection_ = connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ClipChanged(); });
  // Joining delivers a first change at once; IgnoreFirst swallows it.
  if (!IgnoreFirst) ClipChanged();
}

void TQxClipDetector::ClipChanged() {
  if (onClipChange_) onClipChange_(this);
}
