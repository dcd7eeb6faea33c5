#pragma once
// Every operation by which event scripts read and change the game's progress, all of it
// in the save image: event words, the five recent lists, inventories and key items,
// skills, member points, gold, the quad set, the address book, desktop items, mails,
// story areas and flag bits. Free functions over the image; they keep no state.
//
// An index out of range (member, list, event, array element, bit) is ignored by a write
// and reads as 0, false or none; only the image's own bounds check stops the process.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/item_list.h"
#include "tovel/data/savedata.h"

namespace tovel::event {

// Where bit n of an array of u32 flag words lies.
struct BitPosition {
  std::int32_t word = 0;
  std::uint32_t mask = 0;
  bool operator==(const BitPosition&) const = default;
};
// Word n / 32 (towards zero) and mask 1 << (n & 31): the indexes -31 to -1 address word 0,
// as the console's arithmetic did; below -31 there is no bit.
std::optional<BitPosition> bit_position(std::int32_t n);

// A story area as its host's index knows it: the keyword ids of its three words (none
// when a word is not among the volume's keywords), the server whose lists take it, and
// its four key-item pairs (a count of 0 marks an unused pair).
struct StoryAreaEntry {
  struct KeyItem {
    std::uint16_t id = 0;
    std::uint32_t count = 0;
    bool operator==(const KeyItem&) const = default;
  };
  std::array<std::optional<std::int32_t>, 3> words{};
  std::int32_t server = 0;
  std::array<KeyItem, 4> key_items{};
  bool operator==(const StoryAreaEntry&) const = default;
};

// A record of the quad set: four values, kept as their low bytes.
using Quad = std::array<std::int16_t, 4>;

namespace state {

// Offsets of the image these operations own.
inline constexpr std::size_t kKeyItems = 3324;
inline constexpr std::int32_t kKeyItemCount = 320;
inline constexpr std::size_t kAddressBook = 8736;
inline constexpr std::size_t kExperienceMembers = 8748;
inline constexpr std::size_t kDesktopItems = 8760;  // three bit sets, 12 bytes apart
inline constexpr std::size_t kRecentSets = 20452;
inline constexpr std::size_t kKnownKeywords = 21052;
inline constexpr std::size_t kKnownKeywordWords = 15;
inline constexpr std::size_t kRecentHistories = 21112;
inline constexpr std::size_t kRecentHistory = 64;
inline constexpr std::uint32_t kRecentLists = 5;
inline constexpr std::uint32_t kEventWords = 512;
inline constexpr std::size_t kQuads = 25928;
inline constexpr std::size_t kQuadCount = 32;
inline constexpr std::size_t kSkillSlots = 20;
inline constexpr std::int32_t kLastMember = 20;

// The blocks of member n (0 to 20), or none.
std::optional<std::size_t> record_offset(std::int32_t member);
std::optional<std::size_t> skills_offset(std::int32_t member);

// --- Reads ---
std::uint32_t read_u32(const SaveData& save, std::size_t offset);
std::optional<std::uint8_t> byte_in(const SaveData& save, std::size_t base, std::size_t count, std::int32_t index);
std::optional<std::uint32_t> u32_in(const SaveData& save, std::size_t base, std::size_t count, std::int32_t index);
std::uint64_t event_word(const SaveData& save, std::uint32_t n);
std::uint16_t member_points(const SaveData& save, std::uint32_t member);
std::uint32_t gold(const SaveData& save, std::uint32_t member);
// The first `count` slots (at most 40) of member's inventory; empty for a member past 20.
std::vector<items::Slot> inventory_slots(const SaveData& save, std::int32_t member, std::size_t count = items::kListSlots);
// Whether member (0 to 17) holds `value` of the item by comparison `code` (0 equal, 1 at
// least, 2 at most, 3 the code in `extra`). Holding 0 of an item "equal" or "at most" is
// not holding it; member 0's key items are counted from their own counters.
bool item_count_test(const SaveData& save, std::int16_t member, std::int16_t kind, std::int16_t id, std::int16_t value,
                     std::uint16_t code, std::uint16_t extra);

// --- Writes ---
void write_u32(SaveData& save, std::size_t offset, std::uint32_t value);
void write_byte_in(SaveData& save, std::size_t base, std::size_t count, std::int32_t index, std::uint8_t value);
void write_u32_in(SaveData& save, std::size_t base, std::size_t count, std::int32_t index, std::uint32_t value);
void set_event_word(SaveData& save, std::uint32_t n, std::uint64_t value);
// Sets the id's bit in list's set (ids 0 to 159) and moves the id to the front of its
// history, leaving a -1 where it stood before.
void mark_recent(SaveData& save, std::uint32_t list, std::int32_t id);
// Member 0's key items (kind 15, ids 0 to 319) are counters, at most 99; every other item
// goes into the member's inventory, which is rebuilt in the console's kind order.
void add_item(SaveData& save, std::int16_t member, std::int16_t kind, std::int16_t id, std::int16_t count);
// Lowers the first matching slot, freeing it when the count is all it held; no rebuild.
// Key items stop at 0.
void take_item(SaveData& save, std::int16_t member, std::int16_t kind, std::int16_t id, std::int16_t count);
// Skills 2 to 5 are one skill, stored as 2. A new skill is reported to the play journal;
// the list is then sorted, dropping ids of 304 and above.
void learn_skill(SaveData& save, std::int16_t member, std::int16_t skill);
// Adds in 16 bits; a sum that reads negative stores 0, else it stops at the cap of
// cap_index (1000, 250, 500, 750, 1000; past the table 1000).
void add_member_points(SaveData& save, std::uint32_t member, std::int16_t amount, std::uint32_t cap_index);
void set_gold(SaveData& save, std::uint32_t member, std::uint32_t value);
// Into the first free entry unless an equal one is there; a full set takes nothing.
void add_quad(SaveData& save, const Quad& quad);
void remove_quad(SaveData& save, const Quad& quad);

// --- The family every host runs the same way ---
void add_member(SaveData& save, std::uint8_t member);
void add_desktop_item(SaveData& save, std::uint16_t kind, std::int16_t item);
void deliver_mail(SaveData& save, bool only_new, std::int16_t id);
// `entry` is what the host's index holds for the code; without one the words are absent
// and the server is 0.
void add_story_area(SaveData& save, std::int16_t code, const std::optional<StoryAreaEntry>& entry);
void set_flag_bits(SaveData& save, std::uint32_t event, std::uint64_t count);
void set_flag_bit(SaveData& save, std::uint32_t event, std::uint32_t block);
void set_bit(SaveData& save, std::size_t base, std::size_t words, std::int32_t bit);
void clear_bit(SaveData& save, std::size_t base, std::size_t words, std::int32_t bit);

// --- Helpers ---
// Reports an item the scripts gave to the play journal, unless quiet.
void report_item_gain(std::int16_t quiet, std::int16_t kind, std::int16_t id, std::int16_t count);

}  // namespace state

// A script angle (32768 = half a turn) in radians, as a console float bit pattern.
std::uint32_t half_turns_to_radians(std::int16_t angle);

}  // namespace tovel::event
