#include "window/preview_geometry.h"

#include <gtest/gtest.h>

#include "platform/user_error.h"

namespace {

TEST(GridShapeFor, ColumnsAndRowsByShownPanels) {
  const TGridShape expected[] = {{1, 1}, {2, 1}, {2, 2}, {2, 2}, {3, 2}, {3, 2}, {4, 2}, {4, 2}};
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(GridShapeFor(n).columns, expected[n - 1].columns) << n;
    EXPECT_EQ(GridShapeFor(n).rows, expected[n - 1].rows) << n;
  }
  for (int n : {0, 9}) EXPECT_THROW(GridShapeFor(n), EUserError);
}

TEST(CellLayout, FiveShownFillRowMajorWithButtonsTopRight) {
  TGridMetrics m{762, 412, 74, 20, 24, 48, 48};
  // cw = 766 / 3 = 255, ch = 318 / 2 = 159.
  TCellLayout fourth = CellLayout(m, 5, 3);  // second row, first column
  EXPECT_EQ(fourth.scrollBox, (TRect{0, 74 + 159 + 20 + 24, 251, 135}));
  TCellLayout third = CellLayout(m, 5, 2);
  EXPECT_EQ(third.scrollBox.Left, 510);
  EXPECT_EQ(third.labelsTop, 98);
  EXPECT_EQ(third.buttonsTop, 95);
  EXPECT_EQ(third.saveLeft, 510 + 255 - 48 - 6);
  EXPECT_EQ(third.copyLeft, 510 + 255 - 96 - 6);
  TCellLayout single = CellLayout(m, 1, 0);
  EXPECT_EQ(single.scrollBox, (TRect{0, 118, 762, 294}));
  // Beside the type label the size label ends 4 pixels before the copy button.
  EXPECT_EQ(third.sizeTop, third.labelsTop);
  EXPECT_EQ(third.sizeRight, third.copyLeft - 4);
}

// With a line of its own the size label spans the panel below the type label and the icon
// buttons, and the picture moves down by the line.
TEST(CellLayout, SizeLabelOnItsOwnLine) {
  TGridMetrics m{762, 412, 74, 20, 24, 24, 24, 24};
  TCellLayout third = CellLayout(m, 5, 2);
  EXPECT_EQ(third.scrollBox, (TRect{510, 74 + 20 + 48, 251, 159 - 48}));
  EXPECT_EQ(third.labelsTop, 98);
  EXPECT_EQ(third.sizeTop, 74 + 20 + 26);
  EXPECT_EQ(third.sizeRight, 510 + 255 - 4);
  EXPECT_EQ(third.saveLeft, 510 + 255 - 24 - 6);
  EXPECT_EQ(third.copyLeft, 510 + 255 - 48 - 6);
  EXPECT_EQ(CellWidth(762, 5), 255);
}

TEST(PictureAreaBounds, CentredWhenSmallerTopLeftWhenLarger) {
  EXPECT_EQ(PictureAreaBounds(10, 10, 400, 100, 60), (TRect{30, 10, 40, 40}));
  EXPECT_EQ(PictureAreaBounds(10, 10, 25, 100, 60), (TRect{49, 29, 2, 2}));
  EXPECT_EQ(PictureAreaBounds(300, 10, 100, 100, 60), (TRect{0, 25, 300, 10}));
}

TEST(MapVisiblePart, WholePixelsAboveAndMultipleBelow) {
  TPaintMapping up = MapVisiblePart({5, 3, 11, 9}, 400);
  EXPECT_EQ(up.dst, (TRect{4, 0, 12, 12}));
  EXPECT_EQ(up.src, (TRect{1, 0, 3, 3}));
  TPaintMapping down = MapVisiblePart({5, 3, 11, 9}, 25);
  EXPECT_EQ(down.src, (TRect{20, 12, 44, 36}));
  TPaintMapping same = MapVisiblePart({5, 3, 11, 9}, 100);
  EXPECT_EQ(same.src, same.dst);
}

}  // namespace
