// The field's answers to the world's area operations.
#include <algorithm>
#include <bit>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/field.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/state.h"
#include "tovel/world/save_record.h"
#include "tovel/world/systems/field_types.h"
#include "tovel/world/town.h"
#include "tovel/world/world_parts.h"

namespace tovel::field {
namespace {

using ps2f::Vec4;

constexpr std::uint32_t kExitRise = 0x43FA0000u;  // 500.0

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
    Vec4 point = state_->start;
    std::uint32_t facing = 0;
    const auto& entrance = state_->field->dungeon_pos;
    if (entrance && entry.entry_kind == 2) {
      const systems::FieldTypeInfo& info = *state_->info;
      auto offset = [](std::uint32_t at, const std::optional<float>& by) {
        return by ? ps2f::add(at, std::bit_cast<std::uint32_t>(*by)) : at;
      };
      point = Vec4{offset((*entrance)[0], info.exit_x), offset((*entrance)[1], info.exit_y),
                   ps2f::add((*entrance)[2], kExitRise), ps2f::kOne};
      facing = std::bit_cast<std::uint32_t>(info.exit_facing);
    }
    world::EntryPlace place;
    place.position = point;
    place.facing = static_cast<std::uint16_t>(chara::world_radians_to_angle(facing));
    place.members = chara::start_camera(entry.camera_mode, point, facing);
    return place;
  }
  void note_entry_xy(std::uint32_t x, std::uint32_t y) override {
    state_->common.focus_x = state_->focus_x = x;
    state_->common.focus_y = state_->focus_y = y;
  }
  std::optional<std::uint32_t> place_code() const override { return std::nullopt; }
  void save(world::WorldSaveRecord& record) override {
    state_->systems.save(systems::SaveTarget{record.system_values, nullptr, &state_->saved});
    record.field_state_tag = 1;
    record.field_state = state_->saved.state;
    record.field_value = state_->saved.value;
  }
  void update(world::AreaFrame& frame) override { update_field(*state_, *this, frame); }
  std::shared_ptr<const desktop::QrsFile> scene_file() const override { return state_->scene; }

  // The world applies this to its town state every frame the party is in the field.
  std::optional<world::TownRecord> combat_request(world::RoomContext& context) override {
    (void)context;
    return world::TownRecord::by_kind(2, 0);
  }
  std::optional<ps2f::Vec4> combat_point() const override {
    const auto& entrance = state_->field->dungeon_pos;
    if (!entrance) return std::nullopt;
    return Vec4{(*entrance)[0], (*entrance)[1], (*entrance)[2], ps2f::kOne};
  }
  world::EncounterLayout encounter_layout(const world::LayoutContext& context) override {
    (void)context;
    if (!state_->common.rng) fatal("a field's fieldrand");
    return {};
  }

  systems::Systems& ambient_systems() override { return state_->systems; }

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
  if (volume > 3) return std::unexpected(fmt::format("volume index {}", volume));
  auto table = store::field_checked(Volume::from_index(volume));
  if (!table) return std::unexpected(std::move(table.error()));
  return build_field_area(**table, FieldBuild{assets, volume, &record, record.special_flag, record.special_value});
}

FieldState* field_of(world::Area& area) {
  auto* place = dynamic_cast<FieldPlace*>(&area);
  return place != nullptr ? &place->state() : nullptr;
}

void restore_field_record(world::Area& area, std::span<const std::int32_t> system_values,
                          const world::FieldSave& state) {
  FieldState* field = field_of(area);
  if (field == nullptr) return;
  field->saved = state;
  std::array<std::int32_t, systems::kSavedValues> values{};
  std::copy_n(system_values.begin(), std::min(system_values.size(), values.size()), values.begin());
  field->systems.restore(systems::RestoreSource{values, nullptr, &field->saved});
}

}  // namespace tovel::field
