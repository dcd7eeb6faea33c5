// Start conditions, block conditions and the settings a block carries, against the save
// image, the machine's state and the host's answers.
#include <gtest/gtest.h>

#include <functional>

#include "vm_driver.h"

namespace tovel::event {
namespace condition_cases {

using test::cond;
using test::setting;
using test::VmDriver;

using test::kDone;
using test::kEnded;
// The block_done rows set bits in this event's word, so the same number has to reach
// conditions_hold.
constexpr std::uint32_t kEvent = 52;

using Arrange = std::function<void(VmDriver&)>;

// For rows that rely on the state a new driver starts with.
void nothing(VmDriver&) {}
Arrange in_place(Place p) {
  // The place is captured by value because the function runs later, when the parameter is gone.
  // The helpers below capture by value for the same reason.
  return [p](VmDriver& d) { d.host.where = p; };
}
// A slot of -1 counts as empty: with (3, -1, 7) the party has two members, and with (3, 4, 7) it
// has three.
Arrange party(std::int32_t a, std::int32_t b, std::int32_t c) {
  return [=](VmDriver& d) { d.host.members.slots = {a, b, c}; };
}
Arrange word(std::uint32_t n, std::uint64_t w) {
  return [=](VmDriver& d) { state::set_event_word(d.host.save, n, w); };
}
// Writes straight into the save image at a byte offset. The rows give it as a table start plus an
// index, so 25848 + 2 is the status entry with index 2.
Arrange byte(std::size_t at, std::uint8_t v) {
  return [=](VmDriver& d) { d.host.save.set_u8(at, v); };
}
Arrange u32(std::size_t at, std::uint32_t v) {
  return [=](VmDriver& d) { d.host.save.set_u32(at, v); };
}

// Passing -1 as the block asks for the condition list alone. With a block number such as 0, the
// current block settings would be tested too.
bool holds(VmDriver& d, const ScriptCondition& c) {
  const ScriptCondition list[] = {c};
  return d.vm.conditions_hold(d.host, kEvent, -1, list);
}

TEST(EventConditions, EachKindAgainstItsValues) {
  // The three places differ in their first value, the kind: 0 for a town, 1 for a field, 2 for a
  // dungeon. Since the town is 3 in all of them, in_town 3 fails in the field on the kind alone.
  // The second value is the server, which the scene condition does not compare.
  const Place town3{0, 1, 3, 4, 5, 6, 7};
  const Place field{1, 1, 3, 4, 5, 6, 7};
  const Place dungeon{2, 1, 3, 4, 5, 6, 7};
  // Some rows turn on arithmetic. block_done 70 tests bit 6, because 70 is 64 + 6. A status byte
  // is read as signed, so 0xFD equals -3. An index past a table has no single answer: status 80
  // reads as 0 and equals 0, while event 600 and mail 512 do not hold. Without its marker,
  // near_marker acts as if it were very far away: ge holds even for 30000, and le fails for 0. A
  // raw comparison word of 3 does not hold, even when the values are equal.
  struct Case {
    const char* name;
    ScriptCondition condition;
    Arrange setup;
    bool want;
  } kCases[] = {
      {"event_done with bit 62", cond(0, {30}), word(30, kDone), true},
      {"event_done with bit 63 alone", cond(0, {30}), word(30, kEnded), false},
      {"event_done past the words", cond(0, {600}), nothing, false},
      {"block_done 70 tests bit 6", cond(1, {70}), word(kEvent, 1u << 6), true},
      {"block_done of a clear bit", cond(1, {5}), word(kEvent, 1u << 6), false},
      {"phase ge", cond(2, {4, 1}), [](VmDriver& d) { d.vm.state.phase = 5; }, true},
      {"phase le fails", cond(2, {4, 2}), [](VmDriver& d) { d.vm.state.phase = 5; }, false},
      {"phase with a raw word 3", cond(2, {5, 3}), [](VmDriver& d) { d.vm.state.phase = 5; }, false},
      {"game_status", cond(3, {5}), nothing, true},
      {"game_status other", cond(3, {2}), nothing, false},
      {"in_point",
       cond(4, {9}),
       [](VmDriver& d) {
         d.host.where = Place{1, 0, 0, 0, 0, 6, 7};
         // The point sits in slot 3 with the number 9, so it has to be found by its number and not
         // used as an index. Its 6 and 7 must equal the current floor and block.
         d.vm.state.set_points[3] = {9, 6, 7};
       },
       true},
      {"in_point without its point", cond(4, {9}), in_place(Place{1, 0, 0, 0, 0, 0, 0}), false},
      {"scene", cond(5, {1, 3, 4, 5, 6, 7}), in_place(field), true},
      {"scene off by the block", cond(5, {1, 3, 4, 5, 6, 8}), in_place(field), false},
      {"in_town", cond(6, {3}), in_place(town3), true},
      {"in_town in a field", cond(6, {3}), in_place(field), false},
      {"in_field", cond(7, {3, 4}), in_place(field), true},
      {"in_dungeon", cond(8, {3, 4, 5}), in_place(dungeon), true},
      {"in_dungeon off by the dungeon", cond(8, {3, 4, 6}), in_place(dungeon), false},
      {"status eq", cond(9, {2, -3, 0}), byte(25848 + 2, 0xFD), true},
      {"status past the table", cond(9, {80, 0, 0}), nothing, true},
      {"status_range", cond(10, {2, 1, 4}), byte(25850, 4), true},
      {"status_range above", cond(10, {2, 1, 4}), byte(25850, 5), false},
      {"gate_words without a trigger", cond(11, {7, 0}), nothing, false},
      {"gate_words same gate",
       cond(11, {7, 0}),
       [](VmDriver& d) {
         // Same gate, asked for by a second word of 0, needs both the area code and the server to
         // agree with entry 7. Here they are {1, 2, 3} and 4 on both sides.
         d.vm.state.area_code_now = {1, 2, 3};
         d.host.where.server = 4;
         d.host.story_areas[7] = StoryAreaEntry{{1, 2, 3}, 4, {}};
       },
       true},
      {"gate_words other server",
       cond(11, {7, 1}),
       [](VmDriver& d) {
         // The area codes agree and the servers do not, which is enough to count as another gate.
         // That is what a second word of 1 asks for, so the row holds.
         d.vm.state.area_code_now = {1, 2, 3};
         d.host.story_areas[7] = StoryAreaEntry{{1, 2, 3}, 4, {}};
       },
       true},
      {"gate_words without a record reads zeros",
       cond(11, {7, 0}),
       [](VmDriver& d) { d.vm.state.area_code_now = {0, 0, 0}; },
       true},
      {"gate_words except 2", cond(11, {7, 2}), [](VmDriver& d) { d.vm.state.area_code_now = {0, 0, 0}; }, false},
      {"talked_to",
       cond(12, {33, 5}),
       [](VmDriver& d) {
         // Both operate fields are needed, as the next row fails without them. The character 33 is
         // 32 + 1, so its bit within the mask is 1u << 1, and the last value must equal the
         // condition's 5.
         d.vm.state.operate_now = 9, d.vm.state.operated = 1;
         d.vm.state.talk = {0x01000002, 1u << 1, 5};
       },
       true},
      {"talked_to without the operate", cond(12, {1, 5}), [](VmDriver& d) { d.vm.state.talk = {1, 2, 5}; }, false},
      {"talked_to a gone target",
       cond(12, {1, 5}),
       [](VmDriver& d) {
         // The operate is in place this time, so the row turns on the target no longer being
         // alive.
         d.vm.state.operate_now = 9, d.vm.state.operated = 1, d.vm.state.talk = {1, 2, 5};
         d.host.alive = false;
       },
       false},
      {"operate -1 0 with bits 31 to 63 clear", cond(13, {-1, 0}), [](VmDriver& d) { d.vm.state.operate_set = 0x7FFFFFFF; }, true},
      {"operate -1 0 with bit 40", cond(13, {-1, 0}), [](VmDriver& d) { d.vm.state.operate_set = 1ull << 40; }, false},
      {"operate -1 1 with bit 31", cond(13, {-1, 1}), [](VmDriver& d) { d.vm.state.operate_set = 1ull << 31; }, true},
      {"operate num 0", cond(13, {4, 0}), [](VmDriver& d) { d.vm.state.operate_now = 4; }, true},
      {"operate num 1", cond(13, {4, 1}), [](VmDriver& d) { d.vm.state.operate_now = 5; }, true},
      {"operate num 1 without one", cond(13, {4, 1}), nothing, false},
      {"operate except 2", cond(13, {4, 2}), [](VmDriver& d) { d.vm.state.operate_now = 4; }, false},
      {"near_marker missing ge", cond(14, {1, 30000, 1}), in_place(town3), true},
      {"near_marker missing le", cond(14, {1, 0, 2}), in_place(town3), false},
      {"near_marker missing eq", cond(14, {1, 0, 0}), in_place(field), false},
      {"near_marker in town",
       cond(14, {1, 3, 2}),
       [](VmDriver& d) {
         // Giving any answer is what makes the marker present. The distance is held as the bits of
         // a float, and a bound of 3 stands for 30.0, so le holds at exactly that distance.
         d.host.marker_answer = MarkerPlace{};
         d.host.distance = 0x41F00000;  // 30.0
       },
       true},
      {"near_marker in a field slot",
       cond(14, {8, 3, 0}),
       [](VmDriver& d) {
         // In a place of kind 2 the marker is looked up by posnum among the machine's own
         // positions, so no marker answer is set on the host. Comparison 0 is eq, which shows that
         // 3 matches 30.0 exactly.
         d.host.where.kind = 2;
         d.vm.state.positions[0].posnum = 8;
         d.host.distance = 0x41F00000;
       },
       true},
      {"near_marker area kind 3", cond(14, {1, 3, 1}), in_place(Place{3, 0, 0, 0, 0, 0, 0}), true},
      {"answer",
       cond(15, {4, 2}),
       [](VmDriver& d) { d.vm.state.answer = {2, 4}; },
       true},
      {"answer other select", cond(15, {4, 2}), [](VmDriver& d) { d.vm.state.answer = {1, 4}; }, false},
      {"bbs_read", cond(16, {2, 5}), byte(10468 + 96 + 5, 3), true},
      {"bbs_read unread", cond(16, {2, 5}), byte(10468 + 96 + 5, 2), false},
      {"mail_got", cond(17, {10}), byte(8804 + 10, 6), true},
      {"mail_got 7", cond(17, {10}), byte(8804 + 10, 7), false},
      {"mail_4", cond(18, {10}), byte(8804 + 10, 4), true},
      {"mail_5", cond(19, {10}), byte(8804 + 10, 5), true},
      {"mail_6", cond(20, {511}), byte(8804 + 511, 6), true},
      {"mail past the table", cond(20, {512}), nothing, false},
      {"news_read", cond(21, {127}), byte(10340 + 127, 3), true},
      {"in_party -1 with (3, -1, 7)", cond(22, {-1}), party(3, -1, 7), true},
      {"in_party -1 alone", cond(22, {-1}), party(3, -1, -1), false},
      {"in_party 7", cond(22, {7}), party(3, -1, 7), true},
      {"not_in_party 7", cond(23, {7}), party(3, -1, 7), false},
      {"not_in_party -1 alone", cond(23, {-1}), party(3, -1, -1), true},
      {"in_party_of_2 3", cond(24, {3}), party(3, -1, 7), true},
      {"in_party_of_2 of three", cond(24, {3}), party(3, 4, 7), false},
      {"party_other 3", cond(25, {3}), party(3, -1, 7), true},
      {"party_other alone", cond(25, {3}), party(3, -1, -1), false},
      {"callable by the low byte", cond(26, {0x125}), u32(8740, 1u << 5), true},
      {"present spc", cond(27, {2, 4}), [](VmDriver& d) { d.host.spc = true; }, true},
      {"present entry", cond(27, {5, 4}), [](VmDriver& d) { d.host.entry = true; }, true},
      {"present 20", cond(27, {20, 4}), [](VmDriver& d) { d.host.entry = true; }, true},
      {"present boss", cond(27, {7, 4}), [](VmDriver& d) { d.host.boss_there = true; }, true},
      {"present 9", cond(27, {9, 4}), [](VmDriver& d) { d.host.entry = d.host.spc = d.host.boss_there = true; }, false},
      {"absent entry", cond(28, {6, 4}), nothing, true},
      {"absent 9", cond(28, {9, 4}), [](VmDriver& d) { d.host.entry = true; }, true},
      {"absent of a standing boss", cond(28, {7, 4}), [](VmDriver& d) { d.host.boss_there = true; }, false},
      {"no_active", cond(29, {}), nothing, true},
      {"no_entries", cond(30, {}), [](VmDriver& d) { d.host.none_entered = false; }, false},
      {"no_menu", cond(31, {}), nothing, true},
      {"no_menu with a menu", cond(31, {}), [](VmDriver& d) { d.host.menu = 40; }, false},
      {"has_item 0 ge without the item", cond(32, {0, 15, 12, 0, 1}), nothing, false},
      {"has_item 0 eq without the item", cond(32, {0, 15, 12, 0, 0}), nothing, true},
      {"has_item by the key-item count", cond(32, {0, 15, 12, 2, 1}), byte(3324 + 12, 3), true},
      {"has_item raw word 3", cond(32, {0, 15, 12, 0, 3}), nothing, false},
      {"friendship", cond(33, {2, 100, 1}), [](VmDriver& d) { state::add_member_points(d.host.save, 2, 120, 4); }, true},
      {"friendship le", cond(33, {2, 100, 2}), [](VmDriver& d) { state::add_member_points(d.host.save, 2, 120, 4); }, false},
      {"pad", cond(34, {0x40}), [](VmDriver& d) { d.host.pad = true; }, true},
      {"enemy_pp never", cond(35, {1, 2}), nothing, false},
      {"member", cond(36, {33}), u32(8736, 2), true},
      {"member_saved", cond(37, {4}), u32(8752, 1u << 4), true},
      {"member_saved clear", cond(37, {4}), u32(8736, 1u << 4), false},
      {"volume 2 ge in volume 2", cond(38, {2, 1}), nothing, true},
      {"volume 3 ge in volume 2", cond(38, {3, 1}), nothing, false},
      {"in_room", cond(39, {6, 7}), in_place(field), true},
      {"in_room other floor", cond(39, {5, 7}), in_place(field), false},
  };
  // One flag per condition kind, set as the rows run. A new kind added to the vocabulary fails the
  // count below until it gets a row here.
  std::vector<bool> kinds(kConditionKinds);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The second argument is the volume counted from zero, so this driver is in volume 2, as the
    // two volume rows expect.
    VmDriver d({}, 1);
    c.setup(d);
    EXPECT_EQ(holds(d, c.condition), c.want);
    kinds[c.condition.kind] = true;
  }
  EXPECT_EQ(std::ranges::count(kinds, false), 0) << "a kind without a row";
}

// The stored volume starts at 0 and the script counts from 1. Volume 2 or later therefore means a
// stored value of 1 or more: 0 fails, and 1, 2 and 3 hold.
TEST(EventConditions, VolumeGeHoldsFromVolumeTwoOn) {
  for (std::uint8_t v = 0; v < 4; ++v) {
    VmDriver d({}, v);
    EXPECT_EQ(holds(d, cond(38, {2, 1})), v >= 1) << int(v);
  }
}

TEST(EventConditions, LaterConditionsAreNotAsked) {
  VmDriver d({}, 0);
  // Makes the host note every question it is asked, so the lines show how far the list was
  // followed.
  d.host.record_queries = true;
  // The first condition holds and the second fails, since the driver's game status is 5 and not 2.
  // The last two must not be asked, which would show as extra lines.
  const ScriptCondition list[] = {cond(29, {}), cond(3, {2}), cond(30, {}), cond(31, {})};
  EXPECT_FALSE(d.vm.conditions_hold(d.host, kEvent, -1, list));
  EXPECT_EQ(d.host.lines, (std::vector<std::string>{"? no_active_object", "? game_status"}));
  // With no conditions there is nothing to fail, so an empty list holds.
  EXPECT_TRUE(d.vm.conditions_hold(d.host, kEvent, -1, std::span<const ScriptCondition>{}));
}

TEST(EventSettings, EachSettingWritesItsFields) {
  // Starts from default settings and changes the named fields. The comparison below covers the
  // whole struct, so a setting that touches any other field fails its row.
  auto with = [](auto change) {
    BlockSettings s;
    change(s);
    return s;
  };
  // Settings are applied in order, and a later one may undo part of an earlier one. in_town after
  // scene resets the field, dungeon, floor and block. status after status_range clears the range
  // flag and reuses status_high for its comparison word. done_bit keeps the 70 as written, and raw
  // comparison words are stored unchanged.
  struct Case {
    const char* name;
    std::vector<ScriptSetting> settings;
    BlockSettings want;
  } kCases[] = {
      {"block_done", {setting(0, {70})}, with([](BlockSettings& s) { s.done_bit = 70; })},
      {"phase", {setting(1, {4, 1})}, with([](BlockSettings& s) { s.phase_value = 4, s.phase_comparison = 1; })},
      {"phase keeps a raw word", {setting(1, {4, 7})}, with([](BlockSettings& s) { s.phase_value = 4, s.phase_comparison = 7; })},
      {"game_status 5 keeps the place",
       {setting(4, {1, 2, 3, 4, 5, 6}), setting(2, {5})},
       with([](BlockSettings& s) {
         // Status 5 leaves all six place values from the scene setting alone. The next row applies
         // status 4 after the same scene and expects them back at their defaults.
         s.area_kind = 1, s.town = 2, s.field = 3, s.dungeon = 4, s.floor = 5, s.block = 6, s.game_status = 5;
       })},
      {"game_status 4 clears the place", {setting(4, {1, 2, 3, 4, 5, 6}), setting(2, {4})},
       with([](BlockSettings& s) { s.game_status = 4; })},
      {"in_point without its point", {setting(3, {9})}, BlockSettings{}},
      {"scene", {setting(4, {1, 2, 3, 4, 5, 6})},
       with([](BlockSettings& s) { s.area_kind = 1, s.town = 2, s.field = 3, s.dungeon = 4, s.floor = 5, s.block = 6; })},
      {"in_town after scene", {setting(4, {1, 2, 3, 4, 5, 6}), setting(5, {8})},
       with([](BlockSettings& s) { s.area_kind = 0, s.town = 8; })},
      {"in_field", {setting(6, {8, 9})}, with([](BlockSettings& s) { s.area_kind = 1, s.town = 8, s.field = 9; })},
      {"in_dungeon", {setting(7, {8, 9, 10})},
       with([](BlockSettings& s) { s.area_kind = 2, s.town = 8, s.field = 9, s.dungeon = 10; })},
      {"status", {setting(9, {1, 2, 3}), setting(8, {3, -4, 2})},
       with([](BlockSettings& s) { s.status_index = 3, s.status_low = -4, s.status_high = 2, s.status_range = 0; })},
      {"status_range", {setting(9, {3, -4, 2})},
       with([](BlockSettings& s) { s.status_index = 3, s.status_low = -4, s.status_high = 2, s.status_range = 1; })},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    VmDriver d({}, 0);
    // Applied to one driver in list order, since rows such as in_town after scene depend on what
    // came before.
    for (const ScriptSetting& s : c.settings) d.vm.apply_setting(s);
    EXPECT_EQ(d.vm.state.current_settings, c.want);
  }
}

TEST(EventSettings, InPointTakesItsRoom) {
  VmDriver d({}, 0);
  // Two points share the number 9, and the one in the lower slot must win, giving floor 6 and
  // block 7.
  d.vm.state.set_points[2] = {9, 6, 7};
  d.vm.state.set_points[5] = {9, 1, 1};
  d.vm.apply_setting(setting(3, {9}));
  EXPECT_EQ(d.vm.state.current_settings.floor, 6);
  EXPECT_EQ(d.vm.state.current_settings.block, 7);
  // Moves the floor away from the point's 6. The block still passes, so the floor and block that
  // in_point writes are not tested by themselves.
  d.vm.state.current_settings.floor = 1;
  EXPECT_TRUE(d.vm.conditions_hold(d.host, kEvent, 0, {})) << "a lone in_point restricts nothing";
}

// Settings do double duty: what they write into the current settings is then tested as a condition
// on the block. Scene needs every value to match, so floor 9 against 5 fails alone. The status
// byte at 25851 is index 3 of the table at 25848, and block_done 70 again means bit 6. Raw
// comparison words such as 3 and 5 fail here too.
TEST(EventSettings, SettingsGateTheBlockInOrder) {
  struct Case {
    const char* name;
    std::vector<ScriptSetting> settings;
    Arrange setup;
    bool want;
  } kCases[] = {
      {"none", {}, nothing, true},
      {"phase holds", {setting(1, {4, 1})}, [](VmDriver& d) { d.vm.state.phase = 5; }, true},
      {"phase raw 3 never", {setting(1, {4, 3})}, [](VmDriver& d) { d.vm.state.phase = 5; }, false},
      {"game_status", {setting(2, {2})}, nothing, false},
      {"in_town 3 in town 3", {setting(5, {3})}, in_place(Place{0, 0, 3, 0, 0, 0, 0}), true},
      {"in_town 3 in town 4", {setting(5, {3})}, in_place(Place{0, 0, 4, 0, 0, 0, 0}), false},
      {"scene with a differing floor", {setting(4, {1, 2, 3, 4, 5, 6})}, in_place(Place{1, 0, 2, 3, 4, 9, 6}), false},
      {"block_done set", {setting(0, {70})}, word(kEvent, 1u << 6), true},
      {"block_done clear", {setting(0, {70})}, nothing, false},
      {"status compared", {setting(8, {3, 2, 1})}, byte(25851, 2), true},
      {"status compared raw 5", {setting(8, {3, 2, 5})}, byte(25851, 2), false},
      {"status range", {setting(9, {3, 2, 4})}, byte(25851, 5), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    VmDriver d({}, 0);
    c.setup(d);
    for (const ScriptSetting& s : c.settings) d.vm.apply_setting(s);
    // Asked twice with the same settings in force: block 0 obeys them, while -1 passes even in the
    // rows where block 0 is held back.
    EXPECT_EQ(d.vm.conditions_hold(d.host, kEvent, 0, {}), c.want);
    EXPECT_TRUE(d.vm.conditions_hold(d.host, kEvent, -1, {})) << "start conditions test no settings";
  }
}

TEST(EventSettings, CarryOverTheEventsBlocksAndResetForTheNext) {
  using test::block;
  using test::event;
  using test::ins;
  // Event 52 sets in_town 3 in block 0; block 1 has no settings and still needs town 3.
  // Event 53 starts with nothing set.
  VmDriver d({event(52, {block({ins(1, {10})}, {}, {setting(5, {3})}), block({ins(1, {11})})}),
              event(53, {block({ins(1, {12})})})},
             0);
  // Town 4 is the wrong town for event 52, so its first block must wait.
  d.host.where = Place{0, 0, 4, 0, 0, 0, 0};
  d.vm.state.phase = 5;
  d.run(2);
  // Nothing of event 52 has run: neither its instructions nor its finished blocks have left a bit
  // in its word.
  EXPECT_EQ(d.word(52), 0u);
  // Event 53 ran although it comes after the waiting event, so the town setting did not leak into
  // it. Bit 12 comes from its instruction and the low bit from its one finished block.
  EXPECT_EQ(d.word(53), (1u << 12) | 1u);
  d.host.where.town = 3;
  d.run(1);
  // Once the town is right, a single run finishes both blocks. Bits 10 and 11 come from the two
  // instructions, and 3 is the low bits of blocks 0 and 1.
  EXPECT_EQ(d.word(52), (1u << 10) | (1u << 11) | 3u);
}

// Kind 0 is a town, so an all-zero place counts as town 0. in_field 0 0 fails although both its
// numbers match, because the kind would have to be 1.
TEST(EventConditions, DesktopPlaceAnswers) {
  // A host whose place is all zero, as the desktop's.
  struct Case {
    const char* name;
    ScriptCondition condition;
    bool want;
  } kCases[] = {
      {"in_town 0", cond(6, {0}), true},
      {"scene zeros", cond(5, {0, 0, 0, 0, 0, 0}), true},
      {"in_field 0 0", cond(7, {0, 0}), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    VmDriver d({}, 0);
    // Set outright, so that the answers do not depend on where the driver starts.
    d.host.where = Place{};
    EXPECT_EQ(holds(d, c.condition), c.want);
  }
}

}  // namespace condition_cases
}  // namespace tovel::event
