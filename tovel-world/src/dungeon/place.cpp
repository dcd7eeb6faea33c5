// The dungeon's answers to riv everi's area operations.
#include "tovel/world/dungeon/place.h"

#include <algorithm>
#include <atomic>
#include <bit>

#include "tovel/data/dungeon.h"
#include "tovel/data/log.h"
#include "tovel/data/savedata.h"
#include "tovel/world/area.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/chara/model_lighting.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/dungeon/battle_setup.h"
#include "tovel/world/dungeon/build.h"
#include "tovel/world/dungeon/cells.h"
#include "tovel/world/dungeon/draw.h"
#include "tovel/world/dungeon/frame.h"
#include "tovel/world/dungeon/render.h"
#include "tovel/world/field/draw.h"
#include "tovel/world/systems/emit.h"
#include "tovel/world/hit.h"
#include "tovel/world/map/dungeon.h"
#include "tovel/world/save_record.h"
#include "tovel/world/systems/leaves.h"
#include "tovel/world/systems/mod.h"
#include "tovel/world/systems/posed_models.h"
#include "tovel/world/systems/room_pieces.h"
#include "tovel/world/systems/tables.h"
#include "tovel/world/world_parts.h"
#include "tovel/world/town.h"

namespace tovel::dungeon {
namespace {

const log::Target kPlaceLog{"tovel_world::dungeon"};
std::atomic<bool> g_told_frame_values{false};

// The type's ambient systems, told of every room the dungeon enters.
class DungeonSystems final : public RoomSystems, public SystemsMaker {
 public:
  explicit DungeonSystems(ArchiveRef archive) : assets(std::move(archive)) {}
  ArchiveRef assets;
  // The type's list with the furnishing descriptors the build names, and their records,
  // which the systems keep pointers to: declared before the systems, so they outlive them.
  std::vector<systems::SystemDesc> descs;
  std::array<systems::ParamRecord, 3> furnishing;
  // The model services the systems' posed objects are built and posed with; declared
  // before the systems, which keep a pointer to it, so it outlives them.
  std::unique_ptr<systems::PosedModels> posed_models;
  systems::Systems systems;

  std::expected<RoomSystems*, std::string> make(const AreaModelsRef& models, std::uint8_t dungeon_type,
                                                const BuildInput& input) override {
    const systems::DungeonTypeInfo* info = systems::dungeon_type_info(dungeon_type);
    if (info == nullptr) return std::unexpected(fmt::format("dungeon type {}", dungeon_type));
    systems::BuildContext context;
    auto set = std::make_shared<systems::DungeonModelSet>();
    set->rooms = models->model.file;
    if (models->stage_model) set->second = models->stage_model->file;
    set->models = models;
    set->colour_variant = models->type_a;
    // The flames' flicker curves are tables of the dungeon's effect file, whose layout no
    // disc has shown yet: every flame burns at full intensity until then.
    const bool furnished = input.furnishing != std::array<std::uint8_t, 3>{};
    if (!g_told_frame_values.exchange(true)) {
      kPlaceLog.info("dungeon type {}: the room flames' frame-value tables are not ported yet", dungeon_type);
      if (!furnished)
        kPlaceLog.info("dungeon type {}: which pieces, sparks and room-lights descriptors it takes is not ported yet",
                       dungeon_type);
    }
    furnishing = {systems::ParamRecord{systems::pieces_descriptor(input.furnishing[0])},
                  systems::ParamRecord{systems::sparks_descriptor(input.furnishing[1])},
                  systems::ParamRecord{systems::room_lights_descriptor(input.furnishing[2])}};
    descs.assign(info->descs.begin(), info->descs.end());
    for (systems::SystemDesc& d : descs) {
      if (d.kind == 24 && input.furnishing[0] != 0) d.params = &furnishing[0];
      if (d.kind == 22 && input.furnishing[1] != 0) d.params = &furnishing[1];
      if (d.kind == 23 && input.furnishing[2] != 0) d.params = &furnishing[2];
    }
    context.dungeon = std::move(set);
    posed_models = systems::AreaPosedModels::make(assets, models->model.file);
    context.posed_models = posed_models.get();
    context.volume = input.volume_index;
    context.data_volume = input.volume_index;
    auto built = systems::Systems::from_descs(descs, context);
    if (!built) return std::unexpected(std::move(built.error()));
    systems = std::move(*built);
    return this;
  }

