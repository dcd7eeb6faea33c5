// The field's objects as a battle in it is set up from them.
#include "tovel/world/field/battle.h"

#include <bit>
#include <string_view>

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area.h"
#include "tovel/world/chara/pose.h"
#include "tovel/world/field/state.h"

namespace tovel::field {
namespace {

using ps2f::Vec4;

// These are compared as prefixes, so numbered or lettered names that begin with them match too.
constexpr std::string_view kFood = "OBJ_xgfood0a", kSymbol = "OBJ_xgsymb";
constexpr std::int32_t kEntrance = 0, kLake = 7;

// Sorts a node's point by the name its id gives in the file's table; id 0 and ids past
// the table name nothing.
void sort_point(const desktop::QrsFile& scene, std::int32_t id, const Vec4& point, BattleCell& cell) {
  const auto& names = scene.index.objects;
  // The sign is tested before the cast, since a negative id would turn into a huge index.
  if (id <= 0 || static_cast<std::size_t>(id) >= names.size()) return;
  const std::string_view name = names[static_cast<std::size_t>(id)].name;
  if (name.starts_with(kFood)) cell.food.push_back(point);
  else if (name.starts_with(kSymbol)) cell.symbols.push_back(point);
}

// The points are in the object's own space: an animated object is posed from the identity matrix,
// and a still one gives the origin for each matching id. The object's place in the field is
// carried apart, in cell.position, and is not added to them.
BattleCell battle_cell(const FieldState& field, const FieldObject& o) {
  BattleCell cell;
  cell.position = o.position;
  cell.animated = o.anim.has_value();
  const desktop::QrsFile& scene = *field.scene;
  if (!o.anim) {
    for (std::int32_t id : o.ids) sort_point(scene, id, Vec4{0, 0, 0, ps2f::kOne}, cell);
    return cell;
  }
  chara::Pose pose;
  pose.clip = o.anim->clip;
  pose.time = pose.shown = o.anim->time;
  for (const chara::PosedNode& node : pose.node_matrices(scene, ps2f::Mat4::identity()))
    sort_point(scene, node.node, node.matrix.rows[3], cell);
  return cell;
}

}  // namespace

// Keeps the order of field.plain, one copy for each entry, so a position in that list is also a
// position in this one. field_battle_objects relies on this for first_lake. Objects without an
// animation leave clip and time at their defaults.
std::vector<std::shared_ptr<const FieldBattleObject>> battle_object_list(const FieldState& field) {
  std::vector<std::shared_ptr<const FieldBattleObject>> out;
  out.reserve(field.plain.size());
  for (const std::size_t i : field.plain) {
    const FieldObject& o = field.objects[i];
    FieldBattleObject copy{.kind = o.kind, .position = o.position, .scale = o.scale, .ids = o.ids};
    if (o.anim) {
      copy.clip = o.anim->clip;
      copy.time = o.anim->time;
    }
    out.push_back(std::make_shared<const FieldBattleObject>(std::move(copy)));
  }
  return out;
}

FieldBattleObjects field_battle_objects(const FieldState& field, std::int32_t value) {
  FieldBattleObjects out;
  out.objects = battle_object_list(field);
  out.value = value;
  out.field_type = field.field_type;
  for (std::size_t row = 0; row < kCells; ++row)
    for (std::size_t column = 0; column < kCells; ++column) {
      // The table is stored column by column, as build_field_state fills it with x * kCells + y,
      // but is read here row by row. The second cell visited is therefore index kCells, not index
      // 1. This sets the order of out.cells, which leaves out empty cells, marked -1.
      const std::int32_t index = field.cell_objects[column * kCells + row];
      if (index >= 0) out.cells.push_back(battle_cell(field, field.objects[static_cast<std::size_t>(index)]));
    }
  for (std::size_t i = 0; i < field.plain.size(); ++i)
    if (field.objects[field.plain[i]].kind == kLake) {
      // This is the index within plain, not within field.objects. With plain {4, 9, 12} and object
      // 9 the first of the lake kind, first_lake is 1. Without a lake it keeps its default.
      out.first_lake = i;
      break;
    }
  // Walking backwards makes the last entrance placed the one that counts. Without an entrance,
  // out.entry is left as it was.
  for (auto o = field.objects.rbegin(); o != field.objects.rend(); ++o) {
    if (o->kind != kEntrance) continue;
    const qrs::DummyPose p = qrs::named_object_pose({qrs::PoseQuery::Position, "DMY_inpoint0"}, field.scene->index,
                                                    field.scene->objects);
    const Vec4 at{std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]),
                  std::bit_cast<std::uint32_t>(p[2]), std::bit_cast<std::uint32_t>(p[3])};
    // The named point is read from the scene file without regard to where the entrance was placed,
    // so the object's position is added to bring it into the field.
    out.entry = Vec4::add(at, o->position);
    break;
  }
  return out;
}

world::EncounterLayout field_encounter_layout(const FieldState& field, const world::LayoutContext& context) {
  FieldBattleObjects objects = field_battle_objects(field, context.entry_value);
  // The setup needs the field's generator, which build_field_state sets near its end; a field
  // without one stops here. The field is const, so its own generator does not advance in this
  // function; area_entry_step stores the one the battle's entry hands back.
  if (!field.common.rng) fatal("a field's fieldrand");
  FieldBattleSetup setup{.objects = std::move(objects),
                         .field = field.field,
                         .rng = *field.common.rng,
                         .start = Vec4{field.start.x, field.start.y, field.start.z, ps2f::kOne},
                         .context_value = context.value,
                         .entry_value = context.entry_value};
  return {.setup = std::make_shared<const battle::BattleSetup>(battle::BattleSetup{std::move(setup)}), .second = -1};
}

}  // namespace tovel::field
