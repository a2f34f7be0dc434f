// Qt's own Japanese texts for the standard dialogs and buttons (file dialogs, message box buttons,
// the overwrite question), so that they speak the language of the rest of the interface. The
// catalogue comes from the distribution's Qt translations; without it Qt's English texts stay and
// the program runs on.
#pragma once
#include <QString>

class QCoreApplication;

// The folder Qt was built to look for its translations in.
QString QtTranslationsFolder();

// Installs "qtbase_ja" from folder into app (the translator belongs to app); false when the
// catalogue is missing or unreadable. Our own Japanese for the few texts of the file dialogs that
// the catalogue lacks (the file list's "Folder" and "%1 File" types) is installed in every case,
// beneath the catalogue, so that the catalogue's own texts win.
bool InstallQtTranslations(QCoreApplication& app, const QString& folder = QtTranslationsFolder());
// What our own translations give for a text of a Qt context ("" where they have none).
QString OwnQtTranslation(const char* context, const char* source);
