// Placeholder until the colour reduction is linked in: both reductions refuse with a clear error.
#include "picture/fast_reduce.h"

#include "platform/user_error.h"

void BmpConv24to8C(BITMAPINFOHEADER*&, uint8_t*&) { throw EUserError("BmpConv24to8C: not built"); }

void BmpConv24to4B(BITMAPINFOHEADER*&, uint8_t*&) { throw EUserError("BmpConv24to4B: not built"); }
