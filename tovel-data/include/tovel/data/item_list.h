#pragma once
// The item lists of the save image: one 40-slot list per character and the shared item
// box, each slot four bytes in the console's layout. Adding an item rebuilds its whole
// list in one fixed order of kinds, ascending by id within a kind, then every other held
// slot as it stood, free slots last. The console's rebuild dropped the kinds its order did
// not name and the ids past their kind's limit; a bag that loses what the player carried
// is a fault whatever the table says, so this one keeps them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "tovel/data/savedata.h"

namespace tovel::items {

// One pair of the kind order: items of `kind` are kept when their id is below `limit`.
struct KindOrder {
  std::int16_t kind = 0;
  std::int16_t limit = 0;
  bool operator==(const KindOrder&) const = default;
};

// The order the console's event code rebuilds the characters' lists in: usable items
// first, then the six jobs' weapons, then head, body, arm and leg gear. Kind 15 (the key
// items) has no place: the player's are counted elsewhere and nobody else keeps them.
inline constexpr std::array<KindOrder, 15> kKindOrder{{
    {10, 24}, {13, 3}, {11, 72}, {12, 34}, {14, 22}, {0, 82}, {1, 77}, {2, 97},
    {3, 75}, {4, 74}, {5, 76}, {6, 69}, {7, 68}, {8, 67}, {9, 68},
}};

// One slot: a negative id marks it free; a cleared slot is (-1, -1, 0).
struct Slot {
  std::int16_t id = -1;
  std::int8_t kind = -1;
  std::int8_t count = 0;

  bool free() const { return id < 0; }
  bool holds(std::int16_t k, std::int16_t i) const { return id == i && kind == k; }
  bool operator==(const Slot&) const = default;
};
inline constexpr Slot kFreeSlot{};
inline constexpr std::size_t kSlotSize = 4;

// Where a list lies, how many slots it has, and whose it is (a character number, or
// kBoxOwner for the item box) for the report of a dropped slot.
struct ItemList {
  static constexpr int kBoxOwner = -1;
  std::size_t offset = 0;
  std::size_t capacity = 0;
  int owner = 0;
};

inline constexpr int kLastCharacter = 30;
inline constexpr std::size_t kListSlots = 40;
inline constexpr std::size_t kBoxSlots = 99;
inline constexpr std::size_t kBoxOffset = 2928;

// Character c's list (c 0 to 30; characters 18 on live past the console's block), or
// none for any other number.
std::optional<ItemList> character_list(int character);
ItemList item_box();

Slot read_slot(const SaveData& save, std::size_t offset);
void write_slot(SaveData& save, std::size_t offset, Slot slot);

// Adds `amount` of (kind, id) to the list and rebuilds it:
// What an addition did: the item went in (a stack at 99 stays at 99), or the list was full
// without it and took nothing, which the caller must act on.
enum class [[nodiscard]] Added : std::uint8_t { into_list, list_full };

// Adds `amount` of (kind, id) to the list and rebuilds it:
// 1. The target is the slot holding (kind, id), else the first free one; every slot of
//    the image is cleared as the list is copied out.
// 2. The target takes (id, kind, old count + amount, at most 99); a full list without the
//    item takes nothing, is rebuilt all the same and answers `list_full`.
// 3. For each pair of `order` in turn, the copied slots of its kind with ids below its
//    limit go back, smallest id first (the earlier of equal ids first), each to the
//    image's first free slot.
// 4. Every other slot that holds an item (a kind the order lacks, an id at or past its
//    kind's limit) follows in list order. Each held slot goes back once, so the list never
//    holds more than it did plus the new item.
Added insert_sorted(SaveData& save, const ItemList& list, std::span<const KindOrder> order, std::int16_t kind,
                    std::int16_t id, std::int16_t amount);

// Takes `amount` of (kind, id) from the first slot holding it: the count drops when the
// amount is below it, else the slot is cleared. Nothing happens when no slot holds it.
void take(SaveData& save, const ItemList& list, std::int16_t kind, std::int16_t id, std::int16_t amount);
// Takes `amount` from slot `index` of the list the same way, whatever it holds: a bag that
// holds two stacks of one item gives up the stack the player chose. A free slot, or an
// index past the list, changes nothing.
void take_at(SaveData& save, const ItemList& list, std::size_t index, std::int16_t amount);

}  // namespace tovel::items
