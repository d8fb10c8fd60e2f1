#pragma once
// One control's place in a dialog template, in dialog units: what both the
// Qt dialog and the Windows resource script lay out.

namespace vessa::app {

struct DialogRect {
  int x, y, width, height;
};

}  // namespace vessa::app
