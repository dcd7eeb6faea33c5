/*
 * Finds named points in a dungeon room by posing the room's model and reading where its nodes
 * stand. room_points leads: it takes a stage room when the kind has one, otherwise the floor
 * plan's own room, places it in the world and has it posed. The posed nodes are then filtered by
 * the start of their object names, and the positions of those left are the answer. No state is
 * kept between calls.
 */
#include "tovel/world/dungeon/rooms.h"

#include <array>
#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area/posed.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/dungeon/models.h"
#include "tovel/world/dungeon/mod.h"

namespace tovel::dungeon {
// Node ids index the name table of the file the object was posed from, so names must be read from
// that same file. models.model.file has to be set whenever the stage file is not the one chosen.
const desktop::QrsFile& posed_file(const AreaModels& models, const area::PosedObject& posed) {
  return posed.from_stage && models.stage_model && models.stage_model->file ? *models.stage_model->file
                                                                           : *models.model.file;
}

// The pointers lead into posed.nodes, so the posed object must outlive the list. Nodes keep their
// order; id 0 and ids past the table are passed over.
std::vector<const area::ObjectNode*> nodes_named(const AreaModels& models, const area::PosedObject& posed,
                                                 std::string_view prefix) {
  std::vector<const area::ObjectNode*> out;
  const auto& names = posed_file(models, posed).index.objects;
  for (const area::ObjectNode& n : posed.nodes)
    if (n.node_id != 0 && n.node_id < names.size() && std::string_view(names[n.node_id].name).starts_with(prefix))
      out.push_back(&n);
  return out;
}

// Only kind 25 looks at the exit value: 23 and 25 each have a room, and any other exit has none.
// Having no stage room is no failure, as room_points then uses the floor's own room.
std::optional<StageRoom> stage_room(std::int32_t kind, std::uint32_t exit_value) {
  switch (kind) {
    case 25:
      if (exit_value == 23) return StageRoom{"ANM_se1_3_1a", "LGT_se1_3lig1", 0};
      if (exit_value == 25) return StageRoom{"ANM_se1_4_1a", "LGT_se1_3lig1", 0};
      return std::nullopt;
    case 26: return StageRoom{"ANM_se1_7sh2a", "", chara::kPi};
    case 28: return StageRoom{"ANM_se1_4_1a", "LGT_se1_3lig1", 0};
    case 29: return StageRoom{"ANM_se2_2_1a", "LGT_se2_2lig1", 0};
    case 30: return StageRoom{"ANM_se3_1_1a", "LGT_se3_1lig1", 0};
    case 31: return StageRoom{"ANM_se3_3_1a", "LGT_se3_3lig1", 0};
    case 32: return StageRoom{"ANM_se4_2_1a", "LGT_se4_2lig1", 0};
    case 33: return StageRoom{"ANM_se4_6_1a", "LGT_se4_6lig1", 0};
    case 35: return StageRoom{"ANM_se3_5_2a", "", 0};
    default: return std::nullopt;
  }
}

// Vec4 holds floats as their bits, so a centre of 1.0 goes in as 0x3F800000. The yaw already comes
// as bits and is passed on as it is, as the turn about the third axis; the height is 0.
ps2f::Mat4 room_placement(std::array<float, 2> centre, std::uint32_t yaw) {
  const ps2f::Vec4 at{std::bit_cast<std::uint32_t>(centre[0]), std::bit_cast<std::uint32_t>(centre[1]), 0, ps2f::kOne};
  return ps2f::Mat4::from_rotation_translation(at, {0, 0, yaw, 0});
}

// No value means the room can't be looked up: an index out of range, a stage room without its
// file, or a room without a model. An empty list means the room is there but gave no pose or no
// matching node.
std::optional<std::vector<ps2f::Vec4>> room_points(const AreaModels& models, std::span<const DungeonFloor> floors,
                                                   std::uint64_t floor, std::uint64_t room,
                                                   std::optional<std::int32_t> stage_kind, std::uint32_t exit_value,
                                                   PointPrefixes prefixes) {
  if (floor >= floors.size() || room >= floors[floor].rooms.size()) return std::nullopt;
  const DungeonRoom& r = floors[floor].rooms[room];
  std::optional<area::PosedObject> posed;
  if (const auto stage = stage_kind ? stage_room(*stage_kind, exit_value) : std::nullopt) {
    if (!models.stage_model || !models.stage_model->file) return std::nullopt;
    // A stage room stands at the plan room's centre but turns by its own yaw, not the plan's.
    posed = area::area_posed_object(models, true, stage->object, room_placement(r.centre, stage->yaw), 2);
  } else {
    if (!r.model) return std::nullopt;
    posed = area::area_posed_object(models, r.stage == 1, *r.model, room_placement(r.centre, r.yaw), 1);
  }
  if (!posed) return std::vector<ps2f::Vec4>{};
  std::vector<const area::ObjectNode*> named = nodes_named(models, *posed, prefixes.q);
  // The second prefix counts only when the first finds nothing, so points of the two are never
  // mixed.
  if (named.empty()) named = nodes_named(models, *posed, prefixes.p);
  std::vector<ps2f::Vec4> out;
  out.reserve(named.size());
  // Row 3 of a node's matrix is its translation. The points are copied out because the nodes go
  // away with posed.
  for (const area::ObjectNode* n : named) out.push_back(n->world[3]);
  return out;
}

}  // namespace tovel::dungeon
