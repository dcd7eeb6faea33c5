/*
 * Runs the edits and reads of state:: on a save image and checks them against values laid out by
 * hand. The edit tests are tables of ImageCase that go through run_cases: it builds a base image,
 * applies setup, copies the result, then applies expect to the copy and run to the original. The
 * two images are compared byte by byte over their full size, so a stray write fails just as a
 * missing one does. Tests of reads, bit positions, angles and item reports look at return values
 * or at the event journal instead. Most offsets are spelled out as sums, so a wrong offset inside
 * state:: cannot cancel itself out.
 */
#include "tovel/event/state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host_kit.h"
#include "recording_sink.h"
#include "tovel/data/log.h"
#include "tovel/event/host.h"

namespace tovel::event {
namespace {

using items::Slot;
using testkit::capture_warnings;
using Edit = std::function<void(SaveData&)>;

// A member's inventory is 160 bytes, forty slots of four, so member 3 starts at 48 + 480 = 528.
constexpr std::size_t kMember3Items = 48 + 160 * 3;
// Member 19 is counted from a second base but keeps its own index: 31216 + 3040 = 34256. The base
// is therefore not the address of member 19's own list.
constexpr std::size_t kMember19Items = 31216 + 160 * 19;
// Twenty ids of two bytes make the 40-byte stride from one member's skills to the next.
constexpr std::size_t kMember2Skills = 7876 + 40 * 2;
// Member records are 220 bytes long and the points are the last two of them, at 218. Gold sits at
// 20 in the same record, as the gold case below shows.
constexpr std::size_t kMember2Points = 29832 + 220 * 2 + 218;
constexpr std::size_t kMember19Points = 31340 + 220 * 19 + 218;
constexpr std::size_t kWord = SaveData::kWords64;

// Writes all forty slots whatever the length of the vector: missing ones become free, and entries
// past the fortieth are ignored. Setup and expectation can thus name only the leading slots.
void put_slots(SaveData& s, std::size_t at, const std::vector<Slot>& slots) {
  for (std::size_t j = 0; j < 40; ++j) items::write_slot(s, at + 4 * j, j < slots.size() ? slots[j] : items::kFreeSlot);
}

// A fresh game's image: its defaults, and every member's inventory free (zero bytes would
// read as forty items of kind 0, id 0).
SaveData base_image() {
  SaveData s = SaveData::zeroed();
  s.fill_defaults();
  // Has to follow fill_defaults, so that the free slots are what remains. The list is dereferenced
  // without a check, so every member from 0 to kLastMember must have one.
  for (int m = 0; m <= state::kLastMember; ++m) put_slots(s, items::character_list(m)->offset, {});
  return s;
}
// Takes kind before id, the order of add_item and take_item, while Slot itself is filled with the
// id first. Swapping the two here would still compile for small constants.
Slot item(std::int8_t kind, std::int16_t id, std::int8_t count) { return {id, kind, count}; }

// Fills the whole list of twenty, with 0xFFFF marking an unused entry.
void put_skills(SaveData& s, std::size_t at, const std::vector<std::uint16_t>& ids) {
  for (std::size_t k = 0; k < 20; ++k) s.set_u16(at + 2 * k, k < ids.size() ? ids[k] : 0xFFFF);
}

// Each list has a history of 64 signed 16-bit ids, 128 bytes in all, with -1 in the unused
// entries. List 2 therefore starts at 21112 + 256 = 21368.
void put_history(SaveData& s, std::uint32_t list, const std::vector<std::int16_t>& ids) {
  for (std::size_t k = 0; k < 64; ++k) {
    s.set_u16(21112 + 128 * list + 2 * k, static_cast<std::uint16_t>(k < ids.size() ? ids[k] : -1));
  }
}

// Forty items in no order, the last of a kind the order lacks.
std::vector<Slot> full_list() {
  std::vector<Slot> v;
  // Kinds cycle through 0, 1, 2 while ids fall from 50 to 12, so neither is in order: the list
  // begins (0, 50), (1, 49), (2, 48), (0, 47).
  for (int j = 0; j < 39; ++j) v.push_back(item(static_cast<std::int8_t>(j % 3), static_cast<std::int16_t>(50 - j), 1));
  v.push_back(item(15, 2, 1));
  return v;
}
// The first 39 items of full_list by kind and then by rising id. Walking j downward makes 50 - j
// rise: kind 0 begins with j = 36, id 14, and ends with j = 0, id 50. The kind-15 item is left for
// the caller to append.
std::vector<Slot> full_list_packed() {
  std::vector<Slot> v;
  for (int kind = 0; kind < 3; ++kind) {
    for (int j = 38; j >= 0; --j) {
      if (j % 3 == kind) v.push_back(item(static_cast<std::int8_t>(kind), static_cast<std::int16_t>(50 - j), 1));
    }
  }
  return v;
}

// Fills all 32 entries with distinct records, 0x01020300 to 0x0102031F. None equals 0xFFFFFFFF,
// the value of a free entry, so the set has no room left.
void put_full_quads(SaveData& s) {
  for (std::size_t k = 0; k < 32; ++k) s.set_u32(state::kQuads + 4 * k, static_cast<std::uint32_t>(0x01020300 + k));
}

// Answers an empty string for equal images, otherwise the offset and both values of the first
// differing byte. A failure then names a place in the save instead of dumping two whole images.
std::string first_difference(const SaveData& got, const SaveData& want) {
  for (std::size_t i = 0; i < SaveData::kSize; ++i) {
    if (got.u8_at(i) != want.u8_at(i)) {
      return fmt::format("byte {} is {:#04x}, wanted {:#04x}", i, got.u8_at(i), want.u8_at(i));
    }
  }
  return "";
}

// An empty setup leaves the base image as it is, and an empty expect demands that run changes
// nothing. run has no such default: it is called unchecked, and an empty std::function throws when
// called.
struct ImageCase {
  const char* name;
  Edit setup;
  Edit run;
  Edit expect;  // what the run changes, applied to the image before it
  std::vector<std::string> warnings = {};
};

void run_cases(std::span<const ImageCase> cases) {
  // Also empties the log, so warnings from an earlier test are not charged to the first case.
  capture_warnings();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveData got = base_image();
    if (c.setup) c.setup(got);
    // The copy is taken after setup and before run. Expectations therefore list only the changes,
    // and bytes that setup wrote must survive unless expect says otherwise.
    SaveData want = got;
    if (c.expect) c.expect(want);
    c.run(got);
    EXPECT_EQ(first_difference(got, want), "");
    // Taking the warnings in each round empties the log for the next one. A case that lists no
    // warnings fails if its run logs one.
    EXPECT_EQ(log::ConsoleLog::take(), c.warnings);
  }
}

// Arguments run member, kind, id, count. Kind 15 takes two paths: for member 0 it changes a
// one-byte counter at kKeyItems + id, while for member 3 it is an ordinary slot. Adding sorts and
// packs the list, even when there is no room for the item, but taking leaves every slot in place
// and may leave a hole.
TEST(EventState, ItemsGoInAndOut) {
  const ImageCase kCases[] = {
      {"a new item into a full inventory: none added, still packed, the stray kind kept last",
       [](SaveData& s) { put_slots(s, kMember3Items, full_list()); },
       [](SaveData& s) { state::add_item(s, 3, 10, 1, 1); },
       [](SaveData& s) {
         // The fortieth slot still holds the kind-15 item, so the added (10, 1) must be missing
         // although the sort has run.
         std::vector<Slot> packed = full_list_packed();
         packed.push_back(item(15, 2, 1));
         put_slots(s, kMember3Items, packed);
       }},
      {"a kind-15 item of member 3 is kept after the ordered kinds", nullptr,
       [](SaveData& s) { state::add_item(s, 3, 15, 7, 2); },
       [](SaveData& s) { put_slots(s, kMember3Items, {item(15, 7, 2)}); }},
      {"an id at its kind's limit is kept after the ordered ids",
       [](SaveData& s) { put_slots(s, kMember3Items, {item(13, 3, 1)}); },
       [](SaveData& s) { state::add_item(s, 3, 10, 0, 1); },
       [](SaveData& s) { put_slots(s, kMember3Items, {item(10, 0, 1), item(13, 3, 1)}); }},
      {"98 and 5 store 99", [](SaveData& s) { put_slots(s, kMember3Items, {item(10, 4, 98)}); },
       [](SaveData& s) {
         // 98 + 5 would be 103 and is stored as 99. The second call starts at the cap and must
         // neither go past it nor open another slot for the same item.
         state::add_item(s, 3, 10, 4, 5);
         state::add_item(s, 3, 10, 4, 5);
       },
       [](SaveData& s) { put_slots(s, kMember3Items, {item(10, 4, 99)}); }},
      {"member 19's list lies past the console's block", nullptr, [](SaveData& s) { state::add_item(s, 19, 0, 5, 2); },
       [](SaveData& s) { put_slots(s, kMember19Items, {item(0, 5, 2)}); }},
      {"member 21 has no list", nullptr, [](SaveData& s) { state::add_item(s, 21, 0, 5, 2); }, nullptr},
      {"key items stop at 99", nullptr, [](SaveData& s) { state::add_item(s, 0, 15, 10, 100); },
       [](SaveData& s) { s.set_u8(state::kKeyItems + 10, 99); }},
      {"key items stop at 0", [](SaveData& s) { s.set_u8(state::kKeyItems + 319, 3); },
       [](SaveData& s) { state::take_item(s, 0, 15, 319, 5); },
       [](SaveData& s) { s.set_u8(state::kKeyItems + 319, 0); }},
      {"key ids of 320 and above do nothing", nullptr,
       [](SaveData& s) {
         // Id 319 is the last counter, as the case before shows, so 320 is the first id outside
         // and -1 lies just before the first. A write for either would land on neighbouring save
         // bytes.
         state::add_item(s, 0, 15, 320, 1);
         state::take_item(s, 0, 15, 320, 1);
         state::add_item(s, 0, 15, -1, 1);
       },
       nullptr},
      {"taking the exact count frees the slot",
       [](SaveData& s) { put_slots(s, kMember3Items, {item(10, 1, 1), item(10, 2, 4), item(10, 3, 1)}); },
       [](SaveData& s) { state::take_item(s, 3, 10, 2, 4); },
       [](SaveData& s) { put_slots(s, kMember3Items, {item(10, 1, 1), items::kFreeSlot, item(10, 3, 1)}); }},
      {"taking fewer leaves the slot where it is, unsorted",
       [](SaveData& s) { put_slots(s, kMember3Items, {item(0, 9, 1), item(10, 2, 4)}); },
       [](SaveData& s) { state::take_item(s, 3, 10, 2, 3); },
       [](SaveData& s) { put_slots(s, kMember3Items, {item(0, 9, 1), item(10, 2, 1)}); }},
      {"taking what is not held does nothing", [](SaveData& s) { put_slots(s, kMember3Items, {item(0, 9, 1)}); },
       [](SaveData& s) { state::take_item(s, 3, 0, 8, 1); }, nullptr},
  };
  run_cases(kCases);
}

// Codes 0, 1 and 2 compare the held count with value as equal, at least and at most; code 3 takes
// the code from extra. An item that is not held equals 0 and is at most 0, yet fails at least 0,
// so a plain 0 >= 0 would give the wrong answer. Kind 266 is 256 + 10: cut to a byte it would
// match the held kind 10 and its count of 6.
TEST(EventState, ItemCountsAreTested) {
  struct Test {
    const char* name;
    std::int16_t member, kind, id, value;
    std::uint16_t code, extra;
    bool holds;
  } kTests[] = {
      {"equal to 0 of an item not held", 3, 10, 5, 0, 0, 0, true},
      {"at least 0 of an item not held", 3, 10, 5, 0, 1, 0, false},
      {"at most 0 of an item not held", 3, 10, 5, 0, 2, 0, true},
      {"equal to 0 of a held item", 3, 10, 4, 0, 0, 0, false},
      {"equal to its count", 3, 10, 4, 6, 0, 0, true},
      {"at least fewer", 3, 10, 4, 5, 1, 0, true},
      {"at most fewer", 3, 10, 4, 5, 2, 0, false},
      {"the code from the extra operand", 3, 10, 4, 7, 3, 2, true},
      {"an unknown code", 3, 10, 4, 6, 4, 0, false},
      {"an unknown extra code", 3, 10, 4, 6, 3, 9, false},
      {"member 18 is not tested", 18, 10, 4, 0, 0, 0, false},
      {"a negative member", -1, 10, 4, 0, 0, 0, false},
      {"key items are counted from their counters", 0, 15, 12, 3, 1, 0, true},
      {"none of a key item that is counted", 0, 15, 12, 0, 0, 0, false},
      {"a key item with no count", 0, 15, 13, 0, 0, 0, true},
      {"at least 0 of a key item with no count", 0, 15, 13, 0, 1, 0, false},
      {"only the first slot holding it is counted", 3, 10, 4, 9, 0, 0, false},
      {"the last slot is read", 3, 11, 7, 2, 0, 0, true},
      {"a kind past a byte holds nothing", 3, 266, 4, 6, 0, 0, false},
      {"equal to 0 of a kind past a byte", 3, 266, 4, 0, 0, 0, true},
  };
  SaveData s = base_image();
  // Two slots hold kind 10, id 4, with counts 6 and 9. Only the first counts, so a test for 9
  // fails, and the sum of 15 plays no part.
  std::vector<Slot> slots{item(0, 1, 1), item(10, 4, 6), item(10, 4, 9)};
  // Padding to 39 puts the next item into the very last slot, which catches a search that stops
  // one short.
  slots.resize(39, items::kFreeSlot);
  slots.push_back(item(11, 7, 2));
  put_slots(s, kMember3Items, slots);
  s.set_u8(state::kKeyItems + 12, 3);
  for (const auto& t : kTests) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(state::item_count_test(s, t.member, t.kind, t.id, t.value, t.code, t.extra), t.holds);
  }
  // The third argument limits how many slots come back. Without it all forty are returned, free
  // ones included, and a member without a list gives an empty vector.
  EXPECT_EQ(state::inventory_slots(s, 3, 2), (std::vector<Slot>{item(0, 1, 1), item(10, 4, 6)}));
  EXPECT_EQ(state::inventory_slots(s, 3).size(), 40u);
  EXPECT_TRUE(state::inventory_slots(s, 21).empty());
}

