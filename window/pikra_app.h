// Runs Pikra: the application's settings, the main window over the engine, the event loop.
#pragma once
class QApplication;
class QIcon;

int RunPikra(QApplication& app);
// The window icon: the desktop theme's "pikra" when installed, else the copy built into the program.
QIcon ProgramIcon();
