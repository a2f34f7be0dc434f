// A bevelled one-pixel frame drawn through the device-context interface (raised or sunken),
// optionally filling the inside.
#pragma once
#include "platform/device_context.h"

// Right and bottom edges of rect are exclusive; fillColour −1 leaves the inside alone.
void DrawFrame3D(TDeviceContext& dc, const TRect& rect, bool bRaised, int64_t fillColour);