// Learning may store another id than the one given: 3, 4 and 5 all end up as 2, while 303 stays
// 303. Only the learned id is mapped; a 5 that already stands in the list is kept. If the mapped
// id is held, the list is left alone, unsorted order included.
TEST(EventState, SkillsAreLearnedOnceAndKeptSorted) {
  // Has to exist before the cases run, since it gathers what they report. It ends up with one
  // report for stored skill 2 and one for 303; the cases with a held skill, a full list or no list
  // add none. Reports carry the stored id, not the one asked for.
  events::testkit::EventLog journal;
  const ImageCase kCases[] = {
      {"skill 4 is stored as 2", [](SaveData& s) { put_skills(s, kMember2Skills, {10}); },
       [](SaveData& s) { state::learn_skill(s, 2, 4); }, [](SaveData& s) { put_skills(s, kMember2Skills, {2, 10}); }},
      {"a skill already there changes nothing, not even the order",
       [](SaveData& s) { put_skills(s, kMember2Skills, {10, 2}); }, [](SaveData& s) { state::learn_skill(s, 2, 5); },
       nullptr},
      {"ids of 304 and above leave the list", [](SaveData& s) { put_skills(s, kMember2Skills, {400, 5, 304}); },
       [](SaveData& s) { state::learn_skill(s, 2, 303); },
       [](SaveData& s) { put_skills(s, kMember2Skills, {5, 303}); }},
      {"a full list takes nothing and is sorted",
       [](SaveData& s) {
         std::vector<std::uint16_t> ids;
         // Ids fall from 100 to 81. The list has no free entry for 7, yet the sort still runs, so
         // the same twenty come back as 81 to 100.
         for (std::uint16_t k = 0; k < 20; ++k) ids.push_back(static_cast<std::uint16_t>(100 - k));
         put_skills(s, kMember2Skills, ids);
       },
       [](SaveData& s) { state::learn_skill(s, 2, 7); },
       [](SaveData& s) {
         std::vector<std::uint16_t> ids;
         for (std::uint16_t k = 0; k < 20; ++k) ids.push_back(static_cast<std::uint16_t>(81 + k));
         put_skills(s, kMember2Skills, ids);
       }},
      {"member 21 has no list", nullptr, [](SaveData& s) { state::learn_skill(s, 21, 7); }, nullptr},
  };
  run_cases(kCases);
  // Only the first learned a skill.
  EXPECT_EQ(journal.take(), (std::vector<events::Event>{events::LearnedSkill{2, 2}, events::LearnedSkill{2, 303}}));

  SaveData s = base_image();
  // base_image frees only the inventories, so the skill list is emptied here by hand. The journal
  // was drained by the take above and holds only what the next calls report.
  put_skills(s, kMember2Skills, {});
  state::learn_skill(s, 2, 3);
  state::learn_skill(s, 2, 3);
  // As sixteen bits -3 is 0xFFFD, far above the limit of 304, so the sort drops it.
  state::learn_skill(s, 2, -3);  // stored, then sorted out of the list, and never reported
  EXPECT_EQ(journal.take(), (std::vector<events::Event>{events::LearnedSkill{2, 2}}));
  EXPECT_EQ(s.u16_at(kMember2Skills), 2);
  EXPECT_EQ(s.u16_at(kMember2Skills + 2), 0xFFFF);
}

