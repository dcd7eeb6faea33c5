// The frame's snapshot of its light sources: what the cast's bodies and the effect host
// carry, and world combat's maps of the lights its objects and boss parts hold. The
// frame's light set is built from it, and the effect host reads it between two frames.
#include "tovel/world/lights.h"

#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// Takes the lights the cast's bodies add, in the order they come.
class SnapshotLightList final : public LightSink {
 public:
  explicit SnapshotLightList(std::vector<light::Light>& lights) : lights_(lights) {}
  void add(const light::Light& light) override { lights_.push_back(light); }

 private:
  std::vector<light::Light>& lights_;
};

}  // namespace

AreaLights area_light_data(const AreaCommon& common) { return {common.lights, common.ambient}; }

LightSnapshot effect_snapshot(WorldState& world) {
  LightSnapshot snapshot;
  SnapshotLightList cast_lights(snapshot.first);
  world.cast.get().effect_bodies(cast_lights);
  if (std::optional<FxSnapshotPart> part = world.fx->snapshot_part()) snapshot.second = std::move(part->lights);
  snapshot.points = world.combat.lights.points;
  snapshot.carried = world.combat.lights.carried;
  if (world.combat.boss) snapshot.boss = world.combat.boss->status;
  return snapshot;
}

}  // namespace tovel::world
