// Runs Pikra: the application's settings, the main window over the engine, the event loop.
#pragma once
class QApplication;

int RunPikra(QApplication& app);