// mark_recent works on two things per list: a set of 160 bits, 20 bytes from 20452 on, and the
// history of 64 ids. Member points are held between 0 and a cap picked by the last argument: 400 +
// 200 stops at 500 with index 2, and 100 - 30000 gives 0. For block bits, event 3 has its word at
// 8 * 3 = 24; a count of 3 turns 0x40 into 0x47, and block 70 wraps to bit 70 - 64 = 6.
TEST(EventState, ProgressWordsListsAndPoints) {
  const ImageCase kCases[] = {
      {"marking one id twice leaves a hole", [](SaveData& s) { put_history(s, 2, {5, 6}); },
       [](SaveData& s) {
         state::mark_recent(s, 2, 7);
         state::mark_recent(s, 2, 7);
       },
       [](SaveData& s) {
         // The second mark puts 7 in front again and blanks the older 7 to -1 instead of closing
         // the gap, so 5 and 6 move back by two places in total.
         put_history(s, 2, {7, -1, 5, 6});
         s.set_u32(20452 + 40, 1u << 7);
       }},
      {"an id past the set only enters the history", [](SaveData& s) { put_history(s, 0, {}); },
       [](SaveData& s) { state::mark_recent(s, 0, 160); }, [](SaveData& s) { put_history(s, 0, {160}); }},
      {"the last id of the set", [](SaveData& s) { put_history(s, 4, {}); },
       [](SaveData& s) { state::mark_recent(s, 4, 159); },
       [](SaveData& s) {
         put_history(s, 4, {159});
         // List 4 has its set at 20452 + 4 * 20. Id 159 is word 159 / 32 = 4, hence the 16 bytes,
         // and bit 31, the last one of the set.
         s.set_u32(20452 + 80 + 16, 1u << 31);
       }},
      {"list 5 does nothing", nullptr, [](SaveData& s) { state::mark_recent(s, 5, 1); }, nullptr},
      {"points stop at the cap of index 2", [](SaveData& s) { s.set_u16(kMember2Points, 400); },
       [](SaveData& s) { state::add_member_points(s, 2, 200, 2); }, [](SaveData& s) { s.set_u16(kMember2Points, 500); }},
      {"a large negative amount stores 0", [](SaveData& s) { s.set_u16(kMember19Points, 100); },
       [](SaveData& s) { state::add_member_points(s, 19, -30000, 1); },
       [](SaveData& s) { s.set_u16(kMember19Points, 0); }},
      {"a cap index past the table caps at 1000", nullptr,
       [](SaveData& s) { state::add_member_points(s, 2, 2000, 9); },
       [](SaveData& s) { s.set_u16(kMember2Points, 1000); }},
      {"member 21 has no points", nullptr, [](SaveData& s) { state::add_member_points(s, 21, 5, 1); }, nullptr},
      {"gold", nullptr,
       [](SaveData& s) {
         state::set_gold(s, 0, 1234);
         state::set_gold(s, 20, 7);
         // Member 21 is the first without a record; the expectation lists no write for it.
         state::set_gold(s, 21, 9);
       },
       [](SaveData& s) {
         s.set_u32(29832 + 20, 1234);
         // Members 0 and 20 lie in different blocks, and the later one is indexed by the full
         // member number, not from 0.
         s.set_u32(31340 + 220 * 20 + 20, 7);
       }},
      {"event word 512 is none", nullptr, [](SaveData& s) { state::set_event_word(s, 512, ~0ull); }, nullptr},
      {"event word 511", nullptr, [](SaveData& s) { state::set_event_word(s, 511, 5); },
       [](SaveData& s) { s.set_u64(kWord + 8 * 511, 5); }},
      {"a full quad set takes no new record", put_full_quads, [](SaveData& s) { state::add_quad(s, {9, 9, 9, 9}); },
       nullptr},
      {"a record already there is not added twice",
       [](SaveData& s) {
         // All bytes 0xFF make every entry free, so a second copy would have room. Only the match
         // with entry 2 can keep the record out.
         s.set_bytes(state::kQuads, std::vector<std::uint8_t>(128, 0xFF));
         // The first value of a record is the lowest byte: {4, 3, 2, -1} packs to 0xFF020304, with
         // -1 cut to 0xFF.
         s.set_u32(state::kQuads + 8, 0xFF020304);
       },
       [](SaveData& s) { state::add_quad(s, {4, 3, 2, -1}); }, nullptr},
      {"a new record takes the first free entry and keeps low bytes",
       [](SaveData& s) {
         s.set_bytes(state::kQuads, std::vector<std::uint8_t>(128, 0xFF));
         // A record of four zeros counts as taken, so the new one goes to entry 1. Its values keep
         // their low bytes: 1, 0x02 from 0x102, 0xFE from -2, and 3, read together as 0x03FE0201.
         s.set_u32(state::kQuads, 0);
       },
       [](SaveData& s) { state::add_quad(s, {1, 0x102, -2, 3}); },
       [](SaveData& s) { s.set_u32(state::kQuads + 4, 0x03FE0201); }},
      {"removing frees every equal entry of a full set",
       [](SaveData& s) {
         put_full_quads(s);
         // Repeats entry 0 in the last entry, so a removal that stops at its first match, or one
         // entry early, is caught.
         s.set_u32(state::kQuads + 4 * 31, 0x01020300);
       },
       [](SaveData& s) { state::remove_quad(s, {0, 3, 2, 1}); },
       [](SaveData& s) {
         s.set_u32(state::kQuads, 0xFFFFFFFF);
         s.set_u32(state::kQuads + 4 * 31, 0xFFFFFFFF);
       }},
      {"block bits: a count of 0 writes the word back unchanged", [](SaveData& s) { s.set_u64(kWord + 24, 0x40); },
       [](SaveData& s) { state::set_flag_bits(s, 3, 0); }, nullptr},
      {"block bits: a count of 3", [](SaveData& s) { s.set_u64(kWord + 24, 0x40); },
       [](SaveData& s) { state::set_flag_bits(s, 3, 3); }, [](SaveData& s) { s.set_u64(kWord + 24, 0x47); }},
      {"block bits: a count of 64 or more sets every bit", nullptr,
       [](SaveData& s) { state::set_flag_bits(s, 3, 200); }, [](SaveData& s) { s.set_u64(kWord + 24, ~0ull); }},
      {"block 70 is bit 6", nullptr, [](SaveData& s) { state::set_flag_bit(s, 3, 70); },
       [](SaveData& s) { s.set_u64(kWord + 24, 0x40); }},
      {"block bits of event 512 go nowhere", nullptr,
       [](SaveData& s) {
         state::set_flag_bits(s, 512, 3);
         state::set_flag_bit(s, 600, 1);
       },
       nullptr},
  };
  run_cases(kCases);
}

