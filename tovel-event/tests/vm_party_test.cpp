// The party, item and save-state instructions: each row runs its instructions against a
// scripted host and compares the host's lines and the save image byte by byte.
#include <gtest/gtest.h>

#include "tovel/event/vm/exec.h"
#include "vm_diff.h"
#include "vm_driver.h"

namespace tovel::event {
namespace party_cases {

using test::ins;
using test::run_instructions;
using test::VmDriver;

using test::Lines;
using test::Prepare;
// Stands for "some change, whatever it is". A real diff contains offsets, so it cannot be mistaken
// for this mark.
constexpr const char* kSomeChange = "*";

// Volume is a column here because some results depend on it: friendship 300 is capped at 250 in
// the first volume but stored whole in the fourth, as 0x012C.
struct Case {
  const char* name;
  std::vector<ScriptInstruction> list;
  Lines lines;
  const char* save;  // the save diff, or kSomeChange
  Prepare prepare = {};
  int mode = 2;
  std::uint8_t volume = 0;
};

// Members are bits of two 32-bit words: who can be called now, and the set saved while calls are
// locked. 0x00040001 stands for members 0 and 18, and bit 31 of the first word is the lock.
Prepare calls(std::uint32_t callable, std::uint32_t saved) {
  return [=](VmDriver& d) { d.host.save.set_u32(8740, callable), d.host.save.set_u32(8744, saved); };
}
Prepare byte_at(std::size_t at, std::uint8_t v) {
  return [=](VmDriver& d) { d.host.save.set_u8(at, v); };
}
// The diff lists just the bytes that differ. From 9999998 (0x98967E), adding 100 stops at 9999999
// (0x98967F), so a single byte changes, "7e>7f".
Prepare gold(std::uint32_t v) {
  return [=](VmDriver& d) { d.host.save.set_u32(29852, v); };
}
// Gives the host a record for this area code. Without one, the host is still asked, and gate_mark
// writes to the first server list.
Prepare story_area(std::int16_t code, std::int32_t server, std::uint16_t key_item = 0, std::uint32_t count = 0) {
  return [=](VmDriver& d) {
    StoryAreaEntry e;
    e.server = server;
    // The item goes into the second place and the first keeps its default. With item 7 and count
    // 1, virus_core at once lowers the stored count at 3331 from 2 to 1.
    e.key_items[1] = {key_item, count};
    d.host.story_areas[code] = e;
  };
}
Prepare free_bans() {
  return [](VmDriver& d) {
    // The ban table is 128 bytes, or 32 entries of four, and 0xFF marks a free entry. Zeroed bytes
    // count as taken, which is why the full-table row needs no preparation.
    for (std::size_t k = 0; k < 128; ++k) d.host.save.set_u8(25928 + k, 0xFF);
  };
}
Prepare empty_list_of_3() {
  return [](VmDriver& d) {
    // Each item word holds a 16-bit number, a category byte and a count byte, low byte first.
    // 0x00FFFFFF is therefore an empty slot with count 0, and adding two of item 7 in category 10
    // turns its bytes into 07 00 0a 02.
    for (std::size_t k = 0; k < 40; ++k) d.host.save.set_u32(528 + 4 * k, 0x00FFFFFF);
    // The host would accept the item if it were asked. A row that still sees the item written to
    // the save therefore shows that the question was skipped.
    d.host.spc_item = true;
  };
}
// Runs a before b, so b wins where both write the same byte.
Prepare both(Prepare a, Prepare b) {
  return [=](VmDriver& d) { a(d), b(d); };
}

// Operands are narrowed before use. Status 4 is byte 25852 and wraps: 254 + 3 becomes 1, and 0 - 1
// becomes 0xFF. Town 259 is town 3, since 259 - 256 = 3. Gate 12 is bit 4 of byte 20553, and
// server list 2 puts the same bit 40 bytes further on. Values past a table's end, such as status
// 80 or town 20, must change nothing.
const Case kCases[] = {
    // Calls: callable {0, 18}, then the lock and the changes while locked.
    {"call_lock in the first volume", {ins(83)}, {}, "8740:01>00 8743:00>80 8744:00>01 8746:00>04",
     calls(0x00040001, 0)},
    {"call_on 2 while locked", {ins(80, {2})}, {}, "8740:00>04 8744:01>05", calls(0x80040000, 0x00040001)},
    {"call_on_later 3 while locked", {ins(81, {3})}, {}, "8744:05>0d", calls(0x80040004, 0x00040005)},
    {"call_on_later 3 unlocked", {ins(81, {3})}, {}, "8740:00>08", calls(0, 0)},
    {"call_off 2 while locked", {ins(82, {2})}, {}, "8740:04>00 8744:05>01", calls(0x80040004, 0x00040005)},
    {"call_unlock", {ins(84)}, {}, "8740:04>0d 8743:80>00 8744:0d>00 8746:04>00", calls(0x80040004, 0x0004000D)},
    {"call_lock in a later volume", {ins(83)}, {}, "8740:01>00 8742:04>00 8743:00>80 8744:00>01 8746:00>04",
     calls(0x00040001, 0), 2, 1},
    {"member_add 3", {ins(78, {3})}, {}, "8736:00>08 8748:00>08"},
    {"exp_on 35 is bit 3", {ins(85, {35})}, {}, "8748:00>08"},
    {"exp_off 3", {ins(86, {3})}, {}, "8748:0f>07", byte_at(8748, 0x0F)},
    {"save_party", {ins(87)}, {"? party"}, "8752:00>09",
     [](VmDriver& d) { d.host.members = PartyAnswer{{0, 3, -1}, 2}; }},
    {"save_party applied at once", {ins(87)}, {}, "", [](VmDriver& d) { d.host.members = PartyAnswer{{0, 3, -1}, 2}; },
     1},
    // Gold.
    {"gold_add -5 from 3", {ins(95, {0, -5})}, {}, "29852:03>00", gold(3)},
    {"gold_add 100 from 9999998", {ins(95, {0, 100})}, {}, "29852:7e>7f", gold(9999998)},
    {"gold_add for member 21", {ins(95, {21, 100})}, {}, ""},
    // Statuses.
    {"status_sub 4 1 from 0", {ins(139, {4, 1})}, {}, "25852:00>ff"},
    {"status_set 200", {ins(137, {200, 1})}, {}, ""},
    {"status_set 79 258 keeps the low byte", {ins(137, {79, 258})}, {}, "25927:00>02"},
    {"status_set 80", {ins(137, {80, 1})}, {}, ""},
    {"status_add 4 3 from 254", {ins(138, {4, 3})}, {}, "25852:fe>01", byte_at(25852, 254)},
    {"status_add -1", {ins(138, {-1, 3})}, {}, ""},
    // Friendship, capped by volume.
    {"friendship 2 300 in the first volume", {ins(148, {2, 300})}, {}, "30490:00>fa"},
    {"friendship 2 300 in the fourth volume", {ins(148, {2, 300})}, {}, "30490:00>2c 30491:00>01", {}, 2, 3},
    {"friendship 2 -1000", {ins(148, {2, -1000})}, {}, "30490:64>00", byte_at(30490, 100)},
    // Talk counts.
    {"talk_num 1 9 with parody", {ins(141, {1, 9})}, {}, "8717:05>00", both(byte_at(33835, 1), byte_at(8717, 5))},
    {"talk_num 1 9", {ins(141, {1, 9})}, {}, "8717:00>09"},
    {"talk_num 19 9", {ins(141, {19, 9})}, {}, "35273:00>09"},
    {"talk_num 21 9", {ins(141, {21, 9})}, {}, ""},
    // Gates, towns and areas.
    {"gate_mark 12 with no record", {ins(90, {12})}, {"? story_area 12"}, "20553:00>10"},
    {"gate_mark 12 with server list 7", {ins(90, {12})}, {"? story_area 12"}, "", story_area(12, 7)},
    {"gate_mark 12 with server list 2", {ins(90, {12})}, {"? story_area 12"}, "20593:00>10", story_area(12, 2)},
    {"gate_unmark 12", {ins(91, {12})}, {"? story_area 12"}, "20553:ff>ef", byte_at(20553, 0xFF)},
    {"gate_mark -40 has no bit", {ins(90, {-40})}, {"? story_area -40"}, ""},
    {"gate_add", {ins(88, {12})}, {"? story_area 12"}, kSomeChange},
    {"area_ban twice keeps one entry", {ins(128, {1, 2, 3, 4}), ins(128, {1, 2, 3, 4})}, {},
     "25928:ff>01 25929:ff>02 25930:ff>03 25931:ff>04", free_bans()},
    {"area_ban then area_unban", {ins(128, {1, 2, 3, 4}), ins(129, {1, 2, 3, 4})}, {}, "", free_bans()},
    {"area_ban into a full table", {ins(128, {1, 2, 3, 4})}, {}, ""},
    {"area_ban -1 258 compares low bytes", {ins(128, {-1, 258, 3, 4})}, {}, "25929:ff>02 25930:ff>03 25931:ff>04",
     free_bans()},
    {"protect 40", {ins(140, {40})}, {}, "26061:00>01"},
    {"virus_core in a frame", {ins(124, {9})}, {}, "", story_area(9, 0, 7, 1)},
    {"virus_core at once without a record", {ins(124, {9})}, {"? story_area 9"}, "26057:00>02", {}, 1},
    {"virus_core at once takes the key items", {ins(124, {9})}, {"? story_area 9"}, "3331:02>01 26057:00>02",
     both(story_area(9, 0, 7, 1), byte_at(3331, 2)), 1},
    {"town_move 3", {ins(125, {3})}, {}, "8756:00>08"},
    {"town_move 12", {ins(125, {12})}, {}, "8757:00>10"},
    {"town_move 259 is town 3", {ins(125, {259})}, {}, "8756:00>08"},
    {"town_move 20", {ins(125, {20})}, {}, ""},
    {"last_town -1", {ins(154, {-1})}, {}, "33830:00>ff"},
    // Items.
    {"item_add taken by add_spc_item", {ins(92, {3, 2, 40, 1})}, {"? add_spc_item 3 2 40 1"}, "",
     [](VmDriver& d) { d.host.spc_item = true; }},
    {"item_add of a key item asks nothing", {ins(92, {0, 15, 7, 2})}, {}, "3331:00>02",
     [](VmDriver& d) { d.host.spc_item = true; }},
    {"item_add of category 10 asks nothing", {ins(92, {3, 10, 7, 2})}, {}, "528:ff>07 529:ff>00 530:ff>0a 531:00>02",
     empty_list_of_3()},
    {"item_add at once asks nothing", {ins(92, {3, 2, 40, 1})}, {}, "528:ff>28 529:ff>00 530:ff>02 531:00>01",
     empty_list_of_3(), 1},
    {"item_del", {ins(94, {0, 15, 7, 1})}, {}, "3331:02>01", byte_at(3331, 2)},
    // Counters and single bytes.
    {"clear_count", {ins(147)}, {}, "33834:00>01"},
    {"clear_count with parody", {ins(147)}, {}, "", byte_at(33835, 1)},
    {"clear_count at once", {ins(147)}, {}, "", {}, 1},
    {"clear_count wraps", {ins(147)}, {}, "33834:ff>00", byte_at(33834, 0xFF)},
    {"crisis 5", {ins(115, {5})}, {}, "26482:00>01"},
    {"crisis 0", {ins(115, {0})}, {}, "26482:01>00", byte_at(26482, 1)},
    {"quell_drain", {ins(126)}, {}, kSomeChange},
};

// The save-state instructions are compared by their diff, so a stray write elsewhere in the image
// fails the row as well as a wrong value.
TEST(EventParty, EverySaveStateInstruction) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    VmDriver d({}, c.volume);
    // Whether the host was asked is part of the result: item_add asks "? add_spc_item" in a normal
    // run, but not for a key item, for category 10 or at once.
    d.host.record_queries = true;
    if (c.prepare) c.prepare(d);
    const test::FamilyRun r = run_instructions(d, c.list, c.mode);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.lines, c.lines);
    // Comparing through string_view looks at the characters; comparing the two pointers would
    // depend on where the literals are stored.
    if (std::string_view(c.save) == kSomeChange) {
      // Says no more than that the save changed; the exact bytes are not checked for these rows.
      EXPECT_NE(r.save, "");
    } else {
      EXPECT_EQ(r.save, c.save);
    }
    EXPECT_EQ(r.work, "") << "the save-state family leaves the event state alone";
  }
}