  void room_changed(std::uint8_t kind, std::uint8_t step, Change& change) override {
    systems::RoomEventContext room{change.rng, static_cast<std::int32_t>(change.floor),
                                   static_cast<std::int32_t>(change.current_floor), change.models, std::nullopt,
                                   change.object};
    if (change.room_record) {
      const auto& centre = change.room_record->centre;
      room.point = ps2f::Vec4{std::bit_cast<std::uint32_t>(centre[0]), std::bit_cast<std::uint32_t>(centre[1]), 0,
                              ps2f::kOne};
      room.placement = systems::RoomPlacement{std::bit_cast<std::uint32_t>(centre[0]),
                                              std::bit_cast<std::uint32_t>(centre[1]), change.room_record->yaw};
    }
    if (change.lights) room.lights = &change.lights->lights;
    std::vector<systems::HitReference> hits;
    room.hits = &hits;
    systems.room_event(kind, step, room);
    // The pieces' references join the room's collision under their system's kind.
    if (change.active)
      for (const systems::HitReference& h : hits) change.active->insert({h.kind, h.item, h.part});
  }
  // One frame of the systems: the type's full schedule on frames the world advances, its
  // draw-only one otherwise, into the dungeon's own draw-command list.
  void run(world::Area& owner, DungeonArea& area, world::AreaFrame& frame) {
    const systems::DungeonTypeInfo* info = systems::dungeon_type_info(area.dungeon_type);
    if (info == nullptr) return;
    systems::FrameView view;
    view.camera = &frame.camera;
    view.view = &frame.screen;
    systems::FrameContext context{&owner,
                                  &view,
                                  &commands,
                                  &frame.effect_notes,
                                  static_cast<std::uint32_t>(frame.system_values[0]),
                                  static_cast<std::uint32_t>(frame.system_values[1]),
                                  area.rng ? &*area.rng : nullptr};
    context.lights = &area.lights.lights;
    systems::run_area_frame(systems, {info->full, info->draw_only, false}, frame.step, context, scratch);
    // What the systems asked to draw goes into the frame as the field's do: the pieces,
    // the water and the leaves as items, the sparks and the flames as effect requests.
    field::emit_into_frame(systems, commands, context, emit, frame);
  }

  std::vector<systems::DrawCommand> commands, scratch;
  systems::EmitCollector emit;

  std::vector<hit::HitMesh> hit_meshes(const ActiveMesh& entry) const override {
    return systems.pieces_query(entry.kind, entry.index, entry.sub);
  }
};

// The floors' names are a table of the volume's world group that is not read yet, so the
// map shows none; their colour (the kanji group's entry 7) waits for them.
map::DungeonMapTexts map_texts(Volume volume) {
  (void)volume;
  return {};
}

class DungeonPlace final : public world::Area {
 public:
  DungeonArea area;
  std::unique_ptr<DungeonSystems> systems;
  world::AreaCommon common;
  std::optional<map::DungeonAreaMap> map;
  chara::AreaLighting lighting;
  // The dungeon table's marker slots, and the battle kept while the party walks on.
  std::array<GimmickPattern, 8> marker_slots{};
  KeptBattle kept_battle;

  world::AreaType type_id() const override { return world::AreaType::Dungeon; }
  const world::AreaCommon& base() const override { return common; }
  world::AreaCommon& base_edit() override { return common; }

  world::EntryPlace entry_place(const world::EntryContext& entry) override {
    const ps2f::Vec4 point{area.entry_point.x, area.entry_point.y, area.entry_point.z, ps2f::kOne};
    world::EntryPlace place;
    place.position = point;
    // The world keeps facings as 16-bit angles; the dungeon's entry faces in radians.
    place.facing = static_cast<std::uint16_t>(chara::world_radians_to_angle(area.entry_point.w));
    place.members = chara::start_camera(entry.camera_mode, point, area.entry_point.w);
    return place;
  }
  void note_entry_xy(std::uint32_t x, std::uint32_t y) override {
    common.focus_x = x;
    common.focus_y = y;
  }
  std::optional<std::uint32_t> place_code() const override {
    return pack_rgb24(area.fog_row.colour[0], area.fog_row.colour[1], area.fog_row.colour[2]);
  }
  void save(world::WorldSaveRecord& record) override {
    systems->systems.save(systems::SaveTarget{record.system_values});
  }
  void update(world::AreaFrame& frame) override {
    const FrameInput in{frame.view_position, &frame.save, nullptr, frame.step, frame.party_idle};
    // The pieces' sound number is a value of the dungeon type that only the console program
    // holds, so their starts and closing walls stay silent.
    (void)step_pieces(area, in);
    systems->run(*this, area, frame);
    if (frame.layers != nullptr) {
      const auto [inside, room] = cell_room(area, frame.view_position);
      draw_parts(*frame.layers, area, draw_plan(area, inside, room), lighting);
    }
    frame.arrived = note_arrival(area, in);
  }
  std::shared_ptr<const desktop::QrsFile> scene_file() const override { return area.models->model.file; }

