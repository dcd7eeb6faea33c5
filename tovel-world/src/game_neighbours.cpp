/*
 * Answers the world's requests for area maps, casts, gates, combat data and gimmicks. Apart from
 * character_rows and special_area, which read the volume's stored tables directly, each method
 * asks its slot first and hands back that answer unchanged. With the slot unset a default runs: an
 * error text for a map that can't be built, an empty or do-nothing answer where there is nothing
 * to supply, or a real build from the assets and the combat setup. Slots are tested on each call,
 * so one installed later takes effect from the next call.
 */
#include "tovel/world/game_neighbours.h"

#include <atomic>

#include <fmt/format.h>

#include "tovel/data/area.h"
#include "tovel/data/log.h"
#include "tovel/data/newgame.h"
#include "tovel/world/chara/race_gate.h"
#include "tovel/data/battle_tables.h"
#include "tovel/world/combat/encounter_parts.h"
#include "tovel/world/combat/gimmick_cast.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/town/sources.h"

namespace tovel::world {
namespace {

const log::Target kFoeLog{"tovel_world::cast"};

// The text becomes the error of a Built result, so the kind leads it: "field" gives "field: the
// area maps are not built yet".
std::string maps_not_built(std::string_view kind) { return fmt::format("{}: the area maps are not built yet", kind); }

}  // namespace

// An absent row gives nullopt, which keeps "not a special area" apart from a special area whose
// flag is zero. The signed code is converted to unsigned for the lookup, so -1 is looked up as
// 4294967295.
std::optional<SpecialArea> special_area_of(const AreaTable& table, std::int32_t code, bool asked) {
  const EventArea* row = table.special_area(static_cast<std::uint32_t>(code), asked);
  if (row == nullptr) return std::nullopt;
  // Which of the row's columns hold the level override, its word and the colour value
  // only a disc's table can tell; until then a special area keeps the plain ones.
  SpecialArea special;
  special.flag = row->flag;
  return special;
}

// The result keeps the table's order and length, so a position in it is also the row's position in
// the table.
std::vector<CharacterName> GameNeighbours::character_rows(Volume volume) {
  std::vector<CharacterName> rows;
  for (const CharacterRow& row : store::newgame(volume).chars) rows.push_back({row.field1, row.field2});
  return rows;
}

std::optional<SpecialArea> GameNeighbours::special_area(Volume volume, std::int32_t code, bool asked) {
  return special_area_of(store::area(volume), code, asked);
}

Built<std::unique_ptr<Area>> GameNeighbours::story_map(StoryMapBuild& build) {
  // The slot is asked before the story value is looked at, so an installed builder also receives
  // places whose story value is 0 and has to answer for them itself.
  if (slots.story_map) return slots.story_map(build);
  // A place with no story value is no story map, which is an answer, not a failure.
  if (build.story_value == 0) return std::unique_ptr<Area>{};
  // Callers meet three outcomes: an area, a successful null for story value 0, and this error for
  // another value. Testing only for success is not enough before using the pointer.
  return std::unexpected(maps_not_built("story map"));
}

Built<std::unique_ptr<Area>> GameNeighbours::field(const ArchiveRef& assets, std::uint8_t volume,
                                                   const AreaRecord& record) {
  if (slots.field) return slots.field(assets, volume, record);
  return std::unexpected(maps_not_built("field"));
}

// With no slot the field stays exactly as it was passed in, and nothing is reported.
void GameNeighbours::restore_field(Area& field, std::span<const std::int32_t> system_values, const FieldSave& state) {
  if (slots.restore_field) slots.restore_field(field, system_values, state);
}

Built<std::unique_ptr<Area>> GameNeighbours::dungeon(const ArchiveRef& assets, std::uint8_t volume,
                                                     const AreaRecord& record, const TownState& place,
                                                     const std::array<std::int32_t, 128>& rooms) {
  if (slots.dungeon) return slots.dungeon(assets, volume, record, place, rooms);
  return std::unexpected(maps_not_built("dungeon"));
}

void GameNeighbours::resume_floor(Area& dungeon) {
  if (slots.resume_floor) slots.resume_floor(dungeon);
}

void GameNeighbours::reenter_dungeon(Area& dungeon, std::int32_t room) {
  if (slots.reenter_dungeon) slots.reenter_dungeon(dungeon, room);
}

// Without a slot the generator is not drawn from, so its sequence goes on as if this call had not
// been made.
void GameNeighbours::refresh_dungeon_systems(Area& dungeon, Mt19937& rng) {
  if (slots.refresh_dungeon_systems) slots.refresh_dungeon_systems(dungeon, rng);
}

void GameNeighbours::restore_systems(Area& area, std::span<const std::int32_t> system_values) {
  if (slots.restore_systems) slots.restore_systems(area, system_values);
}

// A town's area comes from its builder (town/area.h), which the game installs; without
// one no town loads.
Built<std::unique_ptr<Area>> GameNeighbours::town(const TownBuild& build) {
  if (slots.town) return slots.town(build);
  return std::unexpected(maps_not_built("town"));
}

TownEntry GameNeighbours::town_entry(Area& town, const std::array<std::uint8_t, 32>& entry_data) {
  return slots.town_entry ? slots.town_entry(town, entry_data) : TownEntry{};
}

Built<std::shared_ptr<const combat::TownEncounters>> GameNeighbours::town_encounters(std::uint8_t volume,
                                                                                    std::int32_t town, Area& area,
                                                                                    CombatState& combat) {
  if (slots.town_encounters) return slots.town_encounters(volume, town, area, combat);
  // A null pointer here is a success meaning no encounters, so callers test the pointer as well as
  // the result.
  return std::shared_ptr<const combat::TownEncounters>{};
}

Built<std::shared_ptr<const chara::RaceGate>> GameNeighbours::race_gate(const ArchiveRef& assets, std::uint8_t volume,
                                                                        const QrsFile* town_file) {
  if (slots.race_gate) return slots.race_gate(assets, volume, town_file);
  // Assets are tested before the town file, so with both absent the error is the one about assets.
  // Both tests must stay ahead of the build, which dereferences the two.
  if (!assets) return std::unexpected(fmt::format("{}: no assets to load it from", kGateFile));
  // A town without a file of its own has no gate point either.
  if (!town_file) return std::unexpected(std::string(chara::kGateDummy));
  auto gate = chara::RaceGate::build(*assets, kGateFile, *town_file);
  if (!gate) return std::unexpected(std::move(gate.error()));
  return std::make_shared<const chara::RaceGate>(std::move(*gate));
}

std::unique_ptr<Cast> GameNeighbours::npc_cast() {
  return slots.npc_cast ? slots.npc_cast() : std::make_unique<NpcCast>();
}

std::shared_ptr<town::TownCastSources> GameNeighbours::town_cast_sources(const ArchiveRef& assets,
                                                                         std::uint8_t volume, std::int32_t town) {
  if (slots.town_cast_sources) return slots.town_cast_sources(assets, volume, town);
  return std::make_shared<town::TableTownSources>(Volume::from_index(volume), assets, town);
}

// Both arguments are moved into the slot when it is set, and that branch returns, so the default
// never reads an emptied pointer. In the default a null gate becomes nullopt and null npcs become
// a NoCast, so the race cast still receives a cast object.
std::unique_ptr<Cast> GameNeighbours::flag_race(std::shared_ptr<const chara::RaceGate> gate,
                                                std::unique_ptr<Cast> npcs) {
  if (slots.flag_race) return slots.flag_race(std::move(gate), std::move(npcs));
  // The race cast keeps a gate of its own to step; the builder shares a read-only one.
  return std::make_unique<moggle::FlagRace>(gate ? std::optional<chara::RaceGate>(*gate) : std::nullopt,
                                            npcs ? std::move(npcs) : std::make_unique<NoCast>());
}

std::optional<std::string> GameNeighbours::member_model_name(const combat::CombatSetup* shared,
                                                             const SaveData& save) {
  return slots.member_model_name ? slots.member_model_name(shared, save) : std::nullopt;
}

Built<std::shared_ptr<const combat::CombatSetup>> GameNeighbours::load_area_combat() {
  if (slots.load_area_combat) return slots.load_area_combat();
  // The stored error is copied, not moved, so repeated calls report the same one.
  if (!volume_) return std::unexpected(volume_.error());
  return combat::load_area_combat(*volume_);
}

Built<std::shared_ptr<const combat::ModelRecord>> GameNeighbours::load_special_model(const ArchiveRef& assets,
                                                                                    std::string_view name) {
  if (slots.load_special_model) return slots.load_special_model(assets, name);
  auto record = combat::load_special_model(assets, name);
  if (!record) return std::unexpected(std::move(record.error()));
  return std::make_shared<const combat::ModelRecord>(std::move(*record));
}

std::vector<std::int32_t> GameNeighbours::area_foe_kinds(const combat::CombatSetup* shared,
                                                         const EntryParams& params) {
  if (slots.area_foe_kinds) return slots.area_foe_kinds(shared, params);
  // Without a setup there are no tables to search, and the empty list makes load_gimmicks gather
  // no foe bodies.
  if (shared == nullptr) return {};
  return combat::area_foe_kinds(params, shared->tables, shared->gimmicks.enemy_lists);
}

Gimmicks GameNeighbours::load_gimmicks(const ArchiveRef& assets, const combat::CombatSetup* shared,
                                       std::span<const std::int32_t> foe_kinds) {
  if (slots.load_gimmicks) return slots.load_gimmicks(assets, shared, foe_kinds);
  // A null setup and an index that try_index rejects both end as nullopt, so the one test below
  // covers them.
  const std::optional<Volume> volume = shared ? Volume::try_index(shared->volume) : std::nullopt;
  if (!assets || !volume) return {};
  // The bodies of the foe kinds the area can bring, where the disc's answers name them.
  std::vector<std::pair<std::int32_t, std::string>> foe_bodies;
  // Bodies follow the order of foe_kinds, then that of the setup. Kinds 5, 9 with bodies (9,a),
  // (5,b), (5,c) give b, c, a. A kind listed twice adds its bodies twice, and one with no body
  // adds none.
  for (const std::int32_t kind : foe_kinds)
    for (const auto& body : shared->foe_bodies)
      if (body.first == kind) foe_bodies.push_back(body);
  // This speaks only when the setup names no bodies at all; a single unmatched kind passes
  // silently.
  if (!foe_kinds.empty() && shared->foe_bodies.empty()) {
    static std::atomic<bool> told{false};
    // The flag is shared by all instances and threads. exchange returns the old value in one step,
    // so exactly one caller sees false and logs.
    if (!told.exchange(true)) kFoeLog.info("the foes' bodies: which file each foe kind's body is in is not ported yet");
  }
  auto cast = std::make_shared<const combat::GimmickRecord>(
      combat::load_area_cast(*assets, store::battle(*volume).gimmicks, foe_bodies));
  // The record's value is the circle's effect word.
  const std::uint16_t value = cast->circle ? cast->circle->effect : 0;
  // The effect word was read out above because this move empties cast.
  return {std::move(cast), value};
}

}  // namespace tovel::world
