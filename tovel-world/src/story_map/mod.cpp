// A story map behind the world's area interface: its model file, its base systems and
// the systems of its current set, the point the party starts at and the camera around it.
// A build either answers the whole map or the first failing step's text; a set switch
// in play that fails keeps the set the map had.
#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area/objects.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/field/draw.h"
#include "tovel/world/hit.h"
#include "tovel/world/story_map.h"
#include "tovel/world/systems/copy.h"
#include "tovel/world/systems/emit.h"
#include "tovel/world/systems/posed_models.h"
#include "tovel/world/systems/tables.h"

namespace tovel::world {
namespace {

using ps2f::Vec4;

const log::Target kStoryLog{"tovel_world::story_map"};

constexpr std::uint32_t story_f(float v) { return std::bit_cast<std::uint32_t>(v); }

// The save-block bytes an extra set's byte may sit in.
constexpr std::size_t kSaveBlock = 36228;

// The model's stored position and facing of a named object; none when it has none.
std::optional<Vec4> named_pose(const QrsFile& model, std::string_view name) {
  const auto id = model.object_index(name);
  if (!id || !model.objects.dummies.contains(*id)) return std::nullopt;
  const qrs::DummyPose p = qrs::named_object_pose({qrs::PoseQuery::PositionAndRotation, name}, model.index,
                                                  model.objects);
  return Vec4{story_f(p[0]), story_f(p[1]), story_f(p[2]), story_f(p[6])};
}

struct StoryMapState {
  AreaCommon common;
  std::shared_ptr<const QrsFile> model;
  const StoryMapDef* def = nullptr;
  ArchiveRef assets;
  std::int32_t set = 0;
  Vec4 point;
  std::uint32_t facing = 0;
  std::uint8_t volume = 0, systems_volume = 0;
  const SaveData* save = nullptr;
  systems::DiscPlacement* placement = nullptr;
  // The model services the systems' posed objects are built and posed with; it outlives
  // the systems, which keep a pointer to it.
  std::unique_ptr<systems::PosedModels> posed_models;
  systems::Systems systems;
  // The set's hit meshes and those the story added, and the set the characters walk on.
  std::vector<hit::HitMesh> active;
  hit::HitSet hits = hit::HitSet::make(0, {});
  std::vector<systems::DrawCommand> commands, scratch;
  systems::EmitCollector emit;
};

const systems::StoryStage& stage_of(const StoryMapState& s) {
  return s.def->systems->stages[static_cast<std::size_t>(s.set)];
}

systems::BuildContext build_context(const StoryMapState& s, Rng rng) {
  systems::BuildContext c;
  c.stage = systems::StoryStageView{std::string(s.def->second_name), s.save, s.set};
  c.scene = s.model;
  c.rng = rng;
  c.data_volume = s.systems_volume;
  c.volume = s.volume;
  c.assets = s.assets;
  c.disc_placement = s.placement;
  c.posed_models = s.posed_models.get();
  return c;
}

// Set n's systems take the place of the current set's, its point replaces the map's,
// and the systems meet one another; an error leaves the map as it was.
Built<void> load_story_set(StoryMapState& s, std::size_t n, Rng& rng) {
  const auto& stages = s.def->systems->stages;
  if (n >= stages.size()) fatal(fmt::format("story set {} of {}", n, stages.size()));
  systems::BuildContext c = build_context(s, rng);
  c.stage->index = static_cast<std::int32_t>(n);
  auto meshes = hit::HitFile::read(s.volume, s.model->index);
  if (!meshes) return std::unexpected(std::move(meshes.error()));
  if (auto built = s.systems.replace_stage(stages[n].descs, c); !built) return built;
  rng = c.rng;
  s.active = std::move(*meshes);
  s.hits.set_meshes(s.active);
  s.set = static_cast<std::int32_t>(n);
  s.systems.link_stage(systems::FrameView{});
  return {};
}

// Whether a kind outside the ones that never draw from it needs the area's generator.
bool needs_rng(const systems::StoryMapRecord& r) {
  auto any = [](std::span<const systems::SystemDesc> descs) {
    return std::ranges::any_of(descs, [](const systems::SystemDesc& d) { return !systems::town_kind_known(d.kind); });
  };
  return any(r.permanent) || std::ranges::any_of(r.stages, [&](const systems::StoryStage& st) { return any(st.descs); });
}

class StoryMapArea final : public Area, public systems::SystemsOwner {
 public:
  explicit StoryMapArea(std::unique_ptr<StoryMapState> state) : s_(std::move(state)) {}