// Positions in a bit array follow bit_position: word n / 32, bit n mod 32. The story area cases
// write to two places, the history and bit set of the entry's server, and the keyword bits from
// 21052 on. Mail states are bytes from 8804 on, where 1 stands for new and 4 for read.
TEST(EventState, TheHostsFamilyWritesTheAddressBookItemsMailsAndAreas) {
  const ImageCase kCases[] = {
      {"member 33 is bit 1 of both words", nullptr, [](SaveData& s) { state::add_member(s, 33); },
       [](SaveData& s) {
         s.set_u32(8736, 2);
         s.set_u32(8748, 2);
       }},
      {"desktop items 0 and 1 are both bit 0", nullptr,
       [](SaveData& s) {
         // Item n is stored as bit n - 1, with anything below 1 treated as 1. So 0, 1 and -7 all
         // give bit 0, and item 40 in the next case gives 39, which is word 1, bit 7. Each kind
         // has its own 12 bytes: 8760, 8772 and 8784.
         state::add_desktop_item(s, 0, 0);
         state::add_desktop_item(s, 0, 1);
         state::add_desktop_item(s, 2, -7);
       },
       [](SaveData& s) {
         s.set_u32(8760, 1);
         s.set_u32(8784, 1);
       }},
      {"desktop item 40 of kind 1 is word 1 bit 7", nullptr, [](SaveData& s) { state::add_desktop_item(s, 1, 40); },
       [](SaveData& s) { s.set_u32(8772 + 4, 1u << 7); }},
      {"kind 3 changes nothing", nullptr, [](SaveData& s) { state::add_desktop_item(s, 3, 5); }, nullptr},
      {"mail -1 changes nothing", nullptr,
       [](SaveData& s) {
         state::deliver_mail(s, false, -1);
         state::deliver_mail(s, true, -1);
       },
       nullptr},
      {"only new: a state byte already set changes nothing", [](SaveData& s) { s.set_u8(8804 + 5, 4); },
       [](SaveData& s) { state::deliver_mail(s, true, 5); }, nullptr},
      {"only new: a mail not yet there is new", nullptr, [](SaveData& s) { state::deliver_mail(s, true, 5); },
       [](SaveData& s) {
         s.set_u8(8804 + 5, 1);
         s.set_u16(9316, 5);
       }},
      {"not only new: delivered as read though its byte is set", [](SaveData& s) { s.set_u8(8804 + 5, 1); },
       [](SaveData& s) {
         // Delivering twice shows that a repeat is harmless: the state byte goes from 1 to 4 and
         // stays there, and the id is not entered at 9316 a second time.
         state::deliver_mail(s, false, 5);
         state::deliver_mail(s, false, 5);
       },
       [](SaveData& s) {
         s.set_u8(8804 + 5, 4);
         s.set_u16(9316, 5);
       }},
      {"a story area without an entry goes to server 0 and keyword bit 0", [](SaveData& s) { put_history(s, 0, {}); },
       [](SaveData& s) { state::add_story_area(s, 9, std::nullopt); },
       [](SaveData& s) {
         put_history(s, 0, {9});
         s.set_u32(20452, 1u << 9);
         s.set_u32(21052, 1);
       }},
      {"an entry whose second word is no keyword", [](SaveData& s) { put_history(s, 2, {}); },
       [](SaveData& s) {
         StoryAreaEntry e;
         // The words give keyword bits 4, 0 and 40: the missing middle one falls back to bit 0, as
         // an absent entry does. Bit 40 is word 1, bit 8. Server 2 selects the history list and
         // set.
         e.words = {4, std::nullopt, 40};
         e.server = 2;
         state::add_story_area(s, 33, e);
       },
       [](SaveData& s) {
         put_history(s, 2, {33});
         s.set_u32(20452 + 40 + 4, 1u << 1);
         s.set_u32(21052, 1u << 4 | 1u);
         s.set_u32(21052 + 4, 1u << 8);
       }},
      {"a server past the lists and keywords past the set touch only what is there", nullptr,
       [](SaveData& s) {
         StoryAreaEntry e;
         // 480 is one past the fifteen words of keywords and -32 has no position, so both are
         // dropped. -1 still lands on bit 31 of word 0. Server 5 has no list, so no history
         // changes either.
         e.words = {480, -32, -1};
         e.server = 5;
         state::add_story_area(s, 1, e);
       },
       [](SaveData& s) { s.set_u32(21052, 1u << 31); }},
      {"the recording host looks up no entry", [](SaveData& s) { put_history(s, 0, {}); },
       [](SaveData& s) {
         RecordingHost host(s);
         host.add_story_area(9);
         // The host edits the image it holds in save, so that image has to be copied back for
         // run_cases to compare it.
         s = host.save;
       },
       [](SaveData& s) {
         put_history(s, 0, {9});
         s.set_u32(20452, 1u << 9);
         s.set_u32(21052, 1);
       },
       {"WARN: event host: `story_area` is not ported by this host (the default ran)"}},
      {"bits of an array", nullptr,
       [](SaveData& s) {
         // Five words hold bits 0 to 159: 37 is word 1, bit 5, while 160 and -32 fall outside. Bit
         // 3 is set and then cleared, so it must not appear in the expectation.
         state::set_bit(s, 20552, 5, 37);
         state::set_bit(s, 20552, 5, 160);
         state::set_bit(s, 20552, 5, -32);
         state::set_bit(s, 20552, 5, -1);
         state::set_bit(s, 20552, 5, 3);
         state::clear_bit(s, 20552, 5, 3);
         state::clear_bit(s, 20552, 5, 500);
       },
       [](SaveData& s) {
         s.set_u32(20552 + 4, 1u << 5);
         s.set_u32(20552, 1u << 31);
       }},
      {"bounded arrays", nullptr,
       [](SaveData& s) {
         // Arguments are offset, element count, index and value. Index 3 of 4 reaches byte 103; 4
         // and -1 are dropped. For words the index is scaled by four, so index 1 from 200 is 204.
         state::write_byte_in(s, 100, 4, 3, 7);
         state::write_byte_in(s, 100, 4, 4, 7);
         state::write_byte_in(s, 100, 4, -1, 7);
         state::write_u32_in(s, 200, 2, 1, 0xAABBCCDD);
         state::write_u32_in(s, 200, 2, 2, 1);
         state::write_u32(s, 300, 9);
       },
       [](SaveData& s) {
         s.set_u8(103, 7);
         s.set_u32(204, 0xAABBCCDD);
         s.set_u32(300, 9);
       }},
  };
  run_cases(kCases);
}

