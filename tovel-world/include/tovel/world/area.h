#pragma once
// The current town, field, story map or dungeon as the world sees it: one interface of
// 31 operations in a fixed slot order, each with a default an area keeps unless it has
// something of its own to say. Where the world and an area's own code need different
// things of a slot, the slot takes one context record holding both.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tovel/battle/camera.h"
#include "tovel/battle/enemy_motion.h"
#include "tovel/battle/entry.h"
#include "tovel/battle/scene.h"
#include "tovel/data/archive.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/rng.h"
#include "tovel/data/savedata.h"
#include "tovel/data/volume.h"
#include "tovel/world/chara/light_set.h"
#include "tovel/world/fx.h"
#include "tovel/world/map/dots.h"
#include "tovel/world/records.h"
#include "tovel/world/save_record.h"
#include "tovel/world/town.h"

// The scene files areas hand out are the desktop's QRS files.
namespace tovel::desktop {
class QrsFile;
}
namespace tovel::world {
using desktop::QrsFile;
}

namespace tovel::desktop {
class Layers;
struct KanjiFont;
}
namespace tovel::map {
struct HostMark;
struct MapMember;
}
namespace tovel::hit {
class HitSet;
}

namespace tovel::battle {
// What a battle in this area is set up from, made by the area for the battle code.
struct BattleSetup;
}  // namespace tovel::battle

namespace tovel::world {

// A dungeon's floor state and the leave records it keeps while the party is elsewhere.
struct FloorState;
struct LeaveRecords;

enum class AreaType : std::uint8_t { Town, Field, StoryMap, Dungeon };

enum class AreaSlot : std::uint8_t {
  TypeId, Base, BaseEdit, EntryPlace, NoteEntryXy, PlaceCode, Save, Update, SceneFile,
  OwnPosition, RequestValue, CombatRequest, TownRequest, EnterRoom, ShowMap, RoomGimmick,
  RoomEvent, RoomReset, CombatPoint, CombatGrid, RoomBounds, EncounterLayout, IsDungeon,
  RestoreFloor, BossNotice, BossArena, BossPoint, Park, LoadMap, DrawMap, HostRecord, Count
};

struct NamedPoint {
  std::string name;
  ps2f::Vec4 value;
};

// The part every area state begins with.
struct AreaCommon {
  // The name of the area's map (a field's scene file); empty where the area gives none.
  std::string name;
  // The point the entry was made at (x, y as console floats).
  std::uint32_t focus_x = 0, focus_y = 0;
  // Bit 0: the area has bounds of its own.
  std::uint32_t flags = 0;
  Bounds bounds;
  std::uint8_t volume = 0;
  // Named points that replace a marker's value when a marker of that name is asked.
  std::vector<NamedPoint> named_points;
  // With `mark_flag` 1 the area's own mark goes into the save record.
  std::int32_t mark_flag = 0;
  AreaMark mark;
  // The area's lights (the first directional one is the sun, whose direction casts the
  // shadows) and its ambient record: the light set its bodies are lit with.
  std::vector<light::Light> lights;
  chara::AmbientPart ambient;
  FogBlock fog;
  // Where the area entry step's entry objects put the party: a tag (1 when set) and two
  // values.
  std::array<std::int32_t, 3> entry_point{};
  // The area's own generator, where it has one: its ambient systems draw from it.
  std::optional<Rng> rng;
};

// Slot 3: where the party enters, for the place and the entry's camera mode and kind
// (kind 2: coming out of the dungeon).
struct EntryContext {
  const TownState& place;
  std::int32_t camera_mode = 0;
  std::int32_t entry_kind = 0;
};

// The party as an area's frame sees it: the battle state's chains and fighter records,
// and the world's lookup of a cell the party stands on.
struct AreaParty {
  const battle::EntryChains* chains = nullptr;
  const std::vector<battle::EnemyState>* fighters = nullptr;
  // Whether no member of the party's first two chains stands on the cell.
  std::function<bool(std::array<std::int32_t, 2>)> value_of;
};

// Slot 7: one frame of the area. The world fills the inputs; the area appends its
// events (tags 0 to 3), effect requests, notes and host requests.
struct AreaFrame {
  const battle::Camera& camera;
  SaveData& save;
  ps2f::Vec4 view_position;
  // The world's battle generator: an area's draws and a load's come from one sequence.
  Rand& random;
  // Set on frames on which the world advances (`skip_entry_step` clear); otherwise the
  // area only draws.
  bool step = false;
  // Bit 0 of the running event's flag word.
  std::uint32_t event_flags = 0;
  std::array<std::int32_t, 2> system_values{};

