// Entering, leaving and reloading a dungeon room.
#include <algorithm>
#include <bit>

#include "tovel/data/dungeon.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/dungeon/pieces.h"
#include "tovel/world/town/mod.h"

namespace tovel::dungeon {
namespace {

constexpr Rng kNoRng{13, 0};

// The systems and the order they hear of a room entered: (step, system kind); step 255
// is the room's own set-up.
struct RoomStep {
  std::uint8_t step, kind;
};
// The order of the rows matters: the room's set-up runs between steps 4 and 5, so system 24 hears
// of the room once before it and once after.
constexpr RoomStep kRoomSteps[] = {{1, 26}, {2, 21}, {2, 22}, {3, 23}, {4, 24}, {255, 0}, {5, 24}, {6, 10}};

// The systems are told with a copy of the generator, which the area takes back when it
// has one; without one they start from seed 13 every time and nothing is kept.
void tell_systems(DungeonArea& area, std::uint8_t kind, std::uint8_t step, RoomSystems::Change change) {
  if (area.systems == nullptr) return;
  Rng copy = area.rng.value_or(kNoRng);
  change.rng = &copy;
  area.systems->room_changed(kind, step, change);
  if (area.rng) area.rng = copy;
}

RoomSystems::Change bare_change(const DungeonArea& area, std::uint64_t floor, std::uint64_t room) {
  RoomSystems::Change change;
  change.models = area.models.get();
  change.floor = floor;
  // While stairs are being taken this differs from the floor being entered, since area.floor moves
  // later.
  change.current_floor = area.floor;
  change.room = room;
  return change;
}

void drop_room(DungeonArea& area) {
  area.special_object.reset();
  area.pieces.clear();
  area.active_meshes.clear();
  area.block.reset();
}

// A stage room's one light: the light record of the stage object's clip, its light of the
// stage light's name, at time 0 over the room's corner.
void add_stage_light(DungeonArea& area, const GimmickRecord& record, std::string_view name) {
  const desktop::QrsFile& stage = *area.models->stage_model->file;
  const auto lights = town::load_part_lights(stage, area.special_object->pose.clip);
  if (!lights) return;
  const std::optional<std::int32_t> id = stage.object_index(name);
  if (!id) return;
  const auto keyed = std::ranges::find(lights->lights, static_cast<std::uint32_t>(*id), &light::KeyedLight::id);
  if (keyed == lights->lights.end()) return;
  // A corner of 2 gives 750 * (2 + 4) = 4500.
  auto corner = [](std::int32_t c) { return ps2f::mul(float_bits(750.0f), ps2f::from_i32(c + 4)); };
  const ps2f::Mat4 at = ps2f::Mat4::from_translation({corner(record.corner[0]), corner(record.corner[1]), 0, ps2f::kOne});
  // The light goes after the base lights, where enter_floor and clear_room cut it off again by
  // resizing.
  area.lights.lights.push_back(keyed->eval(0, at));
  area.lights.values.ambient = light::light_colour(lights->ambient);
}

}  // namespace

// Replaces the room that is set up with the given one: drops the old objects, notifies the
// systems, sets fog and lights, then runs the room steps. It does not change area.floor, which is
// left to the caller. Both ways out rebuild the hits, as the old ones belong to dropped objects.
void enter_floor(DungeonArea& area, std::uint64_t floor, std::uint64_t room, bool first) {
  drop_room(area);
  tell_systems(area, 255, 0, bare_change(area, area.floor, room));
  // Recorded before the room is looked up, so even a room that does not exist becomes the special
  // room.
  area.special_room = std::pair{floor, room};
  area.pieces_frozen = 0;
  area.piece_counter = 0;
  if (area.lights.lights.size() > area.base_lights.lights.size()) area.lights.lights.resize(area.base_lights.lights.size());
  const DungeonRoom* slot = area.room_at(floor, room);
  if (slot == nullptr || !area.models || !area.models->model.file) {
    rebuild_hits(area);
    return;
  }
  // The systems and the set-up work with this copy, so a new yaw has to be written both here and
  // to the stored room.
  DungeonRoom copy = *slot;
  const AreaModels& models = *area.models;
  const bool has_stage = models.stage_model && models.stage_model->file;
  const GimmickRecord* record = area.stage_record(floor, room);
  const std::optional<StageRoom> stage = record != nullptr ? stage_room(record->kind, area.exit_value) : std::nullopt;
  if (stage) {
    // The room keeps the stage's turn for good.
    area.floors[floor].rooms[room].yaw = stage->yaw;
    copy.yaw = stage->yaw;
    if (has_stage)
      area.special_object = area::area_posed_object(models, true, stage->object, room_placement(copy.centre, copy.yaw), 1);
    if (!stage->light.empty() && area.special_object) add_stage_light(area, *record, stage->light);
    // Stage rooms push the fog far out; the next ordinary room restores it from fog_row.
    area.fog.near = float_bits(32767.0f);
    area.fog.far = float_bits(65536.0f);
    area.fog.density = float_bits(100.0f);
    area.fog.colour = {};
  } else {
    area.lights = area.base_lights;
    area.fog = area.fog_row;
    if (copy.model)
      area.special_object =
          area::area_posed_object(models, copy.stage == 1, *copy.model, room_placement(copy.centre, copy.yaw), 1);
  }
  // Done after both branches so that the light values always carry the fog just chosen.
  LightValues& values = area.lights.values;
  values.fog_on = 1;
  values.fog_near = area.fog.near;
  values.fog_far = area.fog.far;
  values.value = area.fog.density;
  values.fog_colour = pack_rgb24(area.fog.colour[0], area.fog.colour[1], area.fog.colour[2]);
  for (const RoomStep& s : kRoomSteps) {
    if (s.step == 255) {
      if (area.special_object) setup_special_room(area, copy, first);
      continue;
    }
    // Without an object only step 1 is told, and the set-up is skipped as well.
    if (s.step != 1 && !area.special_object) continue;
    RoomSystems::Change change = bare_change(area, floor, room);
    change.object = area.special_object ? &*area.special_object : nullptr;
    change.room_record = &copy;
    change.lights = &area.lights;
    change.active = &area.active_meshes;
    tell_systems(area, s.kind, s.step, change);
  }
  rebuild_hits(area);
}

void clear_room(DungeonArea& area) {
  drop_room(area);
  // The notice has to go out before special_room is reset, because it names the room being left.
  tell_systems(area, 255, 0, bare_change(area, area.floor, area.special_room ? area.special_room->second : 0));
  area.special_room.reset();
  area.pieces_frozen = 0;
  area.piece_counter = 0;
  if (area.lights.lights.size() > area.base_lights.lights.size()) area.lights.lights.resize(area.base_lights.lights.size());
  rebuild_hits(area);
}

void go_to_room(DungeonArea& area, std::uint64_t floor, std::uint64_t room, bool first) {
  enter_floor(area, floor, room, first);
  area.moved = 1;
  if (area.map_state) area.map_state = 2;
  // The floor moves only after entering, so the systems are still told the old one as
  // current_floor.
  area.floor = floor;
  const DungeonRoom* slot = area.room_at(floor, room);
  if (slot == nullptr) return;
  // The room's centre is the fallback. A music room's user point replaces it, and otherwise the
  // first node found under the prefixes below, tried in order.
  area.entry_point = {float_bits(slot->centre[0]), float_bits(slot->centre[1]), 0, ps2f::kOne};
  const std::optional<std::int32_t> kind = area.stage_kind(floor, room);
  const bool music_room = (area.type_code == 71 && kind == 30) || (area.type_code == 77 && kind == 31);
  if (music_room) {
    area.bgm = 0;
    if (const auto point = user_point(*area.models, *kind == 30 ? "ANM_se3_1_1a" : "ANM_se3_3_1a"))
      area.entry_point = *point;
    return;
  }
  if (!area.special_object) return;
  for (const std::string_view prefix : {area.points.q, area.points.p}) {
    const std::vector<const area::ObjectNode*> named = nodes_named(*area.models, *area.special_object, prefix);
    if (!named.empty()) {
      area.entry_point = named.front()->world[3];
      return;
    }
  }
}

// Renews the pieces of the room already set up and does nothing for any other room. The systems
// are not told here, and lights and fog are not reset as they are in enter_floor.
void reload_room(DungeonArea& area, std::uint64_t floor, std::uint64_t room) {
  const DungeonRoom* slot = area.room_at(floor, room);
  if (!area.special_room || *area.special_room != std::pair{floor, room} || !area.special_object || slot == nullptr)
    return;
  area.pieces_animating = area.pieces_started = 0;
  area.pieces_ended = area.piece_points = 0;
  const DungeonRoom copy = *slot;
  replace_pieces(area, room_pieces(area, copy, true));
  rebuild_hits(area);
}

}  // namespace tovel::dungeon
