#pragma once
// How foes, magic circles and field objects enter an area: every placement draws its
// open kind, chooses its group size, is checked against the save image and gives each
// member a slot, a body, a state and a place in the chains. The builders turn an area's
// own records (put words, markers, field rows, dungeon rooms) into placements; the save
// accessors name the save image's words the spawning reads and writes.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/entry.h"
#include "tovel/data/rng.h"

namespace tovel {
class SaveData;
}  // namespace tovel

namespace tovel::battle {

class EntryObject;

namespace entry {

struct SpawnResult {
  bool spawned = false;
  std::optional<Slot> last;
  bool operator==(const SpawnResult&) const = default;
};

// Fills an open kind, chooses the group size and spawns the group.
SpawnResult pick_foe_kind(EntryChains& chains, EntryCx& cx, EntryObject& hooks, EntryPlacement placement);
// Spawns `count` members: one at the placement, several on a circle around it.
SpawnResult step_member(EntryChains& chains, EntryCx& cx, EntryObject& hooks, EntryPlacement placement,
                        std::int32_t count);
// Whether the save image or the kind skips the spawn; may change the placement (and
// spawns a magic circle in its stead).
bool precheck(EntryChains& chains, EntryCx& cx, EntryObject& hooks, EntryPlacement& placement);
Slot spawn_foe(EntryChains& chains, EntryCx& cx, EntryObject& hooks, const EntryPlacement& placement);
Slot spawn_object(EntryChains& chains, EntryCx& cx, EntryObject& hooks, const EntryPlacement& placement);
// A magic circle floating 250.0 above the ground, with an empty ring.
Slot spawn_circle(EntryChains& chains, EntryCx& cx, const EntryPlacement& placement);
// One frame of the circle's machine and ring; true once it has closed. A slot whose entry
// is no magic circle is a broken invariant.
bool step_circle(EntryChains& chains, EntryCx& cx, EntryObject& hooks, Slot slot);
// What an opened circle brings, facing the player at `bearing`.
void spawn_circle_group(EntryChains& chains, EntryCx& cx, EntryObject& hooks, const EntryPlacement& origin,
                        std::uint32_t bearing);

// An object's inline body from its kind's gimmick row, at the placement.
Chara object_body(EntryCx& cx, const EntryPlacement& placement);

}  // namespace entry

// The save image's words of the spawning and the defeats.
namespace entry_save {
inline constexpr std::size_t kDefeats = 26807;
inline constexpr std::uint8_t kDefeatCap = 99;
inline constexpr std::size_t kDefeatValues = 27120;
inline constexpr std::size_t kTakenObjects = 26076;
inline constexpr std::size_t kTakenCount = 100;
inline constexpr std::size_t kAreaFlags = 16588;
inline constexpr std::int32_t kAreas = 160;
inline constexpr std::int32_t kAreaBits = 192;
// The party call byte: 8, 9 and 10 start the combat mode tracker on variants 1 to 3.
inline constexpr std::size_t kPartyCall = 26483;

// Defeats of a foe kind, held at 99; a kind past the foe rows stops.
std::uint8_t defeats(const SaveData& save, const Tables& tables, std::int32_t kind);
void count_defeat(SaveData& save, const Tables& tables, std::int32_t kind);
std::array<std::uint16_t, 4> defeat_values(const SaveData& save, const Tables& tables, std::int32_t kind);
void set_defeat_values(SaveData& save, const Tables& tables, std::int32_t kind,
                       const std::array<std::uint16_t, 4>& values);
// Whether a one-time object's word is among the taken ones.
bool taken(const SaveData& save, std::uint32_t word);

// The magic circles opened: all of them, and those of fields and of dungeons. Each counts
// up to 10000 and stays there.
inline constexpr std::size_t kCircles = 26724;
inline constexpr std::size_t kFieldCircles = 26726;
inline constexpr std::size_t kDungeonCircles = 26728;
inline constexpr std::int16_t kCircleCap = 10000;
void count_up(SaveData& save, std::size_t offset);
// The counter an area's last circle raises: a field's, a dungeon's (the dungeon of type
// code 4 and id 0 counts as a field), none in a town.
std::optional<std::size_t> area_circle_counter(std::int32_t area_kind, std::int32_t type_code, std::int32_t id);
}  // namespace entry_save

// Bit `bit` of area `area`'s flag block; false outside areas 1 to 160 and bits 0 to 191.
bool area_flag(const SaveData& save, std::int32_t area, std::int32_t bit);
// Clears the object's bit once it has been taken: only an object placement with its own
// save bit and group-mode word 0, in areas 1 to 160.
void clear_area_flag(SaveData& save, std::int32_t area, const EntryPlacement& placement);

// A 28-byte marker of the area: a point, its id and heading; relative to the area's
// origin when both flags are above 9998.
struct Marker {
  static constexpr std::size_t kBytes = 28;
  static constexpr std::size_t kLooked = 16;
  ps2f::Vec4 position{0, 0, 0, ps2f::kOne};
  std::int32_t id = 0;
  std::uint32_t heading = 0;
  std::int16_t relative_x = 0, relative_y = 0;
  bool operator==(const Marker&) const = default;
};
// Markers from their bytes; a short tail is left out.
std::vector<Marker> markers_from_bytes(std::span<const std::uint8_t> bytes);
// A marker's place: its position and its heading in radians.
struct MarkerPlace {
  ps2f::Vec4 position{0, 0, 0, ps2f::kOne};
  std::uint32_t heading = 0;
  bool operator==(const MarkerPlace&) const = default;
};
// The first of the first 16 markers with the id, a relative one counted from the origin.
std::optional<MarkerPlace> marker_by_id(std::span<const Marker> markers, std::int32_t id, const ps2f::Vec4& origin);

struct PutPlacement {
  EntryPlacement placement;
  std::int32_t count = 1;
};
// A put word of kind code 5 or 6 as a placement and its count; none for the other codes.
std::optional<PutPlacement> put_placement(std::uint64_t word, std::span<const Marker> markers,
                                          const ps2f::Vec4& origin, const EntryCx& cx);
// A circle word (low 16 bits 0 or 1) as a circle's placement.
std::optional<EntryPlacement> circle_placement(std::uint64_t word, std::span<const Marker> markers,
                                               const ps2f::Vec4& origin, const EntryCx& cx);
// Every put word's placement, spawned count times one by one.
void place_puts(EntryChains& chains, EntryCx& cx, EntryObject& hooks, std::span<const std::uint64_t> words,
                std::span<const Marker> markers, const ps2f::Vec4& origin);

// A random field's layout: rows of candidate points around an origin.
struct FieldRow {
  ps2f::Vec4 origin{0, 0, 0, ps2f::kOne};
  std::vector<ps2f::Vec4> points;
  std::vector<ps2f::Vec4> second_points;
  std::uint8_t flag = 0;
};
struct FieldLayout {
  std::int32_t special = 0;
  std::vector<ps2f::Vec4> special_points;
  std::int32_t field_type = 0;
  std::int32_t type_code = 0;
  std::array<ps2f::Vec4, 2> area_points{};
  std::vector<FieldRow> first_rows, second_rows;
};
void place_field_objects(EntryChains& chains, EntryCx& cx, EntryObject& hooks, const FieldLayout& layout, Rng& rng);
void place_field_treasure(EntryChains& chains, EntryCx& cx, EntryObject& hooks, const FieldLayout& layout, Rng& rng);

// The area's answers for the random encounters: whether a 1200-unit cell may hold one,
// and the ground's height at a point.
struct FieldGround {
  std::function<bool(std::int32_t, std::int32_t)> accepts;
  std::function<std::uint32_t(const ps2f::Vec4&)> height;
};
// Tries per block before a block whose cells the area rejects is given up.
inline constexpr std::int32_t kEncounterTries = 4096;
void place_field_encounters(EntryChains& chains, EntryCx& cx, EntryObject& hooks, const FieldGround& ground, Rng& rng,
                            std::int32_t mode, std::int32_t sub_kind, const ps2f::Vec4& origin);

// A dungeon floor: its 36-byte room cells and its circle records.
struct RoomCell {
  static constexpr std::size_t kBytes = 36;
  ps2f::Vec4 position{0, 0, 0, ps2f::kOne};
  std::int8_t room_x = 0, room_y = 0;
  std::uint8_t kind = 0;
};
std::vector<RoomCell> rooms_from_bytes(std::span<const std::uint8_t> bytes);
struct DungeonCircle {
  std::int32_t x = 0, y = 0;
  std::int32_t word = 0;
  std::int32_t room_x = 0, room_y = 0;
};
// A room's fixed item: where it stands, its room and the value it carries.
struct RoomItem {
  ps2f::Vec4 position{0, 0, 0, ps2f::kOne};
  std::int32_t room_x = 0, room_y = 0;
  std::uint32_t value = 0;
};
struct DungeonLayout {
  static constexpr std::size_t kLooked = 750;
  // The kind a room is given once something stands in it.
  static constexpr std::uint8_t kTakenRoom = 255;
  std::vector<RoomCell> rooms;
  std::uint8_t circle_flag = 0;
  std::optional<std::vector<DungeonCircle>> circles;
  std::int32_t counter = 0;
  std::int32_t type_word = 0;
  // The fixed items, the two types a room's draw gives (below 10, then below 30), the
  // flags choosing a marked room's type (bit 0: 44, bit 1: 20, else the floor type's),
  // the types by floor type and the headings by room number.
  std::vector<RoomItem> items;
  std::array<std::int32_t, 2> drawn_types{-1, -1};
  std::uint8_t marked_flags = 0;
  std::vector<std::int32_t> kind_types;
  std::vector<std::uint32_t> angles;
};
void place_dungeon_entries(EntryChains& chains, EntryCx& cx, EntryObject& hooks, DungeonLayout& layout,
                           std::uint32_t value);
// A dungeon's typed entry at a point: an object of the type with no group of its own,
// the dungeon's group-mode word 2, standing at the point's own height.
EntryPlacement dungeon_entry(const ps2f::Vec4& at, std::int32_t type, const std::array<std::int32_t, 4>& key);
// The value of the last room not yet taken, else of the last item, else 0.
std::uint32_t room_value(const DungeonLayout& layout);
// A draw below n from the dungeon's generator.
using DrawBelow = std::function<std::uint32_t(std::uint32_t)>;
// Rooms marked 0 (now taken) and the fixed items: each draws below 100 for its type.
void room_cells(EntryChains& chains, EntryCx& cx, EntryObject& hooks, DungeonLayout& layout,
                const DrawBelow& draw_below);
// Rooms marked 2 (now taken): a type by the flags or the floor type, facing the room's
// angle.
void room_marked_cells(EntryChains& chains, EntryCx& cx, EntryObject& hooks, DungeonLayout& layout);

// Characters an area brings along already made: a body, its foe state and its entry,
// in three groups for the party, foe and other lists.
struct PreparedChara {
  Chara body;
  EnemyState state;
  Entry entry;
};
using PreparedGroups = std::array<std::vector<PreparedChara>, 3>;
namespace entry {
// Appends every prepared character to its group's list; the new slots in order.
std::vector<Slot> add_prepared(EntryChains& chains, EntryCx& cx, const PreparedGroups& groups);
}  // namespace entry

}  // namespace tovel::battle