  AreaType type_id() const override { return AreaType::StoryMap; }
  const AreaCommon& base() const override { return s_->common; }
  AreaCommon& base_edit() override { return s_->common; }
  systems::Systems& ambient_systems() override { return s_->systems; }
  const StoryMapState& state() const { return *s_; }

  // The start at the map's point; the camera offset from it, or fixed at its eye.
  EntryPlace entry_place(const EntryContext& entry) override {
    (void)entry;
    const StoryCamera& cam = s_->def->camera;
    const Vec4& p = s_->point;
    const std::uint32_t z = cam.fixed ? cam.eye_z : p.z;
    EntryPlace out;
    out.position = {p.x, p.y, z, ps2f::kOne};
    out.facing = static_cast<std::uint16_t>(chara::world_radians_to_angle(s_->facing));
    const std::uint32_t behind = ps2f::add(p.y, story_f(300.0f));
    if (cam.fixed) {
      out.members = {Vec4{cam.eye_x, cam.eye_y, z, ps2f::kOne}, Vec4{cam.target_x, cam.target_y, z, ps2f::kOne},
                     Vec4{p.x, behind, z, ps2f::kOne}};
    } else {
      const std::uint32_t y = ps2f::add(p.y, cam.dy);
      out.members = {Vec4{ps2f::add(p.x, cam.dx), y, z, ps2f::kOne}, Vec4{ps2f::sub(p.x, cam.dx), y, z, ps2f::kOne},
                     Vec4{p.x, behind, z, ps2f::kOne}};
    }
    return out;
  }
  void note_entry_xy(std::uint32_t x, std::uint32_t y) override {
    s_->common.focus_x = x;
    s_->common.focus_y = y;
  }
  std::optional<std::uint32_t> place_code() const override {
    const auto& c = s_->def->colour;
    return std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16;
  }
  void save(WorldSaveRecord& record) override {
    s_->systems.save(systems::SaveTarget{record.system_values, &record.story_block});
  }
  void update(AreaFrame& frame) override;
  std::shared_ptr<const QrsFile> scene_file() const override {
    return s_->def->model.empty() ? nullptr : s_->model;
  }

  std::optional<TownRecord> town_request(bool flag, const TownState& place, std::int32_t value) override {
    (void)flag;
    (void)place;
    const TownRule& rule = s_->def->rules[value == 0 || value == -1 ? 0 : 1];
    if (rule.kind == 1) return TownRecord::by_kind(2, 0);
    if (rule.kind != 2) return std::nullopt;
    const auto last = static_cast<std::int32_t>(s_->def->systems->stages.size()) - 1;
    const auto n = static_cast<std::size_t>(std::clamp(rule.value, 0, last));
    Rng rng = s_->common.rng.value_or(Rng{13, 0});
    if (auto loaded = load_story_set(*s_, n, rng); !loaded) {
      kStoryLog.warn("EVENTAREA::ChangeBlock: {}", loaded.error());
      return std::nullopt;
    }
    if (s_->common.rng) s_->common.rng = rng;
    using R = TownRecord;
    return R{R::kFull, R::kKeep, R::kKeep, R::kKeep, R::kKeep, R::kKeep, rule.value};
  }
  // The signal's group index rides in the notice's second word.
  void boss_notice(const BossNotice& notice) override {
    systems::StoryContext context{&s_->active};
    std::uint64_t index = 0;
    for (std::size_t i = 0; i < 8; ++i) index |= std::uint64_t{notice.payload[8 + i]} << (8 * i);
    s_->systems.story_event(
        {static_cast<std::uint8_t>(notice.kind), static_cast<std::uint8_t>(notice.value), index}, context);
    s_->hits.follow_meshes(s_->active);
  }
  hit::HitSet* hit_set() override { return &s_->hits; }
  std::optional<Vec4> boss_point() const override {
    if (s_->def->battle_origin != 1) return std::nullopt;
    return Vec4{s_->point.x, s_->point.y, s_->point.z, ps2f::kOne};
  }
  KeptArea park(std::unique_ptr<Area> self, ParkedFloors floors) override {
    (void)floors;
    if (s_->def->keep == 0) return {};
    return self;
  }

