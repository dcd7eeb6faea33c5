#pragma once
// What an area load asks of the world's neighbours: the disc's volume, the tables it
// reads, the area builders of the area maps and the ambient systems, the characters'
// gate, casts and camera start, and world combat's set-up. The game hands in the one
// that calls the real subsystems; tests hand in fakes that build recording areas.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/savedata.h"
#include "tovel/data/volume.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/area.h"
#include "tovel/world/cast.h"
#include "tovel/world/combat.h"
#include "tovel/world/save_record.h"
#include "tovel/world/town.h"
#include "tovel/world/world_parts.h"

namespace tovel::chara {
// A town's Moggle gate: its dummy point, wave and circle models and their animations.
struct RaceGate;
}  // namespace tovel::chara
namespace tovel::town {
// What a town's cast set-up reads of the disc (town/cast.h).
class TownCastSources;
}  // namespace tovel::town

namespace tovel::world {

// The QRS file of a town's gate. Only a disc can tell whether the game loads this file
// or "chgate"; every use goes through this name.
inline constexpr std::string_view kGateFile = "tugate";
// The player's model when member 0 names none.
inline constexpr std::string_view kDefaultPlayerModel = "cwdhsw02";

template <class T>
using Built = std::expected<T, std::string>;

// One new-game character row as the world reads it.
struct CharacterName {
  std::optional<std::string_view> name;
  std::optional<std::string_view> model;
};

// A special-area record of the area table.
struct SpecialArea {
  std::int32_t flag = 0;
  std::int32_t override_level = 255;
  std::int32_t level_word = 0;
  std::int32_t special_value = 0;
};

// What the story-map builder is given. `carry` is the previous area's hand-over; the
// builder takes what it keeps of it.
struct StoryMapBuild {
  KeptArea carry;
  ArchiveRef assets;
  SaveData& save;
  Mt19937& rng;
  // The area record's keyword words and seed.
  std::array<std::int32_t, 4> head{};
  AreaMark area_mark;
  const std::array<std::uint8_t, 56>& story_block;
  const std::array<std::int32_t, WorldSaveRecord::kSystemValues>& system_values;
  std::int32_t code = 0;
  std::int32_t previous_kind = 0;
  std::int32_t previous_code = 0;
  std::int32_t town_index = 0;
  std::uint32_t field_type_value = 0;
  std::uint8_t volume = 0;
  std::int32_t story_value = 0;
};

// A field's saved placement and value, or the default state a fresh field starts in.
struct FieldSave {
  std::array<ps2f::Vec4, 4> state{};
  std::int32_t value = 0;
  static FieldSave fresh();
  friend bool operator==(const FieldSave&, const FieldSave&) = default;
};

struct TownBuild {
  // The town number 0 to 5: which descriptor the town is built from.
  std::int32_t town = 0;
  AreaMark area_mark;
  ArchiveRef assets;
  std::uint8_t volume = 0;
  // Save byte 0x6772 is set.
  bool special = false;
};

// Where the player enters a town: the town's own point, or for a town entered from
// outside the 32 bytes of entry data the session handed in.
struct TownEntry {
  ps2f::Vec4 position;
  std::uint32_t facing = 0;
};

struct Gimmicks {
  std::shared_ptr<const combat::GimmickRecord> record;
  std::uint16_t value = 0;
};

class WorldNeighbours {
 public:
  virtual ~WorldNeighbours() = default;

  // The disc's volume, identified once.
  virtual Built<Volume> volume() = 0;
  // The table store's new-game character rows and special areas.
  virtual std::vector<CharacterName> character_rows(Volume volume) = 0;
  virtual std::optional<SpecialArea> special_area(Volume volume, std::int32_t code, bool asked) = 0;

  // The area maps: the story-map builder answers a null area when the place is no
  // story map; the field and dungeon builders an area or their error.
  virtual Built<std::unique_ptr<Area>> story_map(StoryMapBuild& build) = 0;
  virtual Built<std::unique_ptr<Area>> field(const ArchiveRef& assets, std::uint8_t volume, const AreaRecord& record) = 0;
  virtual void restore_field(Area& field, std::span<const std::int32_t> system_values, const FieldSave& state) = 0;
  virtual Built<std::unique_ptr<Area>> dungeon(const ArchiveRef& assets, std::uint8_t volume, const AreaRecord& record,
                                               const TownState& place, const std::array<std::int32_t, 128>& rooms) = 0;
  // A parked floor taken up again: its pending word cleared.
  virtual void resume_floor(Area& dungeon) = 0;
  virtual void reenter_dungeon(Area& dungeon, std::int32_t room) = 0;
  virtual void refresh_dungeon_systems(Area& dungeon, Mt19937& rng) = 0;
  // `Systems::restore` of the area's ambient systems.
  virtual void restore_systems(Area& area, std::span<const std::int32_t> system_values) = 0;

  // The ambient systems' town and its encounter set-up.
  virtual Built<std::unique_ptr<Area>> town(const TownBuild& build) = 0;
  virtual TownEntry town_entry(Area& town, const std::array<std::uint8_t, 32>& entry_data) = 0;
  virtual Built<std::shared_ptr<const combat::TownEncounters>> town_encounters(std::uint8_t volume, std::int32_t town,
                                                                              Area& area, CombatState& combat) = 0;

  // The characters: the town gate (file kGateFile, at the town file's gate point; no town
  // file has none), the empty NPC cast, the town cast's sources, the flag race cast
  // around them, the members' start points and member 0's model name.
  virtual Built<std::shared_ptr<const chara::RaceGate>> race_gate(const ArchiveRef& assets, std::uint8_t volume,
                                                                  const QrsFile* town_file) = 0;
  virtual std::unique_ptr<Cast> npc_cast() = 0;
  // What the town's cast set-up reads of the volume's tables and the town's files; none
  // leaves the town without characters.
  virtual std::shared_ptr<town::TownCastSources> town_cast_sources(const ArchiveRef& assets, std::uint8_t volume,
                                                                   std::int32_t town) = 0;
  virtual std::unique_ptr<Cast> flag_race(std::shared_ptr<const chara::RaceGate> gate, std::unique_ptr<Cast> npcs) = 0;
  // The start camera's three points around an entry (facing as a 16-bit angle).
  virtual std::array<ps2f::Vec4, 3> start_camera(std::int32_t kind, const ps2f::Vec4& position,
                                                 std::uint32_t facing) {
    return chara::start_camera(kind, position,
                               chara::world_angle_to_radians(static_cast<std::int16_t>(facing & 0xFFFFu)));
  }
  virtual std::optional<std::string> member_model_name(const combat::CombatSetup* shared, const SaveData& save) = 0;

  // World combat's set-up.
  virtual Built<std::shared_ptr<const combat::CombatSetup>> load_area_combat() = 0;
  virtual Built<std::shared_ptr<const combat::ModelRecord>> load_special_model(const ArchiveRef& assets,
                                                                              std::string_view name) = 0;
  virtual std::vector<std::int32_t> area_foe_kinds(const combat::CombatSetup* shared, const EntryParams& params) = 0;
  virtual Gimmicks load_gimmicks(const ArchiveRef& assets, const combat::CombatSetup* shared,
                                 std::span<const std::int32_t> foe_kinds) = 0;
};

}  // namespace tovel::world
