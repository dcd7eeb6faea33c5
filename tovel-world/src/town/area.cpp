// A town's area: its systems, fog and drawing each frame.
#include "tovel/world/town/area.h"

#include <fmt/core.h>

#include "tovel/desktop/qrs_file.h"
#include "tovel/data/world_tables.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/field/draw.h"
#include "tovel/world/map/town.h"
#include "tovel/world/save_record.h"
#include "tovel/world/systems/emit.h"
#include "tovel/world/systems/mod.h"
#include "tovel/world/systems/posed_models.h"
#include "tovel/world/systems/scrolls.h"
#include "tovel/world/systems/tables.h"

namespace tovel::town {
namespace {

using world::AreaCommon;
using world::AreaFrame;
using world::AreaType;
using world::EffectNote;
using world::EntryContext;
using world::EntryPlace;
using world::QrsFile;
using world::WorldSaveRecord;

class TownArea final : public Area, public systems::SystemsOwner {
 public:
  AreaCommon common;
  // The town's own copy: the descriptor handed in need not outlive the area.
  std::shared_ptr<const TownDescriptor> descriptor;
  const systems::TownSystemsRecord* record = nullptr;
  std::shared_ptr<const desktop::QrsFile> model;
  // The model services the systems' posed objects are built and posed with; they
  // outlive the systems, which keep a pointer to them.
  std::unique_ptr<systems::PosedModels> posed_models;
  systems::Systems systems;
  std::vector<systems::DrawCommand> commands, scratch;
  std::vector<EffectNote> requests;
  systems::EmitCollector emit;
  std::optional<TownFogRamp> fog;  // none before the first update
  // The frame's lights: those the animated objects' parts carry.
  std::vector<light::Light> lights;
  // The last update's texture scrolls, which the frame's model items slide by.
  systems::ScrollOffsets scroll_offsets;
  // The town's map once built, and the places' fades. The places are the host's to keep
  // across visits; no host keeps them yet, so the town keeps them for its visit.
  std::int32_t town = 0;
  map::TownMapSlot map_slot;
  map::TownPlaceMemories memories{};

  AreaType type_id() const override { return AreaType::Town; }
  const AreaCommon& base() const override { return common; }
  AreaCommon& base_edit() override { return common; }
  systems::Systems& ambient_systems() override { return systems; }
  std::shared_ptr<const QrsFile> scene_file() const override { return model; }

  EntryPlace entry_place(const EntryContext& entry) override {
    EntryPlace out;
    out.position = descriptor->start;
    out.facing = descriptor->facing;
    out.members = chara::start_camera(entry.camera_mode, out.position, out.facing);
    return out;
  }
  // The place's colour is the town's fog colour, as the other areas give theirs.
  std::optional<std::uint32_t> place_code() const override {
    const auto& c = descriptor->fog.colour;
    return std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16;
  }
  void note_entry_xy(std::uint32_t x, std::uint32_t y) override {
    common.focus_x = x;
    common.focus_y = y;
  }
  // The generator goes in where the town has one; a town without keeps the record's.
  void save(WorldSaveRecord& record) override {
    if (common.rng) record.area_generator = {common.rng->seed, common.rng->count};
    systems.save(systems::SaveTarget{record.system_values});
  }
  void update(AreaFrame& frame) override;

