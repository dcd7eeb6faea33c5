// The field's answers to the world's area operations.
#include <algorithm>
#include <bit>

#include <fmt/format.h>

#include "tovel/data/field.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/world_tables.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/battle.h"
#include "tovel/world/field/state.h"
#include "tovel/world/hit.h"
#include "tovel/world/map/field.h"
#include "tovel/world/save_record.h"
#include "tovel/world/systems/field_types.h"
#include "tovel/world/town.h"
#include "tovel/world/world_parts.h"

namespace tovel::field {
namespace {

using ps2f::Vec4;

constexpr std::uint32_t kExitRise = 0x43FA0000u;  // 500.0

// The volume's marker sprites, map textures, captions and caption colour.
map::FieldMapTables field_map_tables(Volume volume) {
  // Gathers the tables into the form the map builder takes, keeping list positions intact so that
  // type and caption numbers still point at the right entry.
  const World& w = store::world(volume);
  map::FieldMapTables t;
  const std::array<const FieldIcons*, 4> lists{&w.key_icons, &w.sub_icons, &w.base_icons, &w.tree_icons};
  auto sprite = [](const FIELDMAPICON& i) { return map::MapSprite{i.e0, i.e1, i.e2, i.e3, i.e4, i.e5}; };
  for (std::size_t k = 0; k < 4; ++k) {
    auto& icons = t.icons[k];
    for (const auto& type : *lists[k]) {
      // A type without sprites still gets an empty entry; skipping it would shift each later type
      // down by one.
      if (!type) {
        icons.emplace_back();
        continue;
      }
      std::vector<map::MapSprite> sprites;
      for (const FIELDMAPICON& i : *type) sprites.push_back(sprite(i));
      icons.emplace_back(std::move(sprites));
    }
  }
  t.reference = sprite(w.fp_dungeon);
  t.textures.assign(w.field_minimap.begin(), w.field_minimap.end());
  for (const auto& text : w.level_str) t.captions.emplace_back(text.value_or(""));
  const auto& colours = store::kanji(volume).sprite_color_table;
  // The caption colour is the eighth entry, and a shorter table leaves the default in place. Bytes
  // pack from the lowest up under a fixed top byte: 0x10, 0x20, 0x30 become 0x80302010.
  if (colours.size() > 7) {
    const auto& c = colours[7];
    t.caption_colour = 0x80000000u | std::uint32_t{c[2]} << 16 | std::uint32_t{c[1]} << 8 | c[0];
  }
  return t;
}

// The map of the field and the arrow's picture; the first failing step's text.
std::expected<map::FieldAreaMap, std::string> field_map(const world::MapLoad& load, const Field& field,
                                                        const desktop::QrsFile& scene) {
  constexpr std::string_view kArrow = "xallow0::TEX_xallow0";
  // Without a disc archive there is no arrow picture to find: answer so before reading
  // the volume's tables, which only a disc's port data holds.
  if (!load.archive) return std::unexpected(std::string(kArrow));
  // A failed build passes its own error text on. The arrow is looked up only after that, and a
  // missing file or texture is reported by the arrow's name.
  auto made = map::build_field_map(field, scene, field_map_tables(load.volume));
  if (!made) return made;
  const auto arrow = desktop::QrsFile::load(*load.archive, "xallow0");
  const std::optional<std::int32_t> texture = arrow ? (*arrow)->object_index("TEX_xallow0") : std::nullopt;
  if (!texture) return std::unexpected(std::string(kArrow));
  made->arrow_file = (*arrow)->name;
  // Only the texture is required; without a CLT entry the second index falls back to 0.
  made->arrow_texture = std::array<std::int32_t, 2>{*texture, (*arrow)->object_index("CLT_xallow0").value_or(0)};
  return made;
}

// Wraps one FieldState as an area of the world and as the owner of its ambient systems. The place
// owns the state outright, so the references and pointers it hands out, such as the systems and
// the hit set, are good only while the place lives.
class FieldPlace final : public world::Area, public systems::SystemsOwner {
 public:
  explicit FieldPlace(std::unique_ptr<FieldState> state) : state_(std::move(state)) {}
  FieldState& state() { return *state_; }

  world::AreaType type_id() const override { return world::AreaType::Field; }
  const world::AreaCommon& base() const override { return state_->common; }
  world::AreaCommon& base_edit() override { return state_->common; }

  // At the generated start, facing 0; out of the dungeon beside its entrance, facing
  // the way the type says.
  world::EntryPlace entry_place(const world::EntryContext& entry) override {
    // The generated start is the default. Only entry kind 2, in a field that has a dungeon
    // entrance, replaces it.
    Vec4 point = state_->start;
    std::uint32_t facing = 0;
    const auto& entrance = state_->field->dungeon_pos;
    if (entrance && entry.entry_kind == 2) {
      const systems::FieldTypeInfo& info = *state_->info;
      // An offset the type leaves unset keeps the entrance's own coordinate. Positions are float
      // words, so the offset is recast to its bits before the addition.
      auto offset = [](std::uint32_t at, const std::optional<float>& by) {
        return by ? ps2f::add(at, std::bit_cast<std::uint32_t>(*by)) : at;
      };
      // The party appears 500 above the entrance's height; an entrance at z 100 gives 600.
      point = Vec4{offset((*entrance)[0], info.exit_x), offset((*entrance)[1], info.exit_y),
                   ps2f::add((*entrance)[2], kExitRise), ps2f::kOne};
      facing = std::bit_cast<std::uint32_t>(info.exit_facing);
    }
    world::EntryPlace place;
    place.position = point;
    // The camera takes the facing in radians, while the place stores it as a 16-bit angle, so both
    // are derived from the one value.
    place.facing = static_cast<std::uint16_t>(chara::world_radians_to_angle(facing));
    place.members = chara::start_camera(entry.camera_mode, point, facing);
    return place;
  }
  // The focus is held twice, in the common part and in the field's state, where plan_draws reads
  // it to choose the visible cells. Both copies must change together.
  void note_entry_xy(std::uint32_t x, std::uint32_t y) override {
    state_->common.focus_x = state_->focus_x = x;
    state_->common.focus_y = state_->focus_y = y;
  }
  std::optional<std::uint32_t> place_code() const override { return std::nullopt; }
  void save(world::WorldSaveRecord& record) override {
    // The systems are handed the field's saved block, so this call has to come before its state
    // and value are copied into the record; the other way round, the record would keep the older
    // ones.
    state_->systems.save(systems::SaveTarget{record.system_values, nullptr, &state_->saved});
    record.field_state_tag = 1;
    record.field_state = state_->saved.state;
    record.field_value = state_->saved.value;
  }
  // Passes the place itself along with the state, so the update can reach it through its
  // interfaces.
  void update(world::AreaFrame& frame) override { update_field(*state_, *this, frame); }
  std::shared_ptr<const desktop::QrsFile> scene_file() const override { return state_->scene; }

