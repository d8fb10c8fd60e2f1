// Where each copy's window opens: twenty places on one screen, in number
// order, never off the screen, the same number always at the same place.

#include "app/logic/window_placement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <utility>

#include "platform/instance_lock.h"

namespace vessa::app {
namespace {

// About the dialog's outer size: 418 x 282 pixels inside a window manager's
// frame and title bar.
constexpr FrameSize kDialog{420, 332};

struct PlaceCase {
  const char* what;
  int instance;
  ScreenArea area;
  FrameSize frame;
  WindowPlace expected;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
  *os << c.what;
}

class Placement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, PutsTheCopyAtItsPlace) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(PlaceWindow(c.instance, c.area, c.frame), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    WindowPlacement, Placement,
    ::testing::Values(
        PlaceCase{"the first copy at the top-left", 1, {0, 0, 1920, 1048}, kDialog, {0, 0}},
        PlaceCase{"the second beside it", 2, {0, 0, 1920, 1048}, kDialog, {420, 0}},
        // Four columns; five rows in 1048 pixels overlap, 179 pixels apart.
        PlaceCase{"the fifth starts the second row", 5, {0, 0, 1920, 1048}, kDialog, {0, 179}},
        PlaceCase{
            "the twentieth ends at the bottom edge", 20, {0, 0, 1920, 1048}, kDialog, {1260, 716}},
        // Six columns and four rows fit: no overlap.
        PlaceCase{"the twentieth on a large screen", 20, {0, 0, 2560, 1400}, kDialog, {420, 996}},
        PlaceCase{"a small screen: one column, rows overlapping",
                  20,
                  {0, 0, 800, 600},
                  kDialog,
                  {0, 268}},
        PlaceCase{"a small screen, a middle copy", 11, {0, 0, 800, 600}, kDialog, {0, 141}},
        PlaceCase{"a panel above and a screen to the right",
                  2,
                  {1920, 32, 1920, 1048},
                  kDialog,
                  {2340, 32}},
        PlaceCase{"a screen left of the primary one",
                  6,
                  {-1280, 0, 1280, 1024},
                  kDialog,
                  {-1280 + 420 * 2, 115}},
        PlaceCase{
            "a frame wider and taller than the screen", 7, {10, 20, 300, 200}, kDialog, {10, 20}},
        PlaceCase{"a number past 20 is taken as 20", 25, {0, 0, 2560, 1400}, kDialog, {420, 996}},
        PlaceCase{"a number below 1 is taken as 1", 0, {5, 5, 2560, 1400}, kDialog, {5, 5}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Over screens from a netbook's to a wall display's: every copy whole on the
// screen, no two at one place, and in number order left to right, then top
// to bottom.
TEST(WindowPlacement, TwentyCopiesStayOnTheScreenInNumberOrder) {
  for (const ScreenArea& area :
       {ScreenArea{0, 0, 1024, 600}, ScreenArea{0, 27, 1366, 741}, ScreenArea{0, 0, 1920, 1048},
        ScreenArea{-1920, -200, 1920, 1200}, ScreenArea{0, 0, 3840, 2160}}) {
    SCOPED_TRACE(std::to_string(area.width) + "x" + std::to_string(area.height));
    std::set<std::pair<int, int>> taken;
    WindowPlace previous{};
    for (int instance = 1; instance <= platform::kMaxInstances; ++instance) {
      const WindowPlace place = PlaceWindow(instance, area, kDialog);
      EXPECT_GE(place.x, area.x);
      EXPECT_GE(place.y, area.y);
      EXPECT_LE(place.x + kDialog.width, area.x + area.width) << instance;
      EXPECT_LE(place.y + kDialog.height, area.y + area.height) << instance;
      EXPECT_TRUE(taken.insert({place.x, place.y}).second) << instance << " shares a place";
      if (instance > 1) {
        const bool sameRowFurtherRight = place.y == previous.y && place.x > previous.x;
        const bool nextRowFromTheLeft = place.y > previous.y && place.x == area.x;
        EXPECT_TRUE(sameRowFurtherRight || nextRowFromTheLeft) << instance;
      }
      EXPECT_EQ(PlaceWindow(instance, area, kDialog), place) << "the same number moved";
      previous = place;
    }
  }
}

}  // namespace
}  // namespace vessa::app
