#pragma once
// Stand-ins for the neighbours an area load calls, until the area maps, the ambient
// systems, the characters and world combat are built: areas that record what was done
// to them, and neighbours that build them, answer given errors and note every call.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovel/world/load.h"
#include "tovel/world/neighbours.h"
#include "tovel/world/systems/mod.h"

namespace tovel::world::testing {

// An area that keeps what the load did to it: its map load, the entry it was told of
// and, for a field, its saved state; `tag` tells fakes apart (a parked floor's number).
// Its ambient systems are the ones the neighbours were given, restored as a load does.
class RecordingArea : public Area, public systems::SystemsOwner {
 public:
  RecordingArea(AreaType type, int tag) : tag(tag), type_(type) {}

  AreaType type_id() const override { return type_; }
  const AreaCommon& base() const override { return common; }
  AreaCommon& base_edit() override { return common; }
  EntryPlace entry_place(const EntryContext&) override { return entry; }
  void note_entry_xy(std::uint32_t x, std::uint32_t y) override {
    common.focus_x = x;
    common.focus_y = y;
  }
  std::optional<std::uint32_t> place_code() const override { return code; }
  void save(WorldSaveRecord& record) override;
  void update(AreaFrame&) override {}
  std::shared_ptr<const QrsFile> scene_file() const override { return scene; }
  hit::HitSet* hit_set() override { return hits; }
  systems::Systems& ambient_systems() override { return systems; }
  std::expected<void, std::string> load_map(const MapLoad&) override {
    ++map_loads;
    if (map_error) return std::unexpected(*map_error);
    return {};
  }

  AreaCommon common;
  EntryPlace entry;
  std::shared_ptr<const QrsFile> scene;
  // The collision set the area answers; none unless a test gives one.
  hit::HitSet* hits = nullptr;
  std::optional<std::string> map_error;
  int map_loads = 0;
  int tag = 0;
  // The place code the area answers; none, as a field's.
  std::optional<std::uint32_t> code;
  // What the field restore, the re-entry and the systems were given.
  std::optional<FieldSave> field_state;
  std::optional<std::int32_t> reentered;
  bool resumed = false;
  int systems_restored = 0;
  int systems_refreshed = 0;
  systems::Systems systems;

 private:
  AreaType type_;
};

// Neighbours that build recording areas; each `fail_*` names the error its step answers.
class FakeNeighbours : public WorldNeighbours {
 public:
  Volume disc_volume = Volume::from_index(0);
  std::optional<std::string> fail_volume, fail_story, fail_field, fail_dungeon, fail_town, fail_gate, fail_combat,
      fail_encounters, fail_model;
  // Whether the story-map builder answers a story map rather than none.
  bool story_map_here = false;
  std::optional<std::string> member_model = std::string("cwpcnm01");
  std::optional<SpecialArea> special;
  // Whether the flag race was handed a gate, once it was made.
  std::optional<bool> flag_race_gate;
  // The town cast's sources the load is handed, and the volume and town it asked them for.
  std::shared_ptr<town::TownCastSources> cast_sources;
  std::optional<std::pair<std::uint8_t, std::int32_t>> sources_asked;
  // The real NPC cast and flag race around it instead of casts that only name their kind.
  bool real_casts = false;
  std::optional<std::string> map_error;
  // The ambient systems every built area starts with.
  systems::Systems area_systems;
  // Descriptors a field or dungeon builds its systems from, in the context `area_context`
  // sets up, as the real builders do; a builder's error fails the area.
  std::vector<systems::SystemDesc> area_descs;
  std::function<void(systems::BuildContext&)> area_context;
  std::vector<CharacterName> rows = {{"Alba", "cwpcnm01"}, {std::nullopt, std::nullopt}};
  TownEntry town_point{{0x44000000u, 0x44800000u, 0, 0x3F800000u}, 0x4000};

  // What the load asked.
  std::vector<std::string> calls;
  std::string model_asked;
  std::optional<std::uint64_t> warmed_state;
  RecordingArea* built = nullptr;

  Built<Volume> volume() override;
  std::vector<CharacterName> character_rows(Volume) override { return rows; }
  std::optional<SpecialArea> special_area(Volume, std::int32_t, bool) override { return special; }
  Built<std::unique_ptr<Area>> story_map(StoryMapBuild& build) override;
  Built<std::unique_ptr<Area>> field(const ArchiveRef&, std::uint8_t, const AreaRecord&) override;
  void restore_field(Area& field, std::span<const std::int32_t>, const FieldSave& state) override;
  Built<std::unique_ptr<Area>> dungeon(const ArchiveRef&, std::uint8_t, const AreaRecord&, const TownState&,
                                       const std::array<std::int32_t, 128>&) override;
  void resume_floor(Area& dungeon) override;
  void reenter_dungeon(Area& dungeon, std::int32_t room) override;
  void refresh_dungeon_systems(Area& dungeon, Mt19937& rng) override;
  void restore_systems(Area& area, std::span<const std::int32_t>) override;
  Built<std::unique_ptr<Area>> town(const TownBuild& build) override;
  TownEntry town_entry(Area&, const std::array<std::uint8_t, 32>&) override { return town_point; }
  Built<std::shared_ptr<const combat::TownEncounters>> town_encounters(std::uint8_t, std::int32_t, Area&,
                                                                      CombatState&) override;
  Built<std::shared_ptr<const chara::RaceGate>> race_gate(const ArchiveRef&, std::uint8_t, const QrsFile*) override;
  std::unique_ptr<Cast> npc_cast() override;
  std::shared_ptr<town::TownCastSources> town_cast_sources(const ArchiveRef&, std::uint8_t volume,
                                                           std::int32_t town) override;
  std::unique_ptr<Cast> flag_race(std::shared_ptr<const chara::RaceGate>, std::unique_ptr<Cast>) override;
  std::array<ps2f::Vec4, 3> start_camera(std::int32_t, const ps2f::Vec4& position, std::uint32_t) override {
    return {position, position, position};
  }
  std::optional<std::string> member_model_name(const combat::CombatSetup*, const SaveData&) override {
    return member_model;
  }
  Built<std::shared_ptr<const combat::CombatSetup>> load_area_combat() override;
  Built<std::shared_ptr<const combat::ModelRecord>> load_special_model(const ArchiveRef&,
                                                                      std::string_view name) override;
  std::vector<std::int32_t> area_foe_kinds(const combat::CombatSetup*, const EntryParams&) override;
  Gimmicks load_gimmicks(const ArchiveRef&, const combat::CombatSetup*, std::span<const std::int32_t>) override;

 private:
  std::unique_ptr<Area> make(AreaType type, int tag);
  Built<void> build_area_systems();
};

// A cast that says which kind of cast the load put in.
class NamedCast final : public Cast {
 public:
  explicit NamedCast(CastType type) : type_(type) {}
  CastType type_id() const override { return type_; }

 private:
  CastType type_;
};

// The parked floors of a dungeon, each a recording dungeon tagged 10 + its index.
ParkedFloors parked_floors(std::uint32_t key);

// A save record on a zeroed image with the given town byte.
WorldSaveRecord record_in_town(std::int8_t town);

}  // namespace tovel::world::testing