// Reads out of range answer in two ways. Bounded arrays give nullopt, which a caller can tell from
// a stored 0, while event words, points and gold simply give 0.
TEST(EventState, ReadsGiveNothingOutOfRange) {
  SaveData s = base_image();
  s.set_u8(103, 7);
  s.set_u32(204, 0xAABBCCDD);
  s.set_u64(kWord + 8 * 511, 42);
  s.set_u16(kMember19Points, 321);
  s.set_u32(31340 + 220 * 19 + 20, 99);
  EXPECT_EQ(state::byte_in(s, 100, 4, 3), 7);
  EXPECT_EQ(state::byte_in(s, 100, 4, 4), std::nullopt);
  EXPECT_EQ(state::byte_in(s, 100, 4, -1), std::nullopt);
  EXPECT_EQ(state::u32_in(s, 200, 2, 1), 0xAABBCCDDu);
  EXPECT_EQ(state::u32_in(s, 200, 2, 2), std::nullopt);
  EXPECT_EQ(state::read_u32(s, 204), 0xAABBCCDDu);
  EXPECT_EQ(state::event_word(s, 511), 42u);
  EXPECT_EQ(state::event_word(s, 512), 0u);
  EXPECT_EQ(state::member_points(s, 19), 321);
  EXPECT_EQ(state::member_points(s, 21), 0);
  EXPECT_EQ(state::gold(s, 19), 99u);
  EXPECT_EQ(state::gold(s, 21), 0u);
}