  // Slot 28: a town whose data describes a map builds it; a failed build keeps the map
  // it had and says why.
  std::expected<void, std::string> load_map(const world::MapLoad& load) override {
    if (!descriptor->map) return {};
    auto tables = store::world_checked(load.volume);
    if (!tables) return std::unexpected(std::move(tables.error()));
    auto made = map::build_town_map(load.archive.get(), load.volume, descriptor->map, (*tables)->town_icons);
    if (!made) return std::unexpected(std::move(made.error()));
    map_slot.map = std::move(*made);
    return {};
  }
  // Slot 29: the map, its entries rebuilt each frame, drawn into the frame's layers.
  std::uint32_t draw_map(world::MapFrame& frame) override {
    if (!map_slot.map) return 0;
    return map::draw_town_slot(map_slot, frame, memories, static_cast<std::size_t>(town), true);
  }
  bool has_map() const { return map_slot.map.has_value(); }
};

// The lights of every animated objects system's parts, in list order, that carry one.
void gather_part_lights(const systems::Systems& systems, std::vector<light::Light>& out) {
  for (const systems::SystemEntry& e : systems.entries) {
    if (e.kind != 1) continue;
    const auto* animated = std::get_if<systems::AnimatedObjects>(&e.state);
    if (!animated) continue;
    for (const systems::PartLight& p : animated->part_lights) {
      if (p.gathered) out.push_back(*p.gathered);
    }
  }
}

void TownArea::update(AreaFrame& frame) {
  // 1-2. A new frame's lists, and the lights the animated objects' parts carry.
  lights.clear();
  commands.clear();
  gather_part_lights(systems, lights);
  systems::FrameView view;
  view.camera = &frame.camera;
  view.view = &frame.screen;
  view.position = frame.view_position;
  systems::FrameContext context{this,
                                &view,
                                &commands,
                                &requests,
                                static_cast<std::uint32_t>(frame.system_values[0]),
                                static_cast<std::uint32_t>(frame.system_values[1]),
                                common.rng ? &*common.rng : nullptr};
  // 3. The systems by the town's one schedule.
  systems::run_area_frame(systems, {record->schedule, record->schedule, false}, true, context, scratch);
  // 4. The scrolls' offsets of this frame, which the items below slide by.
  systems::refresh_scroll_offsets(systems, model, scroll_offsets);
  context.scroll_offsets = &scroll_offsets;
  // 5. The fog ramp, in plain floats.
  fog = town_fog_ramp(descriptor->fog);
  emit.fog = systems::EmitFog{fog->slope, fog->intercept, fog->far_level, fog->near_level, fog->colour};
  // 6-7. The items drawn, then the requests handed on.
  field::emit_into_frame(systems, commands, context, emit, frame);
  frame.effect_notes.insert(frame.effect_notes.end(), std::make_move_iterator(requests.begin()),
                            std::make_move_iterator(requests.end()));
  requests.clear();
}

}  // namespace

TownFogRamp town_fog_ramp(const TownFog& f) {
  const float a_near = (100.0f - f.near_percentage) * 2.55f;
  const float a_far = (100.0f - f.far_percentage) * 2.55f;
  TownFogRamp ramp;
  // A fog whose far equals its near has no slope: the near level throughout.
  if (f.far == f.near) {
    ramp.slope = 0;
    ramp.intercept = a_near;
  } else {
    const float run = (a_far - a_near) / (f.far - f.near);
    ramp.slope = run;
    ramp.intercept = a_near - f.near * run;
  }
  ramp.far_level = a_far;
  ramp.near_level = a_near;
  ramp.colour = f.colour;
  return ramp;
}

const TownDescriptor* town_descriptor(std::int32_t town) {
  (void)town;
  return nullptr;
}

Built<std::unique_ptr<Area>> build_town_area(const TownBuild& build, const TownDescriptor* descriptor) {
  if (!descriptor) return std::unexpected(fmt::format("town {}: the town's descriptor is not ported yet", build.town));
  const systems::TownSystemsRecord* record = systems::town_record(build.town, build.volume);
  if (!record) return std::unexpected(fmt::format("town {}: it has no systems record", build.town));
  auto town = std::make_unique<TownArea>();
  town->descriptor = std::make_shared<const TownDescriptor>(*descriptor);
  town->record = record;
  town->town = build.town;
  town->common.volume = build.volume;
  town->common.mark = build.area_mark;
  if (descriptor->seed) town->common.rng = Rng{*descriptor->seed, 0};
  if (!descriptor->model.empty()) {
    if (!build.assets) return std::unexpected(fmt::format("{}: no assets to load it from", descriptor->model));
    auto model = desktop::QrsFile::load(*build.assets, descriptor->model);
    if (!model) return std::unexpected(model.error().display());
    town->model = std::move(*model);
  }
  systems::BuildContext context;
  context.scene = town->model;
  context.assets = build.assets;
  town->posed_models = systems::AreaPosedModels::make(build.assets, town->model);
  context.posed_models = town->posed_models.get();
  context.volume = context.data_volume = build.volume;
  if (town->common.rng) context.rng = *town->common.rng;
  auto systems = systems::build_town_systems(*record, context);
  if (!systems) return std::unexpected(std::move(systems.error()));
  town->systems = std::move(systems->systems);
  if (town->common.rng) town->common.rng = context.rng;
  // The town's first frame draws with offsets already made.
  systems::refresh_scroll_offsets(town->systems, town->model, town->scroll_offsets);
  return std::unique_ptr<Area>(std::move(town));
}

std::span<const light::Light> town_lights_of(const Area& area) {
  const auto* town = dynamic_cast<const TownArea*>(&area);
  if (!town) return {};
  return town->lights;
}

bool town_has_map(const Area& area) {
  const auto* town = dynamic_cast<const TownArea*>(&area);
  return town && town->has_map();
}

const systems::ScrollOffsets* town_scrolls_of(const Area& area) {
  const auto* town = dynamic_cast<const TownArea*>(&area);
  return town ? &town->scroll_offsets : nullptr;
}

std::optional<TownFogRamp> town_fog_of(const Area& area) {
  const auto* town = dynamic_cast<const TownArea*>(&area);
  if (!town) return std::nullopt;
  return town->fog;
}

}  // namespace tovel::town
