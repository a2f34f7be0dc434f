// The box every scanner problem is reported in: caption "TWAIN Error", warning icon, no owner.
#pragma once
#include <string>

constexpr const char* kTwainErrorCaption = "TWAIN Error";

void ShowScanError(const std::string& text);
