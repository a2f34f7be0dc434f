// The batch conversion command of the main window: the dialog with the condition of the top-left
// variant, then, until the user confirms or gives up, the file search, the refusal of a run that
// would overwrite a source, and the confirmation listing; then the run on every core through the
// engine with the progress window (cancel stops before the next file), the error report and the list of
// sources skipped because their result would not have been smaller (an option kept as "ConvSkipIfLarger").
// The dialog's optimise option starts from its stored value ("ConvOptimize"), else from the main
// window's setting; its colour count is kept as "ConvColours".
// The settings are written back into conv after every showing of the dialog, also when cancelled.
#pragma once
#include "engine/batch_plan.h"

class QWidget;
class TProgressHost;
class TVariantEngine;

void RunBatchCommand(QWidget* window, TrecConvert& conv, const TVariantEngine& engine, TProgressHost* progress);
