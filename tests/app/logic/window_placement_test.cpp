// Where each copy's window opens: twenty places on one screen, in number
// order, never off the screen, the same number always at the same place.

#include "app/logic/window_placement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <utility>

#include "platform/instance_lock.h"
#include "tests/support/case_name.h"

namespace vessa::app {
namespace {

// About the dialog's outer size: 418 x 282 pixels inside a window manager's
// frame and title bar.
constexpr FrameSize kDialog{420, 332};

struct PlaceCase {
  const char* name;
  int instance;
  // Usable screen area as x, y, width and height; x and y may be negative or offset by a panel.
  ScreenArea area;
  FrameSize frame;
  // Top-left corner expected for the frame.
  WindowPlace expected;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
  *os << c.name;
}

// Copy n goes to column (n − 1) mod columns and row (n − 1) div columns, where columns is how many
// 420-pixel frames fit across. Copy 2 on 1920 pixels is column 1, at x 420.
class Placement : public ::testing::TestWithParam<PlaceCase> {};

// When rows overflow, the expected y spreads them so the last row ends at the bottom edge. At 800
// × 600, one column gives twenty rows over 600 − 332 = 268 pixels. Copy 20 is then at y 268, and
// copy 11, row 10, at 10 × 268 / 19 = 141.
TEST_P(Placement, PutsTheCopyAtItsPlace) {
  const PlaceCase& c = GetParam();
  // The area's origin shifts every place. At x −1280, three columns fit in 1280 pixels, and seven
  // rows share 1024 − 332 = 692 pixels. Copy 6, column 2 and row 1, lands at x −1280 + 840, y 692
  // / 6 = 115.
  EXPECT_EQ(PlaceWindow(c.instance, c.area, c.frame), c.expected);
}

// Copies 25 and 0 give the same places as 20 and 1. A frame larger than the area sits at the
// area's origin.
INSTANTIATE_TEST_SUITE_P(
    WindowPlacement, Placement,
    ::testing::Values(PlaceCase{.name = "the first copy at the top-left",
                                .instance = 1,
                                .area = {0, 0, 1920, 1048},
                                .frame = kDialog,
                                .expected = {0, 0}},
                      PlaceCase{.name = "the second beside it",
                                .instance = 2,
                                .area = {0, 0, 1920, 1048},
                                .frame = kDialog,
                                .expected = {420, 0}},
                      // Four columns; five rows in 1048 pixels overlap, 179 pixels apart.
                      PlaceCase{.name = "the fifth starts the second row",
                                .instance = 5,
                                .area = {0, 0, 1920, 1048},
                                .frame = kDialog,
                                .expected = {0, 179}},
                      PlaceCase{.name = "the twentieth ends at the bottom edge",
                                .instance = 20,
                                .area = {0, 0, 1920, 1048},
                                .frame = kDialog,
                                .expected = {1260, 716}},
                      // Six columns and four rows fit: no overlap.
                      PlaceCase{.name = "the twentieth on a large screen",
                                .instance = 20,
                                .area = {0, 0, 2560, 1400},
                                .frame = kDialog,
                                .expected = {420, 996}},
                      PlaceCase{.name = "a small screen: one column, rows overlapping",
                                .instance = 20,
                                .area = {0, 0, 800, 600},
                                .frame = kDialog,
                                .expected = {0, 268}},
                      PlaceCase{.name = "a small screen, a middle copy",
                                .instance = 11,
                                .area = {0, 0, 800, 600},
                                .frame = kDialog,
                                .expected = {0, 141}},
                      PlaceCase{.name = "a panel above and a screen to the right",
                                .instance = 2,
                                .area = {1920, 32, 1920, 1048},
                                .frame = kDialog,
                                .expected = {2340, 32}},
                      PlaceCase{.name = "a screen left of the primary one",
                                .instance = 6,
                                .area = {-1280, 0, 1280, 1024},
                                .frame = kDialog,
                                .expected = {-1280 + 420 * 2, 115}},
                      PlaceCase{.name = "a frame wider and taller than the screen",
                                .instance = 7,
                                .area = {10, 20, 300, 200},
                                .frame = kDialog,
                                .expected = {10, 20}},
                      PlaceCase{.name = "a number past 20 is taken as 20",
                                .instance = 25,
                                .area = {0, 0, 2560, 1400},
                                .frame = kDialog,
                                .expected = {420, 996}},
                      PlaceCase{.name = "a number below 1 is taken as 1",
                                .instance = 0,
                                .area = {5, 5, 2560, 1400},
                                .frame = kDialog,
                                .expected = {5, 5}}),
    vessa::testing::NameOfCase());

// Over screens from a netbook's to a wall display's: every copy whole on the
// screen, no two at one place, and in number order left to right, then top
// to bottom.
TEST(WindowPlacement, TwentyCopiesStayOnTheScreenInNumberOrder) {
  // Screens from 1024 × 600 to 3840 × 2160, one offset by a panel and one left of and above the
  // origin.
  for (const ScreenArea& area :
       {ScreenArea{0, 0, 1024, 600}, ScreenArea{0, 27, 1366, 741}, ScreenArea{0, 0, 1920, 1048},
        ScreenArea{-1920, -200, 1920, 1200}, ScreenArea{0, 0, 3840, 2160}}) {
    SCOPED_TRACE(std::to_string(area.width) + "x" + std::to_string(area.height));
    // Every place so far; a failed insert means two copies share one place.
    std::set<std::pair<int, int>> taken;
    // Zero before copy 1, and only read from copy 2 on.
    WindowPlace previous{};
    for (int instance = 1; instance <= platform::kMaxInstances; ++instance) {
      const WindowPlace place = PlaceWindow(instance, area, kDialog);
      EXPECT_GE(place.x, area.x);
      EXPECT_GE(place.y, area.y);
      // The right and bottom edges stay inside the area, so the whole frame is on screen, not just
      // its corner.
      EXPECT_LE(place.x + kDialog.width, area.x + area.width) << instance;
      EXPECT_LE(place.y + kDialog.height, area.y + area.height) << instance;
      EXPECT_TRUE(taken.insert({place.x, place.y}).second) << instance << " shares a place";
      if (instance > 1) {
        // Order check: the next copy is either further right on the same row, or starts a lower
        // row at the area's left edge.
        const bool sameRowFurtherRight = place.y == previous.y && place.x > previous.x;
        const bool nextRowFromTheLeft = place.y > previous.y && place.x == area.x;
        EXPECT_TRUE(sameRowFurtherRight || nextRowFromTheLeft) << instance;
      }
      // A second call for the same number must give the same place.
      EXPECT_EQ(PlaceWindow(instance, area, kDialog), place) << "the same number moved";
      previous = place;
    }
  }
}

}  // namespace
}  // namespace vessa::app
