#pragma once
// The battle scene as the world reads and writes it: the character slots, the three index
// lists that hold the slots in the scene, the follow records, and the party's chains with
// the member records they lead to.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovel/battle/chara.h"
#include "tovel/battle/party_ai.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

// The scene: its slots and the lists of listed slots (party, foes, others).
struct Scene {
  std::vector<Chara> slots;
  std::vector<Slot> party;
  std::vector<Slot> foes;
  std::vector<Slot> others;

  std::size_t slot_count() const { return slots.size(); }
  // The slot's character; a slot past the count is a broken invariant of the lists.
  Chara& at(Slot slot);
  const Chara& at(Slot slot) const;
  bool contains(Slot slot) const;
  // Takes the slot out of the list its side flags choose; whether it was listed.
  bool delist(Slot slot);
};

// One member's record in the party: the cell it stands on and whether it is busy.
struct FighterRecord {
  std::array<std::int32_t, 2> cell{};
  std::uint8_t busy = 0;
  std::uint32_t word = 0;
};

// An entry of the fighter list, kept by scene slot; tag 2 is a vacant entry.
struct Fighter {
  static constexpr std::uint8_t kVacant = 2;
  std::uint8_t tag = kVacant;
  FighterRecord record;
};

// A link of a party chain: while `linked` is set the chain goes on at `next`. A tag above
// 1 means the link keeps the member's record boxed here.
struct ChainLink {
  bool linked = false;
  Slot slot = 0;
  std::uint64_t next = 0;
  std::uint8_t tag = 0;
  FighterRecord boxed;
};

struct ChainHead {
  bool present = false;
  Slot slot = 0;
  std::uint64_t next = 0;
};

struct PartyChains {
  std::array<ChainHead, 3> heads{};
  std::vector<ChainLink> links;
};

// The slots of a group's chain: its head, then each linked member while the link is set
// and its index lies inside the table; empty when the head is absent.
std::vector<Slot> party_chain(const PartyChains& chains, std::size_t group);

// The member record of a chain slot: the live fighter entry, else the record boxed in
// the chain's link table; none when neither holds one.
const FighterRecord* member_record(const PartyChains& chains, const std::vector<Fighter>& fighters, Slot slot);

}  // namespace tovel::battle