// Negative bit numbers divide toward zero while the bit is taken from the low five bits: -1 gives
// word 0, bit 31, and -31 gives word 0, bit 1. Only from -32 on is the word negative, and then
// there is no position.
TEST(EventState, BitPositionsAndAngles) {
  struct Bit {
    std::int32_t n;
    std::optional<BitPosition> at;
  } kBits[] = {
      {0, BitPosition{0, 1}},  {31, BitPosition{0, 0x80000000}}, {32, BitPosition{1, 1}},
      {-1, BitPosition{0, 0x80000000}}, {-31, BitPosition{0, 2}}, {-32, std::nullopt},
      {479, BitPosition{14, 0x80000000}},
  };
  for (const auto& b : kBits) {
    SCOPED_TRACE(b.n);
    EXPECT_EQ(bit_position(b.n), b.at);
  }
  // Angles are compared as raw float bits, so the result must be exact. 32768 units make half a
  // turn, and dividing by that power of two changes only the exponent: 1 and 16384 share pi's
  // mantissa bits, 0x490FDB.
  struct Angle {
    std::int16_t angle;
    std::uint32_t bits;
  } kAngles[] = {
      {16384, 0x3FC90FDB},   // a quarter turn
      {-32768, 0xC0490FDB},  // half a turn back
      {0, 0},
      {1, 0x38C90FDB},
  };
  for (const auto& a : kAngles) {
    SCOPED_TRACE(a.angle);
    EXPECT_EQ(half_turns_to_radians(a.angle), a.bits);
  }
}

// A first argument other than 0 silences the report. Kinds 0 to 15 bound what is reported, so 16
// and -1 are dropped, as is the negative id. A negative count does not drop the event: -2 is
// reported as 0.
TEST(EventState, ItemGainsAreReportedUnlessQuiet) {
  events::testkit::EventLog journal;
  state::report_item_gain(0, 10, 5, 3);
  state::report_item_gain(0, 15, 0, -2);
  state::report_item_gain(1, 10, 5, 3);
  state::report_item_gain(0, 16, 5, 3);
  state::report_item_gain(0, -1, 5, 3);
  state::report_item_gain(0, 10, -1, 3);
  EXPECT_EQ(journal.take(), (std::vector<events::Event>{
                                events::GotItem{{10, 5}, 3, events::ItemSource::Event},
                                events::GotItem{{15, 0}, 0, events::ItemSource::Event},
                            }));
}

}  // namespace
}  // namespace tovel::event
