#pragma once
// The story map's two disc systems: the swarm of floating discs (kind 37) that fade in,
// turn, rise and are placed anew when their life ends, and the disc stage (kind 38), an
// animated model with placed elements and groups of hit meshes that the story adds to
// or takes from the area's collision.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/world/area/disc_object.h"
#include "tovel/world/systems/items.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {

struct DiscStage {
  area::DiscObject object;
  bool ended = false;
  // Per group of the object, the hit meshes of its parts.
  std::array<std::vector<hit::HitMesh>, 3> groups;
};

// The swarm on the area model's six disc models "CMP_se1_6ro1" to "CMP_se1_6ro6": forty
// discs placed on the grid, each taking its model from one draw of the area's generator.
// The first missing model's name is the error; without a placement the swarm cannot be
// placed.
Built<SystemEntry> build_disc_swarm(BuildContext& context);
// The stage on the disc object of the context's assets.
Built<SystemEntry> build_disc_stage(BuildContext& context);

// One frame of each (pass 0 only): the swarm's discs step and the visible ones are
// listed and emitted; the stage's pose steps and it emits itself and its elements.
void disc_swarm_update(DiscSwarm& swarm, FrameContext& frame);
void disc_stage_update(DiscStage& stage, FrameContext& frame);
// What their emitted records draw; none for a record they do not draw.
std::optional<DrawEntry> disc_swarm_item(const DrawCommand& command, const DiscSwarm& swarm);
std::optional<DrawEntry> disc_stage_item(const DrawCommand& command, const DiscStage& stage);
// A signal {3, value, group}: value 1 adds the group's meshes the active list lacks, 0
// takes out those it holds; other signals change nothing.
void disc_stage_signal(const DiscStage& stage, const StoryEvent& event, std::vector<hit::HitMesh>& active);

// Whether the id is one of the list's.
bool disc_has_id(std::span<const std::int32_t> ids, std::int32_t id);

}  // namespace tovel::systems
