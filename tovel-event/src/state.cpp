/*
 * Reads and changes the parts of a save that event scripts touch: member records, skills, items,
 * mail, event flags and recent lists. All state lies in the SaveData handed in, at fixed offsets,
 * and nothing is kept between calls. The indexed helpers test their index before forming an
 * offset; out of range, a read gives nullopt or zero and a write does nothing. Learning a skill
 * and reporting an item gain also emit journal events.
 */
#include "tovel/event/state.h"

#include <algorithm>

#include "tovel/data/bytes.h"
#include "tovel/data/ps2f.h"
#include "tovel/events/journal.h"

namespace tovel::event {

std::optional<BitPosition> bit_position(std::int32_t n) {
  // Division rounds toward zero, so -31 to -1 still fall in word 0, while -32 would give word -1.
  // The mask takes the low five bits: 35 is word 1, mask 8, and -1 is word 0, bit 31.
  if (n < -31) return std::nullopt;
  return BitPosition{n / 32, std::uint32_t{1} << (static_cast<std::uint32_t>(n) & 31)};
}

// Takes and returns floats as their bit patterns, computed by ps2f. An angle of 32768 would be pi,
// so 16384 gives half of pi, 0x3FC90FDB.
std::uint32_t half_turns_to_radians(std::int16_t angle) {
  constexpr std::uint32_t kPi = 0x40490FDB;
  constexpr std::uint32_t kHalfTurn = 0x47000000;  // 32768.0
  return ps2f::div(ps2f::mul(kPi, ps2f::from_i32(angle)), kHalfTurn);
}

namespace state {
namespace {

constexpr std::size_t kFirstRecords = 29832;
// The late bases are set back by 18 entries, because member_block() multiplies by the full member
// number. Member 17's record is at 29832 + 3740 = 33572, and member 18's at 31340 + 3960 = 35300.
constexpr std::size_t kLateRecords = 31340;
constexpr std::size_t kRecordSize = 220;
constexpr std::size_t kFirstSkills = 7876;
constexpr std::size_t kLateSkills = 34432;
constexpr std::size_t kSkillListSize = 40;
constexpr std::int32_t kFirstLate = 18;
constexpr std::size_t kGold = 20;
constexpr std::size_t kPoints = 218;
constexpr std::int16_t kKeyKind = 15;
// The last member item_count_test() answers for; a higher one fails before any slot is read.
constexpr std::int32_t kLastTested = 17;
constexpr std::uint16_t kFreeSkill = 0xFFFF;
constexpr std::uint16_t kSkillLimit = 304;
constexpr std::size_t kRecentSetSize = 20;
constexpr std::int32_t kRecentIds = 160;
constexpr std::uint32_t kFreeQuad = 0xFFFFFFFF;
constexpr std::uint8_t kMailNew = 1;
constexpr std::uint8_t kMailRead = 4;
constexpr std::size_t kDesktopItemSets = 3;
constexpr std::size_t kDesktopItemSetSize = 12;

std::size_t member_block(std::int32_t member, std::size_t first, std::size_t late, std::size_t size) {
  return (member < kFirstLate ? first : late) + size * static_cast<std::size_t>(member);
}

// Key items are kept as one count per id for member 0 alone. The same kind given to another member
// goes through that member's ordinary slots.
bool is_key_item(std::int16_t member, std::int16_t kind) { return member == 0 && kind == kKeyKind; }
bool key_id(std::int16_t id) { return id >= 0 && id < kKeyItemCount; }
std::size_t key_offset(std::int16_t id) { return kKeyItems + static_cast<std::size_t>(id); }

// Code 3 is no comparison of its own: item_count_test() swaps it for its extra code first. A 3
// that still arrives here is false, like any unknown code.
bool compare(std::uint16_t code, std::int32_t have, std::int32_t value) {
  switch (code) {
    case 0: return have == value;
    case 1: return have >= value;
    case 2: return have <= value;
    default: return false;
  }
}

void store_i8(SaveData& save, std::size_t offset, std::int32_t value) {
  save.set_u8(offset, static_cast<std::uint8_t>(value));  // the console kept the low byte
}

bool quad_equal(const SaveData& save, std::size_t offset, const Quad& quad) {
  for (std::size_t k = 0; k < 4; ++k) {
    if (save.i8_at(offset + k) != quad[k]) return false;
  }
  return true;
}

// Bits outside the given words are ignored, but -31 to -1 change word 0, as bit_position() places
// them. Bit 35 is mask 8 in the word at base + 4.
void change_bit(SaveData& save, std::size_t base, std::size_t words, std::int32_t bit, bool on) {
  const auto pos = bit_position(bit);
  if (!pos || static_cast<std::size_t>(pos->word) >= words) return;
  const std::size_t offset = base + 4 * static_cast<std::size_t>(pos->word);
  const std::uint32_t w = save.u32_at(offset);
  save.set_u32(offset, on ? w | pos->mask : w & ~pos->mask);
}

}  // namespace

// The other record accessors rely on this range test; the offset it gives is the record's start,
// to which kGold or kPoints is added.
std::optional<std::size_t> record_offset(std::int32_t member) {
  if (member < 0 || member > kLastMember) return std::nullopt;
  return member_block(member, kFirstRecords, kLateRecords, kRecordSize);
}

std::optional<std::size_t> skills_offset(std::int32_t member) {
  if (member < 0 || member > kLastMember) return std::nullopt;
  return member_block(member, kFirstSkills, kLateSkills, kSkillListSize);
}

std::uint32_t read_u32(const SaveData& save, std::size_t offset) { return save.u32_at(offset); }

std::optional<std::uint8_t> byte_in(const SaveData& save, std::size_t base, std::size_t count, std::int32_t index) {
  // The sign is tested first, since a negative index cast to size_t would become a huge number.
  if (index < 0 || static_cast<std::size_t>(index) >= count) return std::nullopt;
  return save.u8_at(base + static_cast<std::size_t>(index));
}

std::optional<std::uint32_t> u32_in(const SaveData& save, std::size_t base, std::size_t count, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= count) return std::nullopt;
  return save.u32_at(base + 4 * static_cast<std::size_t>(index));
}

std::uint64_t event_word(const SaveData& save, std::uint32_t n) { return n < kEventWords ? save.word64(n) : 0; }

std::uint16_t member_points(const SaveData& save, std::uint32_t member) {
  // The member is unsigned here, so numbers above 20 are turned into -1, which record_offset()
  // refuses, and the answer is 0.
  const auto at = record_offset(member > 20 ? -1 : static_cast<std::int32_t>(member));
  return at ? save.u16_at(*at + kPoints) : 0;
}

std::uint32_t gold(const SaveData& save, std::uint32_t member) {
  const auto at = record_offset(member > 20 ? -1 : static_cast<std::int32_t>(member));
  return at ? save.u32_at(*at + kGold) : 0;
}

// Copies at most count slots, cut to the list's capacity. A member without a list gives an empty
// vector.
std::vector<items::Slot> inventory_slots(const SaveData& save, std::int32_t member, std::size_t count) {
  std::vector<items::Slot> out;
  const auto list = member <= kLastMember ? items::character_list(member) : std::nullopt;
  if (!list) return out;
  count = std::min(count, list->capacity);
  for (std::size_t j = 0; j < count; ++j) out.push_back(items::read_slot(save, list->offset + items::kSlotSize * j));
  return out;
}

namespace {

// The count of the first of member's slots that holds (kind, id), read in place: a step
// of play asks this of every waiting event, so it copies nothing.
std::optional<std::int8_t> first_held(const SaveData& save, std::int32_t member, std::int16_t kind, std::int16_t id) {
  const auto list = items::character_list(member);
  if (!list) return std::nullopt;
  const ByteView bytes = save.bytes_at(list->offset, list->capacity * items::kSlotSize);
  for (std::size_t at = 0; at < bytes.size(); at += items::kSlotSize) {
    const items::Slot slot{static_cast<std::int16_t>(le::u16(&bytes[at])), static_cast<std::int8_t>(bytes[at + 2]),
                           static_cast<std::int8_t>(bytes[at + 3])};
    // The search ends at the first match: counts of the same item in later slots are not added.
    if (slot.holds(kind, id)) return slot.count;
  }
  return std::nullopt;
}

}  // namespace

// Tests the item against two stores, the member's slots and, for member 0's key items, the count
// by id. Either one meeting the comparison is enough; the two counts are never summed.
bool item_count_test(const SaveData& save, std::int16_t member, std::int16_t kind, std::int16_t id, std::int16_t value,
                     std::uint16_t code, std::uint16_t extra) {
  // This comes before the test for holding none, so even that is false for a member out of range.
  if (member < 0 || member > kLastTested) return false;
  const std::uint16_t effective = code == 3 ? extra : code;
  const bool counted = is_key_item(member, kind) && key_id(id);
  const std::int32_t keys = counted ? save.i8_at(key_offset(id)) : 0;
  const std::optional<std::int8_t> held = first_held(save, member, kind, id);

  // Holding none of it: no slot and no key-item count.
  if (value == 0 && (effective == 0 || effective == 2)) return !held && keys <= 0;
  if (held && compare(effective, *held, value)) return true;
  // With nothing held, tests other than the one for zero fail: "at most 5" is false for a member
  // who has none.
  if (!counted || keys <= 0) return false;
  return compare(effective, keys, value);
}

void write_u32(SaveData& save, std::size_t offset, std::uint32_t value) { save.set_u32(offset, value); }

void write_byte_in(SaveData& save, std::size_t base, std::size_t count, std::int32_t index, std::uint8_t value) {
  if (index < 0 || static_cast<std::size_t>(index) >= count) return;
  save.set_u8(base + static_cast<std::size_t>(index), value);
}

void write_u32_in(SaveData& save, std::size_t base, std::size_t count, std::int32_t index, std::uint32_t value) {
  if (index < 0 || static_cast<std::size_t>(index) >= count) return;
  save.set_u32(base + 4 * static_cast<std::size_t>(index), value);
}

void set_event_word(SaveData& save, std::uint32_t n, std::uint64_t value) {
  if (n < kEventWords) save.set_word64(n, value);
}

// Keeps two records of a list: a set of bits for the ids ever marked, and a history of the latest
// ones in order.
void mark_recent(SaveData& save, std::uint32_t list, std::int32_t id) {
  if (list >= kRecentLists) return;
  // Ids outside 0 to 159 have no bit in the set, yet they still enter the history below.
  if (id >= 0 && id < kRecentIds) {
    const std::size_t word = kRecentSets + kRecentSetSize * list + 4 * static_cast<std::size_t>(id / 32);
    // Id 70 is bit 6 of the list's third word, 8 bytes in.
    save.set_u32(word, save.u32_at(word) | std::uint32_t{1} << (id % 32));
  }
  const std::size_t history = kRecentHistories + 2 * kRecentHistory * list;
  std::array<std::uint8_t, 2 * kRecentHistory> entries;
  const ByteView old = save.bytes_at(history, entries.size());
  // Entry 0 is the newest; an id already there leaves a -1 hole where it stood.
  const auto id16 = static_cast<std::uint16_t>(id);
  // Each entry moves down one place and the oldest falls off. Marking 7 in a history that begins
  // 5, 7, 9 gives 7, 5, -1, 9.
  for (std::size_t k = 0; k + 1 < kRecentHistory; ++k) {
    const auto e = static_cast<std::int16_t>(old[2 * k] | old[2 * k + 1] << 8);
    const std::uint16_t kept = e == id ? 0xFFFF : static_cast<std::uint16_t>(e);
    entries[2 * k + 2] = static_cast<std::uint8_t>(kept);
    entries[2 * k + 3] = static_cast<std::uint8_t>(kept >> 8);
  }
  entries[0] = static_cast<std::uint8_t>(id16);
  entries[1] = static_cast<std::uint8_t>(id16 >> 8);
  save.set_bytes(history, entries);
}

void add_item(SaveData& save, std::int16_t member, std::int16_t kind, std::int16_t id, std::int16_t count) {
  if (is_key_item(member, kind)) {
    // A key item's count stops at 99: 95 and 10 more are stored as 99.
    if (key_id(id)) store_i8(save, key_offset(id), std::min(save.i8_at(key_offset(id)) + count, 99));
    return;
  }
  // character_list() is dereferenced just after, so this test must come first; it relies on every
  // member up to kLastMember having a list.
  if (member < 0 || member > kLastMember) return;
  // A full inventory takes nothing and the script goes on: the console's instruction wrote
  // its journal entry all the same, and the get-item menus ask for room before they call.
  (void)items::insert_sorted(save, *items::character_list(member), items::kKindOrder, kind, id, count);
}

void take_item(SaveData& save, std::int16_t member, std::int16_t kind, std::int16_t id, std::int16_t count) {
  if (is_key_item(member, kind)) {
    // Taking more than is held leaves 0: 3 less 5 is stored as 0, not -2.
    if (key_id(id)) store_i8(save, key_offset(id), std::max(save.i8_at(key_offset(id)) - count, 0));
    return;
  }
  if (member < 0 || member > kLastMember) return;
  items::take(save, *items::character_list(member), kind, id, count);
}

void learn_skill(SaveData& save, std::int16_t member, std::int16_t skill) {
  const auto at = skills_offset(member);
  if (!at) return;
  // Ids 2 to 5 share one entry, stored as 2, so a member who has learned one of them counts as
  // knowing all four.
  if (skill >= 2 && skill <= 5) skill = 2;
  const auto wanted = static_cast<std::uint16_t>(skill);
  std::array<std::uint16_t, kSkillSlots> list;
  for (std::size_t k = 0; k < kSkillSlots; ++k) list[k] = save.u16_at(*at + 2 * k);
  // A known skill returns here, before the sort, so the list is not rewritten and no journal event
  // is sent.
  if (std::ranges::find(list, wanted) != list.end()) return;
  if (const auto free = std::ranges::find(list, kFreeSkill); free != list.end()) {
    *free = wanted;
    // Sent only when a free entry took the skill; a full list gains nothing and reports nothing.
    if (skill >= 0) events::emit_event(events::LearnedSkill{static_cast<std::uint8_t>(member), wanted});
  }
  // Sorted ascending, free entries last; ids of 304 and above leave the list.
  std::ranges::sort(list);
  for (std::size_t k = 0; k < kSkillSlots; ++k) {
    save.set_u16(*at + 2 * k, list[k] < kSkillLimit ? list[k] : kFreeSkill);
  }
}

void add_member_points(SaveData& save, std::uint32_t member, std::int16_t amount, std::uint32_t cap_index) {
  constexpr std::uint16_t kCaps[] = {1000, 250, 500, 750, 1000};
  // Must precede the dereference on the next line, because record_offset() gives nullopt out of
  // range.
  if (member > 20) return;
  const std::size_t at = *record_offset(static_cast<std::int32_t>(member)) + kPoints;
  // The sum is kept in 16 bits and then read as signed: 100 less 150 is 65486, or -50, and is
  // stored as 0.
  const auto sum = static_cast<std::uint16_t>(save.u16_at(at) + static_cast<std::uint16_t>(amount));
  const std::uint16_t cap = cap_index < std::size(kCaps) ? kCaps[cap_index] : 1000;
  // The cap applies to the whole total, not to the gain, so it can lower it: 600 points and 10
  // more under cap index 1 become 250.
  save.set_u16(at, static_cast<std::int16_t>(sum) < 0 ? 0 : std::min(sum, cap));
}

void set_gold(SaveData& save, std::uint32_t member, std::uint32_t value) {
  if (member > 20) return;
  save.set_u32(*record_offset(static_cast<std::int32_t>(member)) + kGold, value);
}

void add_quad(SaveData& save, const Quad& quad) {
  std::optional<std::size_t> free;
  for (std::size_t k = 0; k < kQuadCount; ++k) {
    const std::size_t at = kQuads + 4 * k;
    if (quad_equal(save, at, quad)) return;
    // The first free place is only remembered. The loop must go on, since the same quad may stand
    // after a gap and would otherwise be stored twice.
    if (!free && save.u32_at(at) == kFreeQuad) free = at;
  }
  // With all places taken the quad is dropped.
  if (!free) return;
  for (std::size_t k = 0; k < 4; ++k) save.set_u8(*free + k, static_cast<std::uint8_t>(quad[k]));
}

// Frees every place that holds the quad and closes no gaps; add_quad() fills the first one again.
void remove_quad(SaveData& save, const Quad& quad) {
  for (std::size_t k = 0; k < kQuadCount; ++k) {
    const std::size_t at = kQuads + 4 * k;
    if (quad_equal(save, at, quad)) save.set_u32(at, kFreeQuad);
  }
}

void add_member(SaveData& save, std::uint8_t member) {
  // The member wraps at 32, which keeps the shift within the word: 33 sets bit 1. The same bit
  // goes into both words below.
  const std::uint32_t bit = std::uint32_t{1} << (member & 31);
  save.set_u32(kAddressBook, save.u32_at(kAddressBook) | bit);
  save.set_u32(kExperienceMembers, save.u32_at(kExperienceMembers) | bit);
}

void add_desktop_item(SaveData& save, std::uint16_t kind, std::int16_t item) {
  if (kind >= kDesktopItemSets) return;
  // Items 0 and 1 are both the first item of a set.
  const auto index = static_cast<std::size_t>((item < 2 ? 1 : item) - 1);
  const std::size_t at = kDesktopItems + kDesktopItemSetSize * kind + 4 * (index / 32);
  // All four bytes of the word must lie in the block, or nothing is written.
  if (at + 4 > SaveData::kBlockSize) return;
  save.set_u32(at, save.u32_at(at) | std::uint32_t{1} << (index & 31));
}

// Without only_new the mail is put down as read whatever its state was. With it, a mail that
// already has a nonzero state keeps it, so delivering again does not make a read mail new.
void deliver_mail(SaveData& save, bool only_new, std::int16_t id) {
  if (id < 0) return;
  if (!only_new) {
    save.put_mail(id, kMailRead);
    return;
  }
  if (static_cast<std::size_t>(id) < SaveData::kMailCount && save.u8_at(SaveData::kMailStates + id) != 0) return;
  save.put_mail(id, kMailNew);
}

void add_story_area(SaveData& save, std::int16_t code, const std::optional<StoryAreaEntry>& entry) {
  mark_recent(save, static_cast<std::uint32_t>(entry ? entry->server : 0), code);
  for (std::size_t w = 0; w < 3; ++w) {
    // A missing word, or a missing entry, counts as keyword 0, so bit 0 is set in its place.
    // Without an entry the code is also marked in list 0.
    const std::int32_t keyword = entry ? entry->words[w].value_or(0) : 0;
    change_bit(save, kKnownKeywords, kKnownKeywordWords, keyword, true);
  }
}

void set_flag_bits(SaveData& save, std::uint32_t event, std::uint64_t count) {
  // Sets the lowest count bits, so 3 gives binary 111 and 0 gives none. From 64 up the full mask
  // is written out, since shifting a 64-bit value by 64 is undefined.
  const std::uint64_t bits = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  set_event_word(save, event, event_word(save, event) | bits);
}

void set_flag_bit(SaveData& save, std::uint32_t event, std::uint32_t block) {
  // Blocks wrap at 64, so block 64 is bit 0. An event past the last word reads as 0 and its write
  // is dropped.
  set_event_word(save, event, event_word(save, event) | std::uint64_t{1} << (block & 63));
}

void set_bit(SaveData& save, std::size_t base, std::size_t words, std::int32_t bit) { change_bit(save, base, words, bit, true); }
void clear_bit(SaveData& save, std::size_t base, std::size_t words, std::int32_t bit) {
  change_bit(save, base, words, bit, false);
}

void report_item_gain(std::int16_t quiet, std::int16_t kind, std::int16_t id, std::int16_t count) {
  // Kind and id are narrowed to unsigned types below, so negative ones must stop here. The save is
  // not touched; a negative count is reported as 0.
  if (quiet != 0 || kind < 0 || kind > 15 || id < 0) return;
  events::emit_event(events::GotItem{events::Item{static_cast<std::uint8_t>(kind), static_cast<std::uint16_t>(id)},
                                     static_cast<std::uint16_t>(std::max<std::int16_t>(count, 0)),
                                     events::ItemSource::Event});
}

}  // namespace state
}  // namespace tovel::event
