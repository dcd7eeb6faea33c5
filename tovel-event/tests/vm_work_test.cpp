// The machine's work state: places, points, the busy count, the two flag groups, the
// bands of event numbers and the numbers of messages.
#include <gtest/gtest.h>

#include "tovel/event/vm/work.h"
#include "vm_driver.h"

namespace tovel::event {
namespace work_cases {

using test::event;
using test::setting;
using test::VmDriver;

constexpr std::uint64_t kGroupA = 0x3FFFF;      // bits 0 to 17
// Bit 18 belongs to neither mask. One case below starts with just that bit set, fills group B and
// expects it kept, so a mask widened by one bit at either group's edge fails there.
constexpr std::uint64_t kGroupB = 0x1FF80000;   // bits 19 to 28

// With all_but the group's bits other than bit n change and bit n keeps its old value, set or
// clear. Without it, -1 takes the whole group, and another n names a single bit modulo 32: 40
// gives 40 - 32 = 8, so the result is 0x100 even though group_b is true and bit 8 lies in group A.
TEST(EventVmWork, FlagGroupsSetAndClear) {
  struct Case {
    const char* name;
    bool set;
    std::int32_t n;
    bool all_but, group_b;
    std::uint64_t before, after;
  } kCases[] = {
      {"all but 5 in group A, bit 5 clear", true, 5, true, false, 0, kGroupA & ~std::uint64_t{0x20}},
      {"all but 5 in group A, bit 5 kept", true, 5, true, false, 0x20, kGroupA},
      {"bit 5", true, 5, false, false, 0, 0x20},
      {"bit 40 is bit 8", true, 40, false, true, 0, 0x100},
      {"-1 sets group A", true, -1, false, false, 0, kGroupA},
      {"-1 sets group B", true, -1, false, true, std::uint64_t{1} << 18, kGroupB | std::uint64_t{1} << 18},
      {"all but 20 in group B", true, 20, true, true, 0, kGroupB & ~(std::uint64_t{1} << 20)},
      {"clear -1 in group B", false, -1, false, true, ~std::uint64_t{0}, ~kGroupB},
      {"clear all but 3 in group A", false, 3, true, false, ~std::uint64_t{0}, ~(kGroupA & ~std::uint64_t{8})},
      {"clear bit 63 is bit 31", false, 63, false, false, ~std::uint64_t{0}, ~(std::uint64_t{1} << 31)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EventState s;
    s.operate_set = c.before;
    (c.set ? set_flags : clear_flags)(s, c.n, c.all_but, c.group_b);
    // The whole 64-bit word is compared, so a stray change outside the chosen group fails the case
    // too.
    EXPECT_EQ(s.operate_set, c.after);
  }
}

TEST(EventVmWork, PlacesAndPointsFillTheFirstFreeSlot) {
  EventState s;
  // The first sixteen calls store the numbers 0 to 9 and then 0 to 5, which fills the table; the
  // last call brings 99 and finds no room.
  for (std::int32_t k = 0; k < 17; ++k) add_point(s, k == 16 ? 99 : k % 10, static_cast<std::uint16_t>(k), 7);
  EXPECT_EQ(find_point(s, 99), std::nullopt) << "a seventeenth point is ignored";
  // Number 3 is stored at k = 3 and again at k = 13. The second field tells the two apart: 3 for
  // the first, 13 for the second.
  EXPECT_EQ(find_point(s, 3), (SetPointSlot{3, 3, 7})) << "a number present twice answers the first";
  EXPECT_EQ(find_point(s, -1), std::nullopt);

  // Writing posnum alone is enough to mark a slot as used, so the next add_place lands in slot 1.
  s.positions[0].posnum = 5;  // taken
  add_place(s, {1, 2, 3}, 8, 0x3FC90FDB, 4, 5);
  // The fourth word, 0x3F800000, is not among the arguments: add_place supplies it.
  EXPECT_EQ(find_place(s, 8), (PositionSlot{1, 2, 3, 0x3F800000, 8, 0x3FC90FDB, 4, 5}));
  EXPECT_EQ(s.positions[1].posnum, 8);
  // Slots 0 and 1 are in use, so fourteen remain: 100 to 113 go into slots 2 to 15, and 114 to 119
  // are dropped.
  for (std::int32_t k = 0; k < 20; ++k) add_place(s, {0, 0, 0}, 100 + k, 0, 0, 0);
  EXPECT_EQ(s.positions[15].posnum, 113);
  EXPECT_EQ(find_place(s, 114), std::nullopt) << "a full table takes nothing";
}

// Keys 3 and 4 count as busy and 5 does not. The total lives in the state and each call adds to
// it, so calling twice on unchanged slots gives 3 and then 6; a caller that wants a fresh count
// must reset first.
TEST(EventVmWork, BusySlotsAddToARunningTotal) {
  EventState s;
  s.busy_slots[0].key = 3;
  s.busy_slots[5].key = 4;
  s.busy_slots[6].key = 0x10003;  // reads 3 as 16 bits
  s.busy_slots[7].key = 5;
  s.busy_slots[16].key = 3;  // past the first sixteen
  EXPECT_EQ(count_busy_slots(s), 3u);
  EXPECT_EQ(count_busy_slots(s), 6u);
  VmDriver d({}, 0);
  // The copy brings a total of 6 and three busy slots. A reset that cleared just the slots would
  // leave 6 at the next count, and one that cleared just the total would give 3.
  d.vm.state = s;
  d.vm.reset_state();
  EXPECT_EQ(count_busy_slots(d.vm.state), 0u) << "the reset frees every slot and the total";
}

// Kinds outside 1 to 4 take the nearest end's row: -3 reads as 1 and 90 reads as 4.
TEST(EventVmWork, PointBandsByKind) {
  using B = std::array<PointBand, 5>;
  struct Case {
    std::int32_t kind;
    B bands;
  } kCases[] = {
      {-3, B{{{0, 50}, {50, 100}, {150, 200}, {250, 300}, {350, 400}}}},
      {1, B{{{0, 50}, {50, 100}, {150, 200}, {250, 300}, {350, 400}}}},
      {2, B{{{50, 100}, {100, 150}, {150, 200}, {250, 300}, {350, 400}}}},
      {3, B{{{50, 100}, {150, 200}, {200, 250}, {250, 300}, {350, 400}}}},
      {4, B{{{50, 100}, {150, 200}, {250, 300}, {300, 350}, {350, 400}}}},
      {90, B{{{50, 100}, {150, 200}, {250, 300}, {300, 350}, {350, 400}}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(point_bands(c.kind), c.bands);
  }
  EXPECT_EQ(point_bands(3)[2], (PointBand{200, 250}));
}

TEST(EventVmWork, MessageNumbersByEventAndIndex) {
  ScriptEvent e = event(40, {});
  e.messages = {make_message(11, std::nullopt, std::vector<std::string>{"a"}),
                make_message(12, std::nullopt, std::vector<std::string>{"b"})};
  // The parody list is shorter than the main one, so index 1 gives 12 in the main list and nothing
  // here: there is no falling back from one list to the other.
  e.parody = {make_message(21, std::nullopt, std::vector<std::string>{"c"})};
  VmDriver d({e}, 0);
  struct Case {
    std::int32_t n, m;
    bool parody;
    std::optional<std::uint32_t> number;
  } kCases[] = {
      {40, 0, false, 11}, {40, 1, false, 12}, {40, 2, false, std::nullopt},  // m at the list's length
      {40, 0, true, 21},  {40, 1, true, std::nullopt}, {40, -1, false, std::nullopt},
      {41, 0, false, std::nullopt}, {-1, 0, false, std::nullopt}, {500, 0, false, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.m << " " << c.parody);
    EXPECT_EQ(message_number(d.vm, c.n, c.m, c.parody), c.number);
    // The script lookup and message_number must agree on which messages exist: a pointer exactly
    // where there is a number.
    EXPECT_EQ(d.vm.scripts->message(c.n, c.m, c.parody ? MessageList::Parody : MessageList::Messages) != nullptr,
              c.number.has_value());
  }
}

TEST(EventVmWork, SettingsAfterOneAnother) {
  VmDriver d({}, 0);
  d.vm.apply_setting(setting(4, {1, 2, 3, 4, 5, 6}));  // scene
  d.vm.apply_setting(setting(5, {9}));                 // in_town
  // This is a reference, so the checks below see the later settings as well.
  const BlockSettings& c = d.vm.state.current_settings;
  EXPECT_EQ(c.area_kind, 0);
  EXPECT_EQ(c.town, 9);
  EXPECT_EQ(c.field, -1);
  EXPECT_EQ(c.dungeon, -1);
  EXPECT_EQ(c.floor, -1);
  EXPECT_EQ(c.block, -1);
  // The town setting left floor and block at -1, so the 4 and 5 read after in_point can come only
  // from this point.
  add_point(d.vm.state, 30, 4, 5);
  d.vm.apply_setting(setting(3, {30}));  // in_point
  EXPECT_EQ(c.floor, 4);
  EXPECT_EQ(c.block, 5);
  d.vm.apply_setting(setting(3, {31}));  // no such point: nothing changes
  EXPECT_EQ(c.floor, 4);
}

}  // namespace work_cases
}  // namespace tovel::event
