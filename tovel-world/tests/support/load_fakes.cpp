/*
 * Plays the neighbours' side of an area load: most steps note their name, return the error the
 * test set for them, or else hand back a recording area, a cast or an empty result. Story maps,
 * fields, dungeons and towns all pass through make, which copies the prepared map error and
 * ambient systems into the new area and remembers it in built. Fields and dungeons first build
 * their systems from descriptors if there are any. The restore and re-entry steps then write what
 * they were given into that same area, where the test reads it back.
 */
#include "load_fakes.h"

#include "tovel/data/fatal.h"
#include "tovel/world/chara/race_gate.h"
#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/town/cast.h"

namespace tovel::world::testing {

// Only a field writes to the record; every other type leaves it as it was. A field made by the
// neighbours has tag 2, so it saves field_value 2.
void RecordingArea::save(WorldSaveRecord& record) {
  if (type_ == AreaType::Field) {
    record.field_state_tag = 1;
    record.field_value = tag;
  }
}

// With no descriptors, area_systems stays as the test set it. Otherwise the built systems replace
// it and remain there for later areas too, a town's included. On an error it keeps its old value.
Built<void> FakeNeighbours::build_area_systems() {
  if (area_descs.empty()) return {};
  systems::BuildContext context;
  if (area_context) area_context(context);
  auto built = systems::Systems::from_descs(area_descs, context);
  if (!built) return std::unexpected(std::move(built.error()));
  area_systems = std::move(*built);
  return {};
}

std::unique_ptr<Area> FakeNeighbours::make(AreaType type, int tag) {
  auto area = std::make_unique<RecordingArea>(type, tag);
  area->map_error = map_error;
  area->systems = area_systems;
  // A plain observer, since the caller gets the ownership: it dangles once that area is destroyed,
  // and the next make overwrites it.
  built = area.get();
  return area;
}

Built<Volume> FakeNeighbours::volume() {
  calls.push_back("volume");
  // The call is noted before the error is returned, so a failed step still shows in calls.
  if (fail_volume) return std::unexpected(*fail_volume);
  return disc_volume;
}

Built<std::unique_ptr<Area>> FakeNeighbours::story_map(StoryMapBuild& build) {
  calls.push_back("story_map");
  if (fail_story) return std::unexpected(*fail_story);
  // Set after the error check, so it stays unset when the story map is made to fail.
  warmed_state = build.rng.words()[0];
  // A success that holds a null pointer: the load sees "no story map here", not an error.
  if (!story_map_here) return std::unique_ptr<Area>();
  return make(AreaType::StoryMap, 1);
}

Built<std::unique_ptr<Area>> FakeNeighbours::field(const ArchiveRef&, std::uint8_t, const AreaRecord&) {
  calls.push_back("field");
  if (fail_field) return std::unexpected(*fail_field);
  // Runs before make, because the area copies area_systems when it is made. If a builder fails, no
  // area is created and built still points to the previous one.
  if (auto built = build_area_systems(); !built) return std::unexpected(std::move(built.error()));
  return make(AreaType::Field, 2);
}

namespace {
// The record's 35 values as `Systems::restore` reads them.
systems::RestoreSource restored(std::span<const std::int32_t> values, const FieldSave* weather) {
  // Taking the first 35 values of a shorter span is undefined, so the length is checked first.
  // Values past the 35th are ignored.
  if (values.size() < systems::kSavedValues) tovel::fatal("a save record without its 35 system values");
  return {values.first<systems::kSavedValues>(), nullptr, weather};
}
}  // namespace

void FakeNeighbours::restore_field(Area& field, std::span<const std::int32_t> values, const FieldSave& state) {
  calls.push_back("restore_field");
  // The cast is unchecked: the area must be a RecordingArea, as those from make are. The same
  // holds for the other steps that take an area.
  static_cast<RecordingArea&>(field).field_state = state;
  systems::restore_area_systems(field, restored(values, &state));
}

Built<std::unique_ptr<Area>> FakeNeighbours::dungeon(const ArchiveRef&, std::uint8_t, const AreaRecord&,
                                                     const TownState&, const std::array<std::int32_t, 128>&) {
  calls.push_back("dungeon");
  if (fail_dungeon) return std::unexpected(*fail_dungeon);
  if (auto built = build_area_systems(); !built) return std::unexpected(std::move(built.error()));
  return make(AreaType::Dungeon, 3);
}

void FakeNeighbours::resume_floor(Area& dungeon) { static_cast<RecordingArea&>(dungeon).resumed = true; }

void FakeNeighbours::reenter_dungeon(Area& dungeon, std::int32_t room) {
  static_cast<RecordingArea&>(dungeon).reentered = room;
}

void FakeNeighbours::refresh_dungeon_systems(Area& dungeon, Mt19937&) {
  ++static_cast<RecordingArea&>(dungeon).systems_refreshed;
}

void FakeNeighbours::restore_systems(Area& area, std::span<const std::int32_t> values) {
  ++static_cast<RecordingArea&>(area).systems_restored;
  // No weather is passed here, whereas restore_field hands over the field's saved state.
  systems::restore_area_systems(area, restored(values, nullptr));
}

Built<std::unique_ptr<Area>> FakeNeighbours::town(const TownBuild& build) {
  calls.push_back("town");
  if (fail_town) return std::unexpected(*fail_town);
  // Town 3 gets tag 103, which keeps towns apart from the story map's 1, the field's 2 and the
  // dungeon's 3.
  return make(AreaType::Town, 100 + build.town);
}

Built<std::shared_ptr<const combat::TownEncounters>> FakeNeighbours::town_encounters(std::uint8_t, std::int32_t,
                                                                                    Area&, CombatState&) {
  calls.push_back("town_encounters");
  if (fail_encounters) return std::unexpected(*fail_encounters);
  // Success without encounters: callers must cope with a null pointer inside a good result.
  return nullptr;
}

Built<std::shared_ptr<const chara::RaceGate>> FakeNeighbours::race_gate(const ArchiveRef&, std::uint8_t,
                                                                        const QrsFile*) {
  calls.push_back("race_gate");
  if (fail_gate) return std::unexpected(*fail_gate);
  return std::make_shared<const chara::RaceGate>();
}

std::unique_ptr<Cast> FakeNeighbours::npc_cast() {
  if (real_casts) return std::make_unique<NpcCast>();
  return std::make_unique<NamedCast>(CastType::Npc);
}

std::shared_ptr<town::TownCastSources> FakeNeighbours::town_cast_sources(const ArchiveRef&, std::uint8_t volume,
                                                                         std::int32_t town) {
  calls.push_back("town_cast_sources");
  sources_asked = {volume, town};
  return cast_sources;
}

std::unique_ptr<Cast> FakeNeighbours::flag_race(std::shared_ptr<const chara::RaceGate> gate,
                                                std::unique_ptr<Cast> npcs) {
  // Three states: unset if no flag race was made, false if it came without a gate, true if it came
  // with one.
  flag_race_gate = gate != nullptr;
  // The cast's type has to be read before npcs is moved into the real flag race below. Without
  // real_casts, npcs is destroyed when this returns.
  calls.push_back(npcs && npcs->type_id() == CastType::Npc ? "flag_race of npcs" : "flag_race");
  if (real_casts) return std::make_unique<moggle::FlagRace>(std::nullopt, std::move(npcs));
  return std::make_unique<NamedCast>(CastType::FlagRace);
}

Built<std::shared_ptr<const combat::CombatSetup>> FakeNeighbours::load_area_combat() {
  calls.push_back("load_area_combat");
  if (fail_combat) return std::unexpected(*fail_combat);
  return nullptr;
}

Built<std::shared_ptr<const combat::ModelRecord>> FakeNeighbours::load_special_model(const ArchiveRef&,
                                                                                    std::string_view name) {
  // Kept as an owned string because name is only a view; this step is not listed in calls.
  model_asked = name;
  if (fail_model) return std::unexpected(*fail_model);
  return nullptr;
}

std::vector<std::int32_t> FakeNeighbours::area_foe_kinds(const combat::CombatSetup*, const EntryParams&) {
  calls.push_back("area_foe_kinds");
  return {1, 2};
}

Gimmicks FakeNeighbours::load_gimmicks(const ArchiveRef&, const combat::CombatSetup*, std::span<const std::int32_t>) {
  calls.push_back("load_gimmicks");
  return {};
}

ParkedFloors parked_floors(std::uint32_t key) {
  ParkedFloors floors;
  // Made directly rather than by make, so built doesn't change and the floors have no prepared map
  // error or systems.
  for (int i = 0; i < 3; ++i) floors.floors[static_cast<std::size_t>(i)] = std::make_unique<RecordingArea>(AreaType::Dungeon, 10 + i);
  floors.key = key;
  return floors;
}

WorldSaveRecord record_in_town(std::int8_t town) {
  WorldSaveRecord record;
  // The town is stored as a raw byte, so -1 becomes 0xFF.
  record.save.set_u8(TownState::kSaveTown, static_cast<std::uint8_t>(town));
  return record;
}

}  // namespace tovel::world::testing
