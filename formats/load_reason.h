// Why a picture file could not be read, beyond the loader's result code: the cause the loader or
// its reader found, and the words of the library or system that said so (libpng's and libjpeg's
// messages, the system's error text, the plug-in's file name), which are shown as they are. The
// texts come in English (command line) and Japanese (the window and the batch lists).
#pragma once
#include <string>

enum class TLoadCause {
  None,       // the result code says it all
  NoName,     // the file name is empty
  LinkLoop,   // symbolic links that point at each other
  PseudoFile, // a file of /proc or /sys, whose size says nothing
  Truncated,  // the file ends before the picture's data does
  Damaged,    // the reader found the data broken
  NoMemory,   // the reader ran out of memory
  System,     // the system refused to read the file; Words holds its reason
};

struct TLoadReason {
  TLoadCause Cause = TLoadCause::None;
  std::string Words;
};

// "<what the code or the cause says>: <words>" (without ": " when there are no words).
std::string LoadResultText(int code, const TLoadReason& reason = {});
std::string LoadResultTextJapanese(int code, const TLoadReason& reason = {});