TEST(EventParty, CallLockSequence) {
  // The whole sequence in the first volume, read back as member sets.
  VmDriver d({}, 0);
  // Members 0 and 18 can be called and nothing is saved yet. One driver serves the whole test,
  // because each step starts from the words the previous one left.
  d.host.save.set_u32(8740, 0x00040001);
  // Reads the save again at each use, so it shows the state after the latest step.
  const auto bits = [&](std::size_t at) { return d.host.save.u32_at(at); };
  // The lock copies the callable set into the saved word, sets bit 31 and, in the first volume,
  // leaves member 18 callable. In a later volume member 18 is dropped too, as the table row shows.
  run_instructions(d, {ins(83)});
  EXPECT_EQ(bits(8744), 0x00040001u);
  EXPECT_EQ(bits(8740), 0x80040000u);
  // While locked, call_on adds member 2 to both words, so the change holds now and after the
  // unlock.
  run_instructions(d, {ins(80, {2})});
  EXPECT_EQ(bits(8740), 0x80040004u);
  EXPECT_EQ(bits(8744), 0x00040005u);
  // call_on_later reaches just the saved word while locked: member 3 turns 0x5 into 0xD there and
  // is not callable yet.
  run_instructions(d, {ins(81, {3})});
  EXPECT_EQ(bits(8744), 0x0004000Du);
  EXPECT_EQ(bits(8740), 0x80040004u);
  // The unlock makes the saved set the callable one, which brings back member 0, adds member 3 and
  // clears bit 31. The saved word is then emptied.
  run_instructions(d, {ins(84)});
  EXPECT_EQ(bits(8740), 0x0004000Du);
  EXPECT_EQ(bits(8744), 0u);
}

}  // namespace party_cases
}  // namespace tovel::event
