#pragma once
// Where each copy's window opens: the copies tile the screen in instance
// number order, left to right and top to bottom, so twenty windows on one
// bench screen are twenty places, not one stack. No toolkit: the Qt dialog
// and any other view ask it with their own screen and frame sizes.

namespace vessa::app {

// A screen's area left to windows (without panels and docks), in pixels.
// The origin need not be 0,0: a second screen or a top panel moves it.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The window's outer size, its frame and title bar included.
struct FrameSize {
  int width = 0;
  int height = 0;
};

// The top-left corner of the window's frame.
struct WindowPlace {
  int x = 0;
  int y = 0;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// The place of copy `instanceNumber` (1 to 20; others are taken as the
// nearest). As many columns as fit side by side; when the rows needed for
// twenty windows do not fit the height, they overlap, evenly spaced from the
// top edge to the bottom one, so every window stays whole on the screen. A
// frame larger than the area is put at the area's top-left edge. The same
// number on the same screen always gets the same place.
WindowPlace PlaceWindow(int instanceNumber, const ScreenArea& area, const FrameSize& frame);

}  // namespace vessa::app
