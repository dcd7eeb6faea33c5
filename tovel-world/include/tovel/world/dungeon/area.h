#pragma once
// What a dungeon keeps of its current room while the party walks it: the room object and
// its pieces, the block, the meshes that collide and the counters of the opening and
// closing room. The build fills the rest of the record; the ambient systems are reached
// through `RoomSystems` so the room code runs without them.
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tovel/data/light.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/rng.h"
#include "tovel/world/area/posed.h"
#include "tovel/world/dungeon/models.h"
#include "tovel/world/dungeon/mod.h"
#include "tovel/world/dungeon/rooms.h"
#include "tovel/world/hit.h"

namespace tovel {
struct FogSet;
}

namespace tovel::dungeon {

// A host float as the console float bits the dungeon's arithmetic works on.
inline std::uint32_t float_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// One source of collision in the current room. Kind 0: node `sub` of piece `index`;
// kind 1: part `index` of the block; other kinds: an ambient system's meshes.
struct ActiveMesh {
  std::uint8_t kind = 0;
  std::uint64_t index = 0;
  std::uint64_t sub = 0;
  friend auto operator<=>(const ActiveMesh&, const ActiveMesh&) = default;
};

struct Block {
  std::vector<std::uint32_t> parts;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
};

// One object record of a fixed dungeon's entry, as the rooms read it.
struct GimmickRecord {
  std::int32_t floor = 0;
  std::int32_t room = 0;
  std::array<std::int32_t, 4> slots{20, 20, 20, 20};  // the neighbour on each side; 20 = none
  std::int32_t kind = 0;
  std::array<std::int32_t, 2> corner{};  // the room's corner cell (x, y)
};

// What drawing is handed of the room's lighting and fog.
struct LightValues {
  std::uint32_t fog_on = 0;
  std::uint32_t fog_near = 0, fog_far = 0;  // console float bits
  std::uint32_t value = 0;
  std::uint32_t fog_colour = 0;  // packed 24-bit
  ps2f::Vec4 ambient{};
  std::uint8_t byte = 0;
};

struct RoomLights {
  std::vector<light::Light> lights;
  std::vector<light::Light> second;
  LightValues values;
};

// The fog a room is drawn with, as console float bits; the dungeon keeps the fog row's
// copy and works on another.
struct FogWork {
  std::array<std::uint32_t, 3> colour{};
  std::uint32_t near = 0, far = 0, density = 0;
  std::array<std::uint32_t, 2> more{};
  friend bool operator==(const FogWork&, const FogWork&) = default;
};

// What the ambient systems are told of room changes, and the meshes they add.
class RoomSystems {
 public:
  struct Change {
    Rng* rng = nullptr;  // the area's generator's copy
    const AreaModels* models = nullptr;
    std::uint64_t floor = 0;  // the floor entered (the current one when leaving)
    std::uint64_t current_floor = 0;
    std::uint64_t room = 0;
    // Set only when a room is entered.
    const area::PosedObject* object = nullptr;
    const DungeonRoom* room_record = nullptr;
    RoomLights* lights = nullptr;
    std::set<ActiveMesh>* active = nullptr;
  };
  virtual void room_changed(std::uint8_t kind, std::uint8_t step, Change& change) = 0;
  // The meshes of an active entry of an ambient system's kind.
  virtual std::vector<hit::HitMesh> hit_meshes(const ActiveMesh& entry) const = 0;