  std::vector<WorldEvent> events;
  std::vector<EffectRequest> effect_requests;
  std::vector<EffectNote> effect_notes;
  // Kind 3: a positioned sound effect.
  std::vector<HostRequest> requests;
  std::uint8_t arrived = 0;

  // The world's part of the frame: the frame's draw collector, the screen matrix, the
  // party, the town value, the option bit, the one-shot byte and whether the party stands
  // idle (no member of its first two chains busy).
  desktop::Layers* layers = nullptr;
  ps2f::Mat4 screen;
  AreaParty party;
  std::int32_t town_value = 0;
  std::uint8_t option_bit = 0;
  std::uint8_t once = 0;
  bool party_idle = true;
};

// Slot 10: the area's music and request query of the host.
struct RequestQuery {
  std::uint32_t area_word = 0;
  bool changed = false;
  std::int32_t mode = 2;
  std::int32_t place = 0;
};

// (floor or row, room or column) -> whether no character of the party stands there.
class RoomCheck {
 public:
  virtual bool free(std::int32_t row, std::int32_t column) const = 0;

 protected:
  ~RoomCheck() = default;
};

// The room check of the world's room operations: a room (row, column) is free when no
// member of the party's first two chains stands on that cell.
class PartyRoomCheck final : public RoomCheck {
 public:
  PartyRoomCheck(const battle::EntryChains& chains, const std::vector<battle::EnemyState>& fighters)
      : chains_(chains), fighters_(fighters) {}
  bool free(std::int32_t row, std::int32_t column) const override;

 private:
  const battle::EntryChains& chains_;
  const std::vector<battle::EnemyState>& fighters_;
};

// Slots 11, 13 and 14: the room operations of a dungeon and the field's exit.
struct RoomContext {
  const TownState& place;
  const RoomCheck& room_free;
  SaveData& save;
  // The parked floors' key: the room at which a re-entry returns to the first floor.
  std::uint32_t& parked_key;
  // The world's battle generator, the one a load's floor refresh draws from.
  Rand& random;
  ps2f::Vec4 player;
};

// A room's rectangle on the floor.
struct RoomRect {
  std::int32_t x = 0, y = 0, size = 0;
  friend bool operator==(const RoomRect&, const RoomRect&) = default;
};

// Slot 21: the entry's value and the caller's value the set-up carries; for a dungeon
// also the kind and room of the party's place and the encounter's type, level and class
// (class 131 is flagged to the battle).
struct LayoutContext {
  std::int32_t entry_value = 0;
  std::int32_t value = 0;
  std::uint32_t entry_kind = 0;
  std::int32_t entry_room = 0;
  std::uint32_t encounter_type = 0;
  std::int32_t encounter_level = 0;
  std::uint32_t encounter_class = 0;
};

// The area's battle set-up and its second part; none (-1) for both by default.
struct EncounterLayout {
  std::shared_ptr<const battle::BattleSetup> setup;
  std::int32_t second = -1;
};

// A notice of the boss fight for the area: its tag and byte, and the whole 16 bytes it
// came as (the tag first, the byte second).
struct BossNotice {
  std::int32_t kind = 13;
  std::int32_t value = 0;
  std::array<std::uint8_t, 16> payload{};
};

// The sky colours a boss fight takes from the area; mode 2 means none.
struct BossArena {
  static constexpr std::uint8_t kNone = 2;
  ps2f::Vec4 colour_a;
  ps2f::Vec4 colour_b;
  std::uint8_t mode = kNone;
  bool present() const { return mode != kNone; }
};

class Area;

// Dungeon floors kept while the party is elsewhere in the same dungeon.
struct ParkedFloors {
  std::array<std::unique_ptr<Area>, 3> floors;
  std::uint32_t key = 0;
};

// What a finished area hands to the next load: nothing, the parked floors, or itself as
// the kept story map.
using KeptArea = std::variant<std::monostate, ParkedFloors, std::unique_ptr<Area>>;

// Slot 28: what the on-screen area map is built from.
struct MapLoad {
  ArchiveRef archive;
  Volume volume;
};

// Slot 29: one frame of the area map, drawn into the frame's draw collector.
struct MapFrame {
  Volume volume;
  std::uint8_t mode = 0;
  desktop::Layers* layers = nullptr;
  // What a dungeon's map reads of the host and the frame: the hide value, the quiet flag
  // (no picture-changed report), the map value, and the player's point and facing.
  std::uint32_t hide = 0;
  std::uint8_t quiet = 0;
  std::uint32_t map_value = 0;
  ps2f::Vec4 player{};
  std::uint32_t facing = 0;
  // What a field's map reads besides: the host's state number (negative read as 0), the
  // target flag, the host's marks (their fade counters move as they are drawn), and the
  // font of its captions (none leaves them out).
  std::int32_t state = 0;
  std::uint8_t target = 0;
  std::span<map::HostMark> marks;
  const desktop::KanjiFont* font = nullptr;
  // The floor's points and objects the dungeon map dots in the rooms already seen.
  std::span<const map::MapDot> points, objects;
  // The three party members a town's large map shows (none: the frame carries none).
  std::span<const map::MapMember> members;
};

// Slot 30: the event entries of a fixed place.
struct PlacedEntity {
  std::uint64_t value = 0;
  std::int32_t extra = 0;
};
struct PlacedPoint {
  std::uint32_t name = 0;
  std::int32_t value = 0;
  std::uint32_t facing = 0, x = 0, y = 0;
};
struct PlacedItem {
  std::uint64_t item = 0;
  std::uint32_t x = 0, y = 0;
  std::int32_t word = 0;
};
struct Placements {
  std::vector<PlacedEntity> entities;
  std::vector<PlacedPoint> points;
  std::vector<PlacedItem> items;
};

class Area {
 public:
  virtual ~Area() = default;

