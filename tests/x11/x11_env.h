// What the X display tests know of their surroundings.
#pragma once

extern bool gHaveDisplay;
bool HaveTool(const char* program);
