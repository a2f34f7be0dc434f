// Help text for a terminal: the width to wrap to, and text wrapped at spaces to that width with
// continuation lines indented under the text's start. Bracketed option groups ("[--size SPEC]")
// are never split; Japanese text, which has no spaces, may be broken beside any wide character.
#pragma once
#include <string>

// The columns of the terminal on standard output; $COLUMNS, else 80, when it is no terminal.
int TerminalColumns();
// lead + text, wrapped to width terminal columns (wide characters count two); every line after the
// first starts with as many spaces as lead takes columns. A word longer than a line stands on a
// line of its own.
std::string WrapText(const std::string& lead, const std::string& text, int width);
