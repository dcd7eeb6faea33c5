#pragma once
// The small routines the world, world combat and the ambient systems hand each other:
// lookup closures for the battle bridge and the frame, the position of a reference, the
// party notice, the tagged piece values and the Sern Ivel town's animated pieces.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/rng.h"
#include "tovel/world/combat.h"

namespace tovel::world {

class WorldState;

// The character's member record, or none.
struct MemberRecordOf {
  const WorldState* world = nullptr;
  std::optional<MemberRecord> operator()(battle::Slot slot) const;
};

// A copy of entry `index`, or none for a negative or too large index.
template <class Entry>
struct EntryAt {
  std::span<const Entry> entries;
  std::optional<Entry> operator()(std::int16_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return std::nullopt;
    return entries[static_cast<std::size_t>(index)];
  }
};

// An object an object source lists: its flag set, id and position.
struct ListedObject {
  std::uint32_t flags = 0;
  std::int32_t id = 0;
  ps2f::Vec4 position;
};
// The objects of a kind (the effect host's object list).
using ObjectSource = std::function<std::span<const ListedObject>(std::int32_t kind)>;

// The position of the first listed object with the id whose flags hold 16 (ids 29 and
// 158) or 8 (any other id).
struct ObjectPositionOf {
  ObjectSource source;
  std::optional<ps2f::Vec4> operator()(std::int32_t kind, std::int32_t id) const;
};

// Whether no party member stands on the cell.
struct WorldValueOf {
  const WorldState* world = nullptr;
  bool operator()(std::array<std::int32_t, 2> cell) const;
};

// One draw of the world's 64-bit generator.
struct NextRandom {
  std::uint64_t* state = nullptr;
  std::uint32_t operator()() const { return lcg64_next(*state); }
};

// A reference's position: kind 2 a registered character (-1 to -3 the party's places),
// kinds 3 and 4 a listed object, kinds 5 and 6 a foe of that id; none otherwise.
std::optional<ps2f::Vec4> reference_position(std::int32_t kind, std::int16_t id, const WorldState& world,
                                             const ObjectSource& objects);

// With three in the party: tells the other members' AI that the character (the player or
// a member) is in trouble; whether it posted.
bool notify_party(WorldState& world, std::int32_t id, std::int32_t value);

// A tagged value of the pieces' events: the tag, a first byte, a second byte and a
// 64-bit value.
struct PieceValue {
  std::uint8_t tag = 0;
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  std::uint64_t value = 0;
};
// Same tag, then by tag: 4 the first byte and value, 5 the value, 10 both bytes, 1 to 9
// otherwise the first byte; tag 0 is always equal.
bool same_piece_event(const PieceValue& a, const PieceValue& b);
// The payloads of two values whose tags are known to be equal.
bool same_piece_key(const PieceValue& a, const PieceValue& b);

// One of the Sern Ivel town's animated pieces.
struct SernIvelPiece {
  std::int32_t countdown = 0;
  std::int32_t frame_countdown = 0;
  std::int16_t frame = 0;
  ps2f::Vec4 position;
};

struct SernIvelPieces {
  static constexpr std::size_t kPieces = 19;
  std::array<SernIvelPiece, kPieces> pieces{};
  // The frames of the pieces' animation.
  std::uint16_t frame_count = 0;
  bool warned = false;
};

// A piece's frame for the frame's drawing: draw kind 8 on layer 29.
struct PieceDraw {
  static constexpr std::uint8_t kKind = 8;
  static constexpr std::uint8_t kLayer = 29;
  std::int16_t frame = 0;
  std::uint32_t piece = 0;
  ps2f::Vec4 position;
  friend bool operator==(const PieceDraw&, const PieceDraw&) = default;
};

// One event of the pieces' system: on kind 0 while the town animates, each piece shows
// its next frame or, once its countdown has run out, a random one from the town's
// generator. A system without frames draws nothing.
void sern_ivel_pieces(SernIvelPieces& system, Rng& rng, std::int32_t event_kind, bool animating,
                      std::vector<PieceDraw>& draws);

}  // namespace tovel::world
