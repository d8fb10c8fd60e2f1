// The dialog opens at its copy's own place on the screen, not centred where
// every other copy would open too.

#include <gtest/gtest.h>

#include <QRect>
#include <QScreen>

#include "app/logic/window_placement.h"
#include "dialog_fixture.h"

namespace vessa::app::testing {
namespace {

WindowPlace PlaceOf(int instance, const QWidget& window) {
  const QRect area = window.screen()->availableGeometry();
  const QRect frame = window.frameGeometry();
  return PlaceWindow(instance, {area.x(), area.y(), area.width(), area.height()},
                     {frame.width(), frame.height()});
}

TEST_F(DialogFixture, OpensAtThePlaceOfItsInstanceNumber) {
  Open(3);
  const WindowPlace place = PlaceOf(3, *dialog_);
  const QRect frame = dialog_->frameGeometry();
  EXPECT_EQ(frame.topLeft(), QPoint(place.x, place.y));
  EXPECT_TRUE(dialog_->screen()->availableGeometry().contains(frame));
  EXPECT_NE(place, PlaceOf(1, *dialog_));
  // The template's size stays.
  EXPECT_EQ(dialog_->size(), dialog_->minimumSize());
  EXPECT_EQ(dialog_->size(), dialog_->maximumSize());
}

}  // namespace
}  // namespace vessa::app::testing