  // The world applies this to its town state every frame the party is in the field.
  std::optional<world::TownRecord> combat_request(world::RoomContext& context) override {
    (void)context;
    return world::TownRecord::by_kind(2, 0);
  }
  std::optional<ps2f::Vec4> combat_point() const override {
    // The entrance doubles as the combat point; a field without one has none.
    const auto& entrance = state_->field->dungeon_pos;
    if (!entrance) return std::nullopt;
    return Vec4{(*entrance)[0], (*entrance)[1], (*entrance)[2], ps2f::kOne};
  }
  world::EncounterLayout encounter_layout(const world::LayoutContext& context) override {
    return field_encounter_layout(*state_, context);
  }

  // Any query but 1 lets the map show the host's marks.
  bool show_map(std::int32_t kind, world::RoomContext& context) override {
    (void)context;
    // Answers true even when no map is loaded, but then nothing is marked as shown, and a later
    // load_map does not make up for it.
    if (kind != 1 && state_->map) state_->map->shown = true;
    return true;
  }
  std::expected<void, std::string> load_map(const world::MapLoad& load) override {
    // A map already built is kept, so repeated calls cost nothing. After a failure the map stays
    // empty and the next call tries again.
    if (state_->map) return {};
    auto made = field_map(load, *state_->field, *state_->scene);
    if (!made) return std::unexpected(std::move(made.error()));
    state_->map = std::move(*made);
    return {};
  }
  std::uint32_t draw_map(world::MapFrame& frame) override {
    if (!state_->map) return 0;
    map::FieldMapFrame f;
    f.mode = frame.mode;
    // Negative states become 0 before the cast; -1 would otherwise turn into 4294967295.
    f.state = static_cast<std::uint32_t>(std::max(frame.state, 0));
    f.target = frame.target != 0;
    f.marks = frame.marks;
    f.player = frame.player;
    f.facing = frame.facing;
    f.value = frame.map_value;
    f.pulse = &state_->map_pulse;
    // The entries are worked out on each call, with or without layers; only sending them to the
    // screen needs layers. The pulse is passed by pointer into the state, so it can carry over
    // between frames.
    state_->map->entries = map::draw_field_map(*state_->map, f);
    if (frame.layers != nullptr) map::emit_field_map(*state_->map, *frame.layers, frame.font);
    return 0;
  }

  systems::Systems& ambient_systems() override { return state_->systems; }
  hit::HitSet* hit_set() override { return &state_->hit_set; }

 private:
  std::unique_ptr<FieldState> state_;
};

}  // namespace

std::expected<std::unique_ptr<world::Area>, std::string> build_field_area(const FieldTable& table,
                                                                         const FieldBuild& build) {
  auto state = build_field_state(table, build);
  if (!state) return std::unexpected(std::move(state.error()));
  return std::make_unique<FieldPlace>(std::move(*state));
}

std::expected<std::unique_ptr<world::Area>, std::string> field_neighbour(const ArchiveRef& assets,
                                                                        std::uint8_t volume,
                                                                        const world::AreaRecord& record) {
  // Checked before the index is turned into a Volume: 0 to 3 pass, and 4 returns an error text.
  if (volume > 3) return std::unexpected(fmt::format("volume index {}", volume));
  auto table = store::field_checked(Volume::from_index(volume));
  if (!table) return std::unexpected(std::move(table.error()));
  // The record supplies the special flag and value as well as being passed whole.
  return build_field_area(**table, FieldBuild{assets, volume, &record, record.special_flag, record.special_value});
}

// Gives null for an area of another kind, so callers can pass whatever area they have. The pointer
// belongs to the area and must not outlive it.
FieldState* field_of(world::Area& area) {
  auto* place = dynamic_cast<FieldPlace*>(&area);
  return place != nullptr ? &place->state() : nullptr;
}

void restore_field_record(world::Area& area, std::span<const std::int32_t> system_values,
                          const world::FieldSave& state) {
  FieldState* field = field_of(area);
  if (field == nullptr) return;
  // The saved block must be in place before the restore below, which is given a pointer to it and
  // not to the caller's copy.
  field->saved = state;
  // The systems expect a fixed number of values: a shorter list is filled up with zeros, and extra
  // values are dropped.
  std::array<std::int32_t, systems::kSavedValues> values{};
  std::copy_n(system_values.begin(), std::min(system_values.size(), values.size()), values.begin());
  field->systems.restore(systems::RestoreSource{values, nullptr, &field->saved});
}

}  // namespace tovel::field
