#pragma once
// The images the update plan writes, each where the plan puts it: what a
// preloaded virtual unit starts with, and what a completed run leaves in a
// unit's flash.

#include <vector>

#include "protocol/flash_placement.h"

namespace vessa::engine {

// In plan order. Empty when an image of the plan is missing or shorter than
// its step, since the plan's flash could then not be told.
std::vector<protocol::FlashPlacement> PlannedImagePlacements();

}  // namespace vessa::engine
