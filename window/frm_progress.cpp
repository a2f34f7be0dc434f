/*
 * Builds the progress window's fixed-size controls and feeds them from the running operation's
 * callback. ReportProgress pumps the event loop so that a click on the button can set Cancelled,
 * and reads that flag straight after to hand it to the caller.
 */
#include "window/frm_progress.h"

#include <QApplication>
#include <QElapsedTimer>

#include "window/progress_logic.h"

namespace {

// The first call starts the timer, so ticks count from then. The value is cut to 32 bits and wraps
// after about 49.7 days.
uint32_t MonotonicTick() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return static_cast<uint32_t>(timer.elapsed());
}

}  // namespace

TfrmProgress::TfrmProgress(QWidget* owner) : TfrmOwnedFormVex(owner), TickCount(MonotonicTick) {
  setWindowTitle(QStringLiteral("Pikra"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(350, 96);
  Label1 = new QLabel(QStringLiteral("     "), this);
  Label1->setGeometry(8, 4, 337, 29);
  Label1->setWordWrap(true);
  ProgressBarVex = new QProgressBar(this);
  ProgressBarVex->setGeometry(4, 36, 341, 20);
  ProgressBarVex->setRange(0, 100);
  ProgressBarVex->setValue(0);
  ProgressBarVex->setTextVisible(false);
  btnCancel = new QPushButton(QStringLiteral("中止"), this);
  btnCancel->setGeometry(124, 64, 75, 24);
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  LastTick = TickCount();
}

void TfrmProgress::ReportProgress(int index, int percent, const std::string& phase, bool& cancel) {
  uint32_t now = TickCount();
  if (ProgressThrottled(now, LastTick)) return;
  if (!isVisible()) {
    show();
    repaint();
  }
  TProgressView view = ProgressViewFor(Mode, Total, index, percent, phase);
  // LastTick is left alone here, so a report that moved nothing does not hold back the next one.
  if (view.position == ProgressBarVex->value()) return;
  LastTick = now;
  ProgressBarVex->setValue(view.position);
  QString text = QString::fromStdString(view.text);
  if (Label1->text() != text) Label1->setText(text);
  QApplication::processEvents();
  cancel = Cancelled;
}
