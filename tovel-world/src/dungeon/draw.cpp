// The parts a dungeon draws in a frame.
#include "tovel/world/dungeon/draw.h"

#include "tovel/desktop/qrs_file.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/dungeon/hits.h"

namespace tovel::dungeon {
namespace {

bool pieces_drawn(const DungeonArea& area, bool inside, std::uint8_t room) {
  // Inside, the room asked about must be the one currently set up, with its object present.
  // Outside, pieces show on the bottom floor alone.
  if (inside)
    return area.special_room && area.special_room->first == area.floor && area.special_room->second == room &&
           area.special_object;
  if (!bottom_floor(area.table_volume, area.floor) || area.pieces.empty()) return false;
  // The first volume also asks that the first room of the first floor be turned.
  if (area.table_volume != 1) return true;
  return !area.floors.empty() && area.floors[0].rooms[0].yaw != 0;
}

void add_posed(const DungeonArea& area, const area::PosedObject& posed, std::vector<PartDraw>& out) {
  const AreaModels& models = *area.models;
  // A stage object whose stage file is absent is looked up in the main model instead, though the
  // flags pushed below still follow from_stage.
  const bool stage = posed.from_stage != 0 && models.stage_model && models.stage_model->file;
  const ModelFile& model = stage ? *models.stage_model : models.model;
  if (!model.file) return;
  for (const area::ObjectNode& node : posed.nodes) {
    const auto listed = model.parts.find(node.object_id);
    if (listed == model.parts.end()) continue;
    for (const std::uint32_t part : listed->second) {
      if (!part_drawn(*model.file, static_cast<std::int32_t>(part))) continue;
      // The plan holds a raw pointer to the model file, so it must not outlive the area's models.
      out.push_back({model.file.get(), static_cast<std::int32_t>(part), node.world, posed.from_stage != 0,
                     posed.from_stage == 0});
    }
  }
}

}  // namespace

// Floors count from 0: in volume 1 the bottom is floor 9 and deeper, in other volumes floor 14 and
// deeper.
bool bottom_floor(std::int32_t volume_num, std::uint64_t floor) { return floor + 1 >= (volume_num == 1 ? 10u : 15u); }

std::vector<PartDraw> draw_plan(const DungeonArea& area, bool inside, std::uint8_t room) {
  std::vector<PartDraw> out;
  if (!area.models) return out;
  if (pieces_drawn(area, inside, room)) {
    for (const area::PosedObject& piece : area.pieces) add_posed(area, piece, out);
    if (inside && area.special_object) add_posed(area, *area.special_object, out);
  }
  // The block is drawn whether or not the pieces are, and its parts come from the main model.
  if (area.block)
    for (const auto& [part, matrix] : collect_model_objects(*area.models, area.block->parts, area.block->matrix))
      out.push_back({area.models->model.file.get(), part, matrix, false, true});
  return out;
}

}  // namespace tovel::dungeon
