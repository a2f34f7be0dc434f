/*
 * Draws two nested one-pixel rings as four corner lines, coloured from one of two bevels, and can
 * fill the area inside them.
 */
#include "controls/frame3d.h"

namespace {

constexpr TColorRef kGrey = 0x808080, kBlack = 0x000000, kWhite = 0xFFFFFF, kSilver = 0xC0C0C0;

struct Bevel {
  TColorRef outerTopLeft, innerTopLeft, outerBottomRight, innerBottomRight;
};
constexpr Bevel kSunken{kGrey, kBlack, kWhite, kSilver};
constexpr Bevel kRaised{kWhite, kSilver, kBlack, kGrey};

// A polyline of two segments, each excluding its end point, as a pen would draw it.
void Corner(TDeviceContext& dc, int x0, int y0, int x1, int y1, int x2, int y2, TColorRef colour) {
  dc.Line(x0, y0, x1, y1, colour);
  dc.Line(x1, y1, x2, y2, colour);
}

}  // namespace

void DrawFrame3D(TDeviceContext& dc, const TRect& r, bool bRaised, int64_t fillColour) {
  const Bevel& b = bRaised ? kRaised : kSunken;
  // For a rectangle from 0 to 10 this runs from (0,8) up to (0,0) and then right, leaving the
  // bottom-left pixel (0,9) to the bottom-right colour.
  Corner(dc, r.Left, r.Bottom - 2, r.Left, r.Top, r.Right - 1, r.Top, b.outerTopLeft);
  Corner(dc, r.Left + 1, r.Bottom - 3, r.Left + 1, r.Top + 1, r.Right - 2, r.Top + 1, b.innerTopLeft);
  Corner(dc, r.Left, r.Bottom - 1, r.Right - 1, r.Bottom - 1, r.Right - 1, r.Top, b.outerBottomRight);
  Corner(dc, r.Left + 1, r.Bottom - 2, r.Right - 2, r.Bottom - 2, r.Right - 2, r.Top + 1, b.innerBottomRight);
  // The fill starts inside both rings: 0 to 10 gives 2 to 8.
  if (fillColour != -1)
    dc.FillRect({r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2}, static_cast<TColorRef>(fillColour));
}
