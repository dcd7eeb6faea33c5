#pragma once
// The world's neighbours as the game gives them: the volume, the character rows and the
// special areas come from the table store, the start camera from the characters; every
// other operation is a slot its subsystem fills when it exists. Until then a slot
// answers what a player can read: the builders say which part "is not built yet", the
// casts are empty and the rest do nothing, so an area that needs a missing part fails
// with that text and the session falls back.
#include <functional>
#include <optional>

#include "tovel/world/neighbours.h"

namespace tovel {
struct AreaTable;
}

namespace tovel::world {

// The special-area record of a code as the table keeps it; none when it has none.
std::optional<SpecialArea> special_area_of(const AreaTable& table, std::int32_t code, bool asked);

class GameNeighbours final : public WorldNeighbours {
 public:
  template <class F>
  using Slot = std::function<F>;

  struct Slots {
    Slot<Built<std::unique_ptr<Area>>(StoryMapBuild&)> story_map;
    Slot<Built<std::unique_ptr<Area>>(const ArchiveRef&, std::uint8_t, const AreaRecord&)> field;
    Slot<void(Area&, std::span<const std::int32_t>, const FieldSave&)> restore_field;
    Slot<Built<std::unique_ptr<Area>>(const ArchiveRef&, std::uint8_t, const AreaRecord&, const TownState&,
                                      const std::array<std::int32_t, 128>&)>
        dungeon;
    Slot<void(Area&)> resume_floor;
    Slot<void(Area&, std::int32_t)> reenter_dungeon;
    Slot<void(Area&, Mt19937&)> refresh_dungeon_systems;
    Slot<void(Area&, std::span<const std::int32_t>)> restore_systems;
    Slot<Built<std::unique_ptr<Area>>(const TownBuild&)> town;
    Slot<TownEntry(Area&, const std::array<std::uint8_t, 32>&)> town_entry;
    Slot<Built<std::shared_ptr<const combat::TownEncounters>>(std::uint8_t, std::int32_t, Area&, CombatState&)>
        town_encounters;
    Slot<Built<std::shared_ptr<const chara::RaceGate>>(const ArchiveRef&, std::uint8_t, const QrsFile*)> race_gate;
    Slot<std::unique_ptr<Cast>()> npc_cast;
    Slot<std::shared_ptr<town::TownCastSources>(const ArchiveRef&, std::uint8_t, std::int32_t)> town_cast_sources;
    Slot<std::unique_ptr<Cast>(std::shared_ptr<const chara::RaceGate>, std::unique_ptr<Cast>)> flag_race;
    Slot<std::optional<std::string>(const combat::CombatSetup*, const SaveData&)> member_model_name;
    Slot<Built<std::shared_ptr<const combat::CombatSetup>>()> load_area_combat;
    Slot<Built<std::shared_ptr<const combat::ModelRecord>>(const ArchiveRef&, std::string_view)> load_special_model;
    Slot<std::vector<std::int32_t>(const combat::CombatSetup*, const EntryParams&)> area_foe_kinds;
    Slot<Gimmicks(const ArchiveRef&, const combat::CombatSetup*, std::span<const std::int32_t>)> load_gimmicks;
  };

  // `volume` is the disc's, identified by the caller (its error text when it could not be).
  explicit GameNeighbours(Built<Volume> volume) : volume_(std::move(volume)) {}

  // The owners fill these; an empty slot gives the answer described above.
  Slots slots;

  Built<Volume> volume() override { return volume_; }
  std::vector<CharacterName> character_rows(Volume volume) override;
  std::optional<SpecialArea> special_area(Volume volume, std::int32_t code, bool asked) override;

  Built<std::unique_ptr<Area>> story_map(StoryMapBuild& build) override;
  Built<std::unique_ptr<Area>> field(const ArchiveRef& assets, std::uint8_t volume, const AreaRecord& record) override;
  void restore_field(Area& field, std::span<const std::int32_t> system_values, const FieldSave& state) override;
  Built<std::unique_ptr<Area>> dungeon(const ArchiveRef& assets, std::uint8_t volume, const AreaRecord& record,
                                       const TownState& place, const std::array<std::int32_t, 128>& rooms) override;
  void resume_floor(Area& dungeon) override;
  void reenter_dungeon(Area& dungeon, std::int32_t room) override;
  void refresh_dungeon_systems(Area& dungeon, Mt19937& rng) override;
  void restore_systems(Area& area, std::span<const std::int32_t> system_values) override;
  Built<std::unique_ptr<Area>> town(const TownBuild& build) override;
  TownEntry town_entry(Area& town, const std::array<std::uint8_t, 32>& entry_data) override;
  Built<std::shared_ptr<const combat::TownEncounters>> town_encounters(std::uint8_t volume, std::int32_t town,
                                                                      Area& area, CombatState& combat) override;
  // RaceGate::build unless the slot is filled.
  Built<std::shared_ptr<const chara::RaceGate>> race_gate(const ArchiveRef& assets, std::uint8_t volume,
                                                          const QrsFile* town_file) override;
  std::unique_ptr<Cast> npc_cast() override;
  // The volume's tables, the assets and the town's file (town/sources.h) unless the slot
  // is filled.
  std::shared_ptr<town::TownCastSources> town_cast_sources(const ArchiveRef& assets, std::uint8_t volume,
                                                           std::int32_t town) override;
  std::unique_ptr<Cast> flag_race(std::shared_ptr<const chara::RaceGate> gate, std::unique_ptr<Cast> npcs) override;
  std::optional<std::string> member_model_name(const combat::CombatSetup* shared, const SaveData& save) override;
  Built<std::shared_ptr<const combat::CombatSetup>> load_area_combat() override;
  Built<std::shared_ptr<const combat::ModelRecord>> load_special_model(const ArchiveRef& assets,
                                                                      std::string_view name) override;
  std::vector<std::int32_t> area_foe_kinds(const combat::CombatSetup* shared, const EntryParams& params) override;
  Gimmicks load_gimmicks(const ArchiveRef& assets, const combat::CombatSetup* shared,
                         std::span<const std::int32_t> foe_kinds) override;

 private:
  Built<Volume> volume_;
};

}  // namespace tovel::world