  // Slots every area answers itself.
  virtual AreaType type_id() const = 0;
  virtual const AreaCommon& base() const = 0;
  virtual AreaCommon& base_edit() = 0;
  virtual EntryPlace entry_place(const EntryContext& entry) = 0;
  virtual void note_entry_xy(std::uint32_t x, std::uint32_t y) = 0;
  // A 24-bit code of the place (a dungeon's clear colour, a story map's number).
  virtual std::optional<std::uint32_t> place_code() const = 0;
  virtual void save(WorldSaveRecord& record) = 0;
  virtual void update(AreaFrame& frame) = 0;
  // The QRS file holding the area's markers.
  virtual std::shared_ptr<const QrsFile> scene_file() const = 0;

  // Slots with defaults.
  virtual std::optional<ps2f::Vec4> own_position() const { return std::nullopt; }
  virtual std::int32_t request_value(const RequestQuery& query) { (void)query; return -1; }
  virtual std::optional<TownRecord> combat_request(RoomContext& context) { (void)context; return std::nullopt; }
  virtual std::optional<TownRecord> town_request(bool flag, const TownState& place, std::int32_t value) {
    (void)flag; (void)place; (void)value;
    return std::nullopt;
  }
  virtual bool enter_room(std::int32_t row, std::int32_t column, RoomContext& context) {
    (void)row; (void)column; (void)context;
    return false;
  }
  virtual bool show_map(std::int32_t kind, RoomContext& context) { (void)kind; (void)context; return true; }
  virtual void room_gimmick(std::int32_t row, std::int32_t column) { (void)row; (void)column; }
  virtual void room_event(std::int32_t row, std::int32_t column) { (void)row; (void)column; }
  virtual void room_reset() {}
  virtual std::optional<ps2f::Vec4> combat_point() const { return std::nullopt; }
  // A byte grid for world combat, rows of 256 bytes, written over `grid` (the caller's one
  // buffer, so asking each frame allocates nothing); empty by default.
  virtual void combat_grid(std::vector<std::uint8_t>& grid) const { grid.clear(); }
  virtual std::optional<RoomRect> room_bounds(std::int32_t room) const { (void)room; return std::nullopt; }
  virtual EncounterLayout encounter_layout(const LayoutContext& context) { (void)context; return {}; }
  virtual bool is_dungeon() const { return false; }
  // Takes a dungeon's floor state back; any other area drops both.
  virtual void restore_floor(std::shared_ptr<FloorState> floor, std::shared_ptr<LeaveRecords> leaves) {
    (void)floor; (void)leaves;
  }
  virtual void boss_notice(const BossNotice& notice) { (void)notice; }
  virtual BossArena boss_arena() const { return {}; }
  virtual std::optional<ps2f::Vec4> boss_point() const { return std::nullopt; }
  // Consumes the area (`self` is this area) and the parked floors; by default both are
  // dropped and nothing is kept. Nothing of this area may be touched after the call.
  virtual KeptArea park(std::unique_ptr<Area> self, ParkedFloors floors) {
    (void)self; (void)floors;
    return {};
  }
  virtual std::expected<void, std::string> load_map(const MapLoad& load) { (void)load; return {}; }
  // 0, or a dungeon's flag that its map picture changed.
  virtual std::uint32_t draw_map(MapFrame& frame) { (void)frame; return 0; }
  virtual std::optional<Placements> host_record(std::int32_t kind) { (void)kind; return std::nullopt; }

  // Beside the slots: the collision set the area's characters walk on, kept in step with
  // the meshes the area's own collision queries use; none by default (a story map has no
  // collision).
  virtual hit::HitSet* hit_set() { return nullptr; }
};

}  // namespace tovel::world
