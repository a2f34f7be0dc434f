// Help: the folder of the help pages and the frameset page "tmpindex.html" written for one help
// context and then opened in the browser. The frameset shows "menu.html" on the left and, on the
// right, page f<p>.html at anchor <a>, where p = context div 10000 and a = context mod 10000, each as
// four digits ("%.4d"): context 2000101 opens f0200.html#0101. The page is written as CR LF lines in
// Shift-JIS (code page 932) and says so in a Content-Type line, so that a browser in any locale
// reads its title right.
//
// The help folder is the setting "Help" when set, else "help" beside the program, else (an
// installed program in <prefix>/bin) <prefix>/share/pikra/help. The frameset is written into the
// help folder, except into an installed one (a folder <prefix>/share/pikra/help, which the package
// owns and Pikra only reads): there, and wherever the help folder refuses it, it is written as
// "tmpindex.html" into Pikra's folder of the user's data folder ($XDG_DATA_HOME/Pikra) with a <base>
// line that points the frames back into the help folder.
#pragma once
#include <string>
#include <vector>

// The help folder, ending with "/".
std::string HelpFolder();
// The page of a context and its anchor: "f0200.html#0101" for 2000101.
std::string HelpPageOf(int context);
// The frameset's lines for a context; with a non-empty baseFolder a "<base href=…>" line follows
// the Content-Type line.
std::vector<std::string> HelpFramesetLines(int context, const std::string& baseFolder = {});
// Writes the frameset for the context and returns the file written. Raises EUserError naming the file
// and the system's reason when neither the help folder nor the user's folder can take it (for an
// installed help folder: when the user's folder cannot).
std::string WriteHelpFrameset(int context, const std::string& helpFolder = HelpFolder());