 private:
  std::unique_ptr<StoryMapState> s_;
};

void StoryMapArea::update(AreaFrame& frame) {
  StoryMapState& s = *s_;
  systems::FrameView view;
  view.camera = &frame.camera;
  view.view = &frame.screen;
  view.position = frame.view_position;
  systems::FrameContext context{this,
                                &view,
                                &s.commands,
                                &frame.effect_notes,
                                static_cast<std::uint32_t>(frame.system_values[0]),
                                static_cast<std::uint32_t>(frame.system_values[1]),
                                s.common.rng ? &*s.common.rng : nullptr};
  const systems::StoryStage& stage = stage_of(s);
  // A frame the world does not advance walks the drawing schedule on the systems and
  // then takes back an independent copy made before, so that nothing moves, the states
  // kept behind a pointer included.
  std::optional<std::vector<systems::SystemEntry>> held;
  if (!frame.step) held = systems::copy_entries(s.systems.entries);
  systems::run_area_frame(s.systems, {stage.full, stage.draw_schedule(), false}, frame.step, context, s.scratch);
  if (held) s.systems.entries = std::move(*held);
  field::emit_into_frame(s.systems, s.commands, context, s.emit, frame);
}

systems::RestoreSource restore_source(const StoryMapBuild& build) {
  return {build.system_values, &build.story_block};
}

}  // namespace

std::optional<StoryMapInfo> story_map_info(const Area& area) {
  const auto* map = dynamic_cast<const StoryMapArea*>(&area);
  if (!map) return std::nullopt;
  const StoryMapState& s = map->state();
  return StoryMapInfo{s.def, s.set, s.point, s.facing};
}

Built<std::unique_ptr<Area>> load_story_map(const StoryMapDef& def, StoryMapBuild& build,
                                            systems::DiscPlacement* placement) {
  auto state = std::make_unique<StoryMapState>();
  StoryMapState& s = *state;
  s.def = &def;
  s.placement = placement;
  s.assets = build.assets;
  s.save = &build.save;
  s.volume = build.volume;
  s.systems_volume = def.systems_volume == 255 ? build.volume : def.systems_volume;
  // 1. The model file.
  if (def.model.empty()) {
    s.model = desktop::QrsFile::empty();
  } else {
    if (!build.assets) return std::unexpected(fmt::format("{}: no assets to load it from", def.model));
    auto model = desktop::QrsFile::load(*build.assets, def.model);
    if (!model) return std::unexpected(model.error().display());
    s.model = std::move(*model);
  }
  s.posed_models = systems::AreaPosedModels::make(s.assets, s.model);
  // 2. The common part.
  s.common.flags = 1;
  s.common.bounds = {story_f(-48000.0f), story_f(-48000.0f), story_f(48000.0f), story_f(48000.0f)};
  s.common.volume = build.volume;
  s.hits = hit::HitSet::make(build.volume, {});
  if (needs_rng(*def.systems)) s.common.rng = Rng{static_cast<std::uint32_t>(build.head[3]), 0};
  // 3-5. The base systems, set 0 and the extra set.
  Rng rng = s.common.rng.value_or(Rng{13, 0});
  systems::BuildContext c = build_context(s, rng);
  auto base = systems::Systems::from_descs(def.systems->permanent, c);
  if (!base) return std::unexpected(std::move(base.error()));
  s.systems = std::move(*base);
  rng = c.rng;
  if (auto set = load_story_set(s, 0, rng); !set) return std::unexpected(std::move(set.error()));
  if (def.extra.volume == build.volume) {
    if (def.extra.save_byte >= kSaveBlock) fatal(fmt::format("an extra set's save byte {}", def.extra.save_byte));
    if (build.save.u8_at(def.extra.save_byte) != 0) {
      if (auto set = load_story_set(s, def.extra.set, rng); !set) return std::unexpected(std::move(set.error()));
    }
  }
  if (s.common.rng) s.common.rng = rng;
  // 6. The point source.
  if (!def.point_object.empty()) {
    const QrsFile& model = *s.model;
    const area::NamedPose pose = [&model](std::string_view name) { return named_pose(model, name); };
    auto point = area::resolve_story_point(area::StoryNamed{std::string(def.point_object)}, def.model, pose, 0);
    if (!point) return std::unexpected(std::move(point.error()));
    if (*point) {
      s.point = {(*point)->x, (*point)->y, (*point)->z, ps2f::kOne};
      s.facing = (*point)->w;
    }
  }
  return std::make_unique<StoryMapArea>(std::move(state));
}

Built<std::unique_ptr<Area>> build_story_map(StoryMapBuild& build) {
  if (build.story_value == 0) return std::unique_ptr<Area>{};
  const StoryMapDef* def = story_map_def(build.code, build.volume);
  if (!def) return std::unique_ptr<Area>{};
  if (def->keep != 0) {
    KeptArea kept = std::exchange(build.carry, {});
    if (auto* area = std::get_if<std::unique_ptr<Area>>(&kept); area && *area) {
      const auto info = story_map_info(**area);
      if (info && info->def == def) {
        systems::restore_area_systems(**area, restore_source(build));
        return std::move(*area);
      }
    }
  }
  auto made = load_story_map(*def, build);
  if (!made) return made;
  systems::restore_area_systems(**made, restore_source(build));
  return made;
}

}  // namespace tovel::world