  std::int32_t request_value(const world::RequestQuery& query) override {
    (void)query;
    return area.bgm;
  }
  std::optional<world::TownRecord> combat_request(world::RoomContext& context) override {
    auto change = cell_town_change(area, context);
    refill_leaves(context.random);
    return change;
  }
  std::optional<world::TownRecord> town_request(bool flag, const world::TownState& place,
                                                std::int32_t value) override {
    using world::TownRecord;
    if (!flag) return TownRecord::by_kind(1, std::max(place.dungeon, 0));
    if (place.section != 1) return std::nullopt;
    area.battle_ready = 0;
    return TownRecord{TownRecord::kFull, 2, TownRecord::kKeep, TownRecord::kKeep, 0, 0, value};
  }
  bool enter_room(std::int32_t floor, std::int32_t room, world::RoomContext& context) override {
    const bool check = context.room_free.free(floor, room);
    area.used_doors = UsedDoors::read(context.save);
    go_to_room(area, static_cast<std::uint64_t>(floor), static_cast<std::uint64_t>(room), check);
    refill_leaves(context.random);
    return true;
  }
  bool show_map(std::int32_t kind, world::RoomContext& context) override {
    (void)kind;
    refill_leaves(context.random);
    if (!map) return true;
    return map::reveal_start_room(area, *map, context.player, context.room_free);
  }
  // A room change plants new leaves; their tilts come from the world's generator.
  void refill_leaves(Rand& random) {
    if (systems) systems::refill_random_systems(systems->systems, [&] { return random.next_u32(); });
  }
  void room_gimmick(std::int32_t floor, std::int32_t room) override {
    reopen_special_room(area, static_cast<std::uint64_t>(floor), static_cast<std::uint64_t>(room));
  }
  void room_event(std::int32_t floor, std::int32_t room) override {
    reload_room(area, static_cast<std::uint64_t>(floor), static_cast<std::uint64_t>(room));
  }
  void room_reset() override { close_special_room(area); }
  void combat_grid(std::vector<std::uint8_t>& grid) const override {
    map::map_grid(map ? &*map : nullptr, area.floor, grid);
  }
  std::optional<world::RoomRect> room_bounds(std::int32_t room) const override {
    if (area.floor >= area.floors.size() || room < 0) return world::RoomRect{};
    const auto r = static_cast<std::uint64_t>(room);
    const auto kind = area.stage_kind(area.floor, r);
    const bool stage = kind && stage_room(*kind, area.exit_value).has_value();
    const auto [x, y, size] = room_map_square(area.floors[area.floor], r, stage);
    return world::RoomRect{x, y, size};
  }
  // A random dungeon has no gimmick set.
  world::EncounterLayout encounter_layout(const world::LayoutContext& context) override {
    return dungeon_encounter_layout(area, kept_battle, nullptr, marker_slots, context);
  }
  bool is_dungeon() const override { return true; }
  void restore_floor(std::shared_ptr<world::FloorState> floor, std::shared_ptr<world::LeaveRecords> leaves) override {
    kept_battle = {std::move(floor), std::move(leaves)};
  }
  world::KeptArea park(std::unique_ptr<world::Area> self, world::ParkedFloors floors) override {
    const auto slot = static_cast<std::size_t>(std::clamp(area.slot, 0, 2));
    floors.floors[slot] = std::move(self);
    return floors;
  }
  // A later call keeps the map made first.
  std::expected<void, std::string> load_map(const world::MapLoad& load) override {
    if (map) return {};
    auto made = map::build_dungeon_map(load.archive.get(), *area.models->model.file, area.single_floor,
                                       map::map_floors(area), map_texts(load.volume));
    if (!made) return std::unexpected(std::move(made.error()));
    map = std::move(*made);
    area.map_state = 0;
    return {};
  }
  // The room the player stands in revealed, then the window drawn around the player, with
  // the picture repainted after a cell event or a floor change.
  std::uint32_t draw_map(world::MapFrame& frame) override {
    if (!map) return 0;
    const auto [inside, room] = cell_room(area, frame.player);
    // The collision is gathered only for a room not seen yet.
    const auto& floors = map->floors;
    if (inside && area.floor < floors.size() && room < floors[area.floor].rooms.size() &&
        floors[area.floor].rooms[room].visited == 0)
      (void)map::reveal_current_room(*map, area.hit_set, area.floor, inside, room);
    const std::uint8_t state = area.map_state.value_or(0);
    map->refresh = area.map_refresh != 0 && state == 0 ? 1 : state;
    map::DungeonMapFrame f;
    f.floor = area.floor;
    f.hide = frame.hide;
    f.bgm = area.bgm;
    f.quiet = frame.quiet;
    f.value = frame.map_value;
    f.player = frame.player;
    f.facing = frame.facing;
    f.points = frame.points;
    f.objects = frame.objects;
    map::DungeonMapDraw drawn = map::draw_dungeon_map(*map, f);
    if (map->refresh == 0) {
      area.map_refresh = 0;
      area.map_state = 0;
    }
    map->entries = std::move(drawn.entries);
    if (frame.layers != nullptr) map::emit_dungeon_map(*map, *frame.layers);
    return drawn.changed ? 1 : 0;
  }
  // A random dungeon has no placed entities, points or items.
  std::optional<world::Placements> host_record(std::int32_t kind) override {
    (void)kind;
    return world::Placements{};
  }
  hit::HitSet* hit_set() override { return &area.hit_set; }
};

}  // namespace

std::expected<std::unique_ptr<world::Area>, std::string> make_dungeon_area(const DungeonTable& table,
                                                                           const ArchiveRef& assets,
                                                                           const BuildInput& input) {
  if (!assets) return std::unexpected("no disc archive to build the dungeon from");
  auto place = std::make_unique<DungeonPlace>();
  place->systems = std::make_unique<DungeonSystems>(assets);
  auto built = build_dungeon(table, *assets, input, place->systems.get());
  if (!built) return std::unexpected(std::move(built.error()));
  place->area = std::move(*built);
  place->marker_slots = table.gimmicks;
  place->common.volume = input.volume_index;
  return place;
}

BuildInput dungeon_input(std::uint8_t volume_index, const world::AreaRecord& record, const world::TownState& place,
                         const std::array<std::int32_t, 128>& used_doors) {
  BuildInput in;
  in.volume_index = volume_index;
  in.seeds = {record.draws[1], record.draws[2], record.draws[3]};
  in.field_type = record.field_type;
  in.area_value = static_cast<std::uint32_t>(record.level_a);
  in.floor_count = static_cast<std::uint32_t>(record.rank);
  in.room_base = static_cast<std::uint32_t>(record.dungeon_entry[0]);
  in.type_selector = record.dungeon_entry[1];
  in.special_code = static_cast<std::uint32_t>(record.code);
  in.row = place.row;
  in.dungeon = place.dungeon;
  in.section = place.section;
  for (std::size_t i = 0; i < used_doors.size(); ++i) in.used_doors[i / 4][i % 4] = used_doors[i];
  return in;
}

std::expected<std::unique_ptr<world::Area>, std::string> dungeon_neighbour(const ArchiveRef& assets,
                                                                           std::uint8_t volume_index,
                                                                           const world::AreaRecord& record,
                                                                           const world::TownState& place,
                                                                           const std::array<std::int32_t, 128>& used_doors) {
  if (volume_index > 3) return std::unexpected(fmt::format("volume index {}", volume_index));
  auto table = store::dungeon_checked(Volume::from_index(volume_index));
  if (!table) return std::unexpected(std::move(table.error()));
  return make_dungeon_area(**table, assets, dungeon_input(volume_index, record, place, used_doors));
}

DungeonArea* dungeon_of(world::Area& area) {
  auto* place = dynamic_cast<DungeonPlace*>(&area);
  return place != nullptr ? &place->area : nullptr;
}

}  // namespace tovel::dungeon
