/*
 * Lists each write step of the update plan with its image id, flash address and image bytes, in
 * plan order.
 */
#include "engine/plan_placements.h"

#include "engine/update_plan.h"

namespace vessa::engine {

std::vector<protocol::FlashPlacement> PlannedImagePlacements() {
  std::vector<protocol::FlashPlacement> placements;
  for (const PlanStep& step : UpdatePlan) {
    if (step.kind != kPlanWrite) continue;
    const auto bytes = PlannedImageBytes(step.imageId, step.length);
    // One image that cannot be supplied voids the whole list.
    if (!bytes) return {};
    placements.push_back({step.imageId, step.flashAddress, *bytes});
  }
  return placements;
}

}  // namespace vessa::engine
