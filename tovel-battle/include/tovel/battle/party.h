#pragma once
// The fighting party's record and small operations many battle callers share: the walk
// of an entry chain, the name of a slot's character and the expansion of a chat line.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/entry.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/field/generate.h"
#include "tovel/data/savedata.h"

namespace tovel::battle {

// The fighting party: the scene slots of its members, the character ids of its three
// positions and how many members fight (riv everi keeps the count).
struct Party {
  // The id of an empty position.
  static constexpr std::uint32_t kNoId = 0xFFFFFFFFu;
  std::array<std::optional<Slot>, 3> members;
  std::array<std::uint32_t, 3> ids{};
  std::uint32_t count = 0;
  bool operator==(const Party&) const = default;

  // No member present and every position's id empty.
  static constexpr Party none() { return {{}, {kNoId, kNoId, kNoId}, 0}; }

  // The whole party is down when as many present members as it counts are neither
  // active (state 0) nor reviving (state 5). A member past the scene stops the program.
  bool all_down(const Scene& scene) const;
  // The first position (0 to 2) whose id is the character's, else -1.
  std::int32_t position_of(std::uint16_t char_id) const;
};

// Five character ids resolved to their scene slots (a negative or unplaced id to none),
// with a copy of the fighting party.
struct PartySlots {
  std::array<std::optional<Slot>, 5> slots{};
  Party party = Party::none();
  std::array<std::int32_t, 5> ids{};

  // The slot of the first of the five ids equal to `id`; none for a negative id, an id
  // none of them is, or a first match without a slot.
  std::optional<Slot> slot_of(std::int32_t id) const;
};

// The ground of a field as the encounter entry code asks about it.
class EntryGround {
 public:
  static constexpr std::uint32_t kSide = 40;
  explicit EntryGround(const Field& field) : field_(field) {}
  // Byte r * 40 + c of the field's 40 x 40 attribute map; an index past it stops the
  // program.
  std::uint8_t cell_attr(std::uint32_t row, std::uint32_t column) const;
  // The field map's ground height there; none where the ground was missed.
  std::optional<std::uint32_t> height_at(std::uint32_t x, std::uint32_t y) const;

 private:
  const Field& field_;
};

// The chain's slots from head to tail; a broken link stops the walk after as many slots
// as there are nodes.
std::vector<Slot> party_chain(const EntryChains& chains, std::size_t chain);

// The character's name as Shift-JIS bytes: the player's from the save image, a party
// character's from the tables, empty for anything else.
Bytes chara_name(const Tables& tables, const SaveData& save, const Scene& scene, Slot slot);

// A chat line with "#0", "#1" (else the first name), "#a" and "#b" (else the filler)
// filled in; any other "#" ends the line, and so does reaching 79 bytes.
Bytes chat_expand(ByteView line, ByteView text0, std::optional<ByteView> text1, std::optional<ByteView> text_a,
                  std::optional<ByteView> text_b, ByteView filler);

}  // namespace tovel::battle
