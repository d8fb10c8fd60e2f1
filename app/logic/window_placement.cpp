#include "app/logic/window_placement.h"

#include <algorithm>

#include "platform/instance_lock.h"

namespace vessa::app {

WindowPlace PlaceWindow(int instanceNumber, const ScreenArea& area, const FrameSize& frame) {
  const int slot = std::clamp(instanceNumber, 1, platform::kMaxInstances) - 1;
  const int frameWidth = std::max(frame.width, 1);
  const int frameHeight = std::max(frame.height, 1);

  const int columns = std::clamp(area.width / frameWidth, 1, platform::kMaxInstances);
  const int rows = (platform::kMaxInstances + columns - 1) / columns;
  const int column = slot % columns;
  const int row = slot / columns;

  // Rows side by side when they fit, else spread over the height so the
  // last one ends at the bottom edge.
  const int spareHeight = std::max(area.height - frameHeight, 0);
  const bool rowsFit = rows * frameHeight <= area.height;
  const int y = rowsFit || rows == 1 ? row * frameHeight : row * spareHeight / (rows - 1);
  return {area.x + column * frameWidth, area.y + y};
}

}  // namespace vessa::app