 protected:
  ~RoomSystems() = default;
};

struct DungeonArea {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> special_room;  // (floor, room) last entered
  std::vector<hit::HitMesh> placed_meshes;  // what riv everi collides with
  // The set the dungeon's characters walk on and its map samples, over the placed meshes:
  // handed the list each time it is rebuilt (room entry, leave, reload, floor change, the
  // pieces' steps), it keeps the bodies registered in it.
  hit::HitSet hit_set;
  std::optional<Rng> rng;
  std::vector<DungeonFloor> floors;
  std::vector<area::PosedObject> pieces;
  std::set<ActiveMesh> active_meshes;
  std::optional<area::PosedObject> special_object;
  std::optional<Block> block;
  std::int32_t piece_counter = 0;
  std::uint32_t piece_points = 0;  // the current room's piece places
  std::uint32_t pieces_ended = 0;
  std::uint8_t pieces_animating = 0, pieces_started = 0, pieces_frozen = 0;
  bool keep_piece_matrices = false;  // the dungeon type's
  AreaModelsRef models;
  // The dungeon group's names: the point prefixes, the block-point prefixes, the piece
  // model of the dungeon type, and its volume number (1-4).
  PointPrefixes points;
  PointPrefixes block_points;
  std::string piece_model;
  std::int32_t table_volume = 1;
  std::uint8_t sqrt_sel = 0;  // the volume's square root
  std::uint64_t floor = 0;
  ps2f::Vec4 entry_point{};
  std::vector<GimmickRecord> gimmicks;
  std::array<std::array<std::int32_t, 4>, 32> used_doors{};
  std::uint32_t exit_value = 0;
  std::int32_t slot = 0;
  std::uint32_t field_type = 0;
  bool single_floor = false;  // dungeon types 8 and 9 build one floor
  std::array<std::int32_t, 2> previous_place{};  // the town state's room and floor as last seen
  std::array<float, 2> room_centre{};
  std::uint8_t battle_ready = 0;
  std::uint8_t map_refresh = 0;  // the on-screen map is asked to redraw its stairs rooms
  RoomSystems* systems = nullptr;
  RoomLights lights;
  RoomLights base_lights;  // as the build made them
  FogWork fog_row;         // the fog row's copy
  FogWork fog;             // the working copy
  std::uint32_t type_code = 0;
  std::int32_t bgm = -1;
  std::uint8_t moved = 0;
  std::optional<std::uint8_t> map_state;  // the on-screen map's state, once there is one
  // What the build chose: the dungeon type, the type row's bytes, the light set of the
  // type (a set of the group and a block number in it) and the fixed floors' count.
  std::uint8_t dungeon_type = 0;
  std::uint8_t type_a = 0, type_b = 0;
  const FogSet* light_set = nullptr;
  std::uint32_t light_block = 0;
  std::uint64_t fixed_floor_count = 0;

  // The first record of kind 16 or more at the room, whose kind is the stage rooms' key.
  const GimmickRecord* stage_record(std::uint64_t floor, std::uint64_t room) const;
  std::optional<std::int32_t> stage_kind(std::uint64_t floor, std::uint64_t room) const;
  // The room slot, or none outside the floors.
  const DungeonRoom* room_at(std::uint64_t floor, std::uint64_t room) const;
};

// The room entered: the previous room's object, pieces and block dropped, the systems
// told, the lights and fog of the room (a stage room's own), its object posed, its
// systems set up and the collision list rebuilt. A floor or room outside the floors
// leaves a current room with no object.
void enter_floor(DungeonArea& area, std::uint64_t floor, std::uint64_t room, bool first);
void clear_room(DungeonArea& area);
// Riv everi's room command: the room entered, the floor made current and the entry point
// found in the room.
void go_to_room(DungeonArea& area, std::uint64_t floor, std::uint64_t room, bool first);
// The current room's pieces made again after a battle.
void reload_room(DungeonArea& area, std::uint64_t floor, std::uint64_t room);

// The pieces standing at the room object's piece places (at most four), their clip played
// one frame on a first entry and to its end otherwise; empty without a room object. The
// count of places is kept in the area.
std::vector<area::PosedObject> room_pieces(DungeonArea& area, const DungeonRoom& room, bool first);
// The collision list made again from the room object, the pieces, the block and the
// systems' entries, in the active set's order, and handed to the hit set.
void rebuild_hits(DungeonArea& area);

}  // namespace tovel::dungeon
