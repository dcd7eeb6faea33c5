#include "tovel/world/map/host.h"

#include "../frame_detail.h"
#include "tovel/world/world.h"

namespace tovel::world {

MapFrame map_frame(const WorldState& world, const MapHost& host, desktop::Layers* layers) {
  MapFrame frame{Volume::from_index(world.volume)};
  frame.mode = host.mode;
  frame.layers = layers;
  frame.hide = host.hide;
  frame.quiet = host.quiet;
  frame.map_value = host.map_value;
  frame.state = host.state;
  frame.target = host.target;
  frame.marks = host.marks;
  frame.font = host.font;
  frame.player = frame_detail::player_position(world);
  // The arrow turns as the follow camera does: the player's follow record, else the
  // facing the party entered with.
  frame.facing = world.entry_place.facing;
  if (frame_detail::player_has_records(world)) {
    frame.facing = world.combat.party_ai.follow_ais.at(*world.combat.player_slot).rot.z;
  }
  return frame;
}

std::uint32_t draw_world_map(WorldState& world, const MapHost& host, desktop::Layers& layers) {
  if (!world.area) return 0;
  MapFrame frame = map_frame(world, host, &layers);
  return world.area->draw_map(frame);
}

}  // namespace tovel::world
