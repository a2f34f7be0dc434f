/*
 * Runs the batch conversion from the settings dialog to the closing report. AskForRun repeats the
 * dialog until a plan is confirmed or the user gives up, writing the choices back into the
 * caller's settings and the condition. RunBatchCommand then converts with that plan and condition,
 * and lists errors, skipped files or the number saved.
 */
#include "window/batch_command.h"

#include <QDialog>
#include <algorithm>
#include <exception>
#include <optional>
#include <thread>

#include "engine/batch_condition.h"
#include "engine/batch_convert.h"
#include "engine/file_search.h"
#include "engine/picture_file.h"
#include "engine/settings_layout.h"
#include "window/frm_confirm.h"
#include "window/frm_convert.h"
#include "engine/variant_catalog.h"
#include "engine/variant_engine.h"
#include "engine/variant_save.h"
#include "controls/modal_run.h"
#include "controls/window_services.h"

namespace {

// Shows a listing; true when the user pressed OK. A notice has OK alone.
bool ShowListing(QWidget* window, const char* title, const std::vector<std::string>& lines, bool notice) {
  TfrmConfirm confirm(window);
  confirm.SetText(title, lines);
  if (notice) confirm.MakeNotice();
  return RunModal(confirm) == QDialog::Accepted;
}

// The notice after a run without errors.
constexpr const char* kDoneTitle = "変換が終わりました。";

// The skip option of the dialog, kept beside the batch settings.
constexpr const char* kSkipIfLargerValue = "ConvSkipIfLarger";

// The dialog loop: the plan of a confirmed run, or nothing when the user gave up.
std::optional<TBatchPlan> AskForRun(QWidget* window, TrecConvert& conv, TBatchCondition& condition,
                                    const TVariantEngine& engine) {
  // One dialog serves all rounds, so the entries are still there when it is shown again after a
  // refusal or a declined confirmation.
  TfrmConvert dialog(window);
  // Any stored value other than "1", including none, turns the option off.
  condition.SkipIfLarger = ReadPikraValue(kSkipIfLargerValue) == "1";
  condition.Optimize = ReadBatchOptimizeSetting().value_or(condition.Optimize);
  dialog.Setup(conv, condition, ReadBatchColoursSetting());
  for (;;) {
    const int result = RunModal(dialog);
    // Read before the result is checked, so the choices are kept even when the dialog is
    // cancelled.
    conv = dialog.Settings();
    condition = dialog.Condition();
    try {
      WritePikraValue(kSkipIfLargerValue, condition.SkipIfLarger ? "1" : "0");
      WriteBatchOptimizeSetting(condition.Optimize);
      WriteBatchColoursSetting(dialog.Colours());
    } catch (const std::exception& e) {
      // A failed write is reported but does not stop the run; the writes after the failing one are
      // left out.
      ShowAppErrorBox(QString::fromUtf8(e.what()));
    }
    if (result != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> sources;
    FindImageFiles(sources, conv.SrcDir, PictureFileMasks(), conv.Recursive);
    if (sources.empty()) {
      ShowAppErrorBox(QString::fromUtf8(kNoImageFilesText));
      return std::nullopt;
    }
    // This is only a warning: planning goes on after the box is closed.
    if (conv.GrphKind == gkGif && VariantKind(condition.Tag) == TVariantKind::FullColour)
      ShowAppErrorBox(QString::fromUtf8(kGifFullColourText));
    TBatchPlan plan = PlanBatch(conv, sources, engine.HasTrans(), EngineIsTrimmed(engine));
    // A single refused entry sends the user back to the dialog before anything is converted.
    if (!plan.refused.empty()) {
      ShowListing(window, kRefusedTitle, plan.refused, true);
      continue;
    }
    // Without OK the loop starts over with the dialog, not with the end of the command.
    if (ShowListing(window, kConfirmTitle, ConfirmationLines(plan), false)) return plan;
  }
}

}  // namespace

void RunBatchCommand(QWidget* window, TrecConvert& conv, const TVariantEngine& engine, TProgressHost* progress) {
  TBatchCondition condition = EngineBatchCondition(engine);
  if (condition.Tag == 0) return;
  const std::optional<TBatchPlan> plan = AskForRun(window, conv, condition, engine);
  if (!plan) return;
  // hardware_concurrency() may return 0 when the number is unknown; at least one job is needed.
  const int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const TBatchOutcome outcome =
      RunBatchConversion(*plan, conv, condition, PictureFileLoader(engine.LoadOptions()), progress, jobs);
  if (outcome.Cancelled) return;
  // With errors the number of saved files is not shown; skipped files get a second listing of
  // their own.
  if (!outcome.Errors.empty()) {
    ShowListing(window, kErrorsTitle, outcome.Errors, true);
    if (!outcome.Skipped.empty()) ShowListing(window, kSkippedTitle, outcome.Skipped, true);
    return;
  }
  // A run without errors says how many files it wrote, and which it left unwritten.
  const size_t skipped = outcome.Skipped.size();
  // Converted counts the skipped files too: 10 converted with 3 skipped means 7 written. The
  // subtraction is unsigned, so it relies on Skipped never being the larger.
  const size_t written = static_cast<size_t>(outcome.Converted) - skipped;
  std::vector<std::string> lines{std::to_string(written) + " 個のファイルを保存しました。"};
  if (skipped == 0) {
    ShowListing(window, kDoneTitle, lines, true);
    return;
  }
  lines.front() = std::to_string(written) + " 個のファイルを保存し、" + std::to_string(skipped) + " 個は保存しませんでした。";
  lines.push_back("");
  lines.insert(lines.end(), outcome.Skipped.begin(), outcome.Skipped.end());
  ShowListing(window, kSkippedTitle, lines, true);
}
