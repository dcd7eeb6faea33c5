// The list instructions: entries, targets, area codes, operate numbers, positions and set
// points, each row with the host's lines, the changed event state and the save diff.
#include <gtest/gtest.h>

#include "tovel/event/vm/exec.h"
#include "vm_diff.h"
#include "vm_driver.h"

namespace tovel::event {
namespace list_cases {

using test::ins;
using test::run_instructions;
using test::VmDriver;

using test::Lines;
using test::Prepare;

// Has no save column because these instructions must leave the save image alone; the test checks
// that for each row. The trailing defaults suit a row that expects no problem, needs no
// preparation and runs in mode 2.
struct Case {
  const char* name;
  std::vector<ScriptInstruction> list;
  Lines lines;
  // The event state that changed, with its new value: "targets[1]=2,6" means slot 1 now holds 2
  // and 6. A slot that is not named has to be as it was after prepare.
  const char* work;
  std::size_t problems = 0;
  Prepare prepare = {};
  int mode = 2;
};

// operate_set is a bit mask. Operand 5 alone gives 0x20; -1 selects the low 18 bits, 0x3ffff; a
// second operand of 1 inverts the choice within the group, so 5 gives 0x3ffdf. The sf forms work
// on bits 19 to 28. In set_pos, coordinates are multiplied by 10 and 16384 is a quarter turn,
// stored as the float pattern 3fc90fdb. Where two set points share a number, room_point takes the
// first.
const Case kCases[] = {
    {"entry_mc", {ins(11, {1, 2, 3, 4})}, {}, "mc_entries[0]=1,2,3,4"},
    {"add_target twice keeps one slot", {ins(15, {1, 5}), ins(15, {1, 5})}, {}, "targets[0]=1,5"},
    {"del_target twice",
     {ins(15, {1, 5}), ins(15, {2, 6}), ins(16, {1, 5}), ins(16, {1, 5})},
     {},
     "targets[1]=2,6"},
    {"add_area_code over a free slot with a negative code",
     {ins(19, {3, 0})},
     {},
     "area_codes[0]=3,0",
     0,
     [](VmDriver& d) { d.vm.state.area_codes[0] = {-2, 7}; }},
    {"add_area_code twice", {ins(19, {3, 0}), ins(19, {3, 0}), ins(19, {4, 0})}, {}, "area_codes[0]=3,0 area_codes[1]=4,0"},
    {"del_area_code frees every equal slot",
     {ins(20, {3, 0})},
     {},
     "area_codes[0]=-1,-1 area_codes[2]=-1,-1",
     0,
     [](VmDriver& d) { d.vm.state.area_codes[0] = d.vm.state.area_codes[2] = {3, 0}, d.vm.state.area_codes[1] = {3, 1}; }},
    {"add_operate 5 0", {ins(13, {5, 0})}, {}, "operate_set=20"},
    {"add_operate -1 0", {ins(13, {-1, 0})}, {}, "operate_set=3ffff"},
    {"add_operate 5 1", {ins(13, {5, 1})}, {}, "operate_set=3ffdf"},
    {"add_operate_sf 20 1", {ins(164, {20, 1})}, {}, "operate_set=1fe80000"},
    {"del_operate -1 0",
     {ins(14, {-1, 0})},
     {},
     "operate_set=fffffffffffc0000",
     0,
     [](VmDriver& d) { d.vm.state.operate_set = ~std::uint64_t{0}; }},
    {"del_operate_sf 19 0",
     {ins(165, {19, 0})},
     {},
     "operate_set=fffffffffff7ffff",
     0,
     [](VmDriver& d) { d.vm.state.operate_set = ~std::uint64_t{0}; }},
    {"clear_operate leaves the set",
     {ins(119)},
     {},
     "operated=0 operate_now=-1",
     0,
     [](VmDriver& d) { d.vm.state.operated = 1, d.vm.state.operate_now = 4, d.vm.state.operate_set = 8; }},
    {"clear_area_code leaves the list",
     {ins(120)},
     {},
     "area_code_now=-1,-1,-1",
     0,
     [](VmDriver& d) { d.vm.state.area_code_now = {1, 2, 3}, d.vm.state.area_codes[0] = {5, 5}; }},
    {"set_pos then enemy_put",
     {ins(117, {1, 2, 7, 16384, 100, 0, -5}), ins(73, {3, 7})},
     {"set_positions 1", "enemy_put 3 Some([1000.0, 0.0, -50.0, 1.0])"},
     "positions[0]=447a0000,0,c2480000,3f800000,7,3fc90fdb,1,2"},
    {"enemy_put without its position", {ins(73, {3, 9})}, {"enemy_put 3 None"}, ""},
    {"set_pos into a full table",
     {ins(117, {1, 2, 40, 0, 1, 1, 1})},
     {"set_positions 16"},
     "",
     0,
     [](VmDriver& d) {
       // Fills the 16 slots with the numbers 0 to 15, so none is free and none matches the new
       // position 40. The table stays unchanged, yet the host is still sent its 16 positions.
       for (std::int32_t k = 0; k < 16; ++k) d.vm.state.positions[static_cast<std::size_t>(k)].posnum = k;
     }},
    {"set_point twice, then room_point",
     {ins(116, {5, 6, 9}), ins(116, {7, 8, 9}), ins(131, {9})},
     {"room 5 6"},
     "set_points[0]=9,5,6 set_points[1]=9,7,8 phase=-1",
     0,
     [](VmDriver& d) { d.vm.state.phase = 4; }},
    {"room_point with no match", {ins(131, {9})}, {}, "", 0, [](VmDriver& d) { d.vm.state.phase = 4; }},
    {"marker_pos with its marker",
     {ins(143, {2, 11})},
     {"? marker 2", "set_positions 1"},
     "positions[0]=3f800000,40000000,40400000,3f800000,11,3f000000,3,4",
     0,
     [](VmDriver& d) { d.host.marker_answer = MarkerPlace{3, 4, 0x3F800000, 0x40000000, 0x40400000, 0x3F000000}; }},
    {"marker_pos without a marker", {ins(143, {2, 11})}, {"? marker 2"}, "", 1},
    {"regist_npc16", {ins(142)}, {}, "npc_registration=16"},
    {"applied at once, nothing changes",
     {ins(117, {1, 2, 7, 0, 1, 1, 1}), ins(10, {1, 2, 3, 4}), ins(13, {5, 0}), ins(142)},
     {},
     "",
     0,
     {},
     1},
};

TEST(EventLists, EveryListInstruction) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    VmDriver d({}, 0);
    // Needed for the "? marker 2" line, which is the one sign that marker_pos asked the host when
    // there is no marker.
    d.host.record_queries = true;
    if (c.prepare) c.prepare(d);
    const test::FamilyRun r = run_instructions(d, c.list, c.mode);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.lines, c.lines);
    // Compared as one string, so an extra changed slot fails as surely as a missing one.
    EXPECT_EQ(r.work, c.work);
    EXPECT_EQ(r.save, "") << "the lists live beside the save image";
    EXPECT_EQ(d.vm.problems.size(), c.problems);
  }
}

// The list holds 16 entries and does not merge equal ones, unlike add_target, so 17 copies of the
// same entry are enough to overflow it. The entries already stored must survive.
TEST(EventLists, SeventeenEntriesMakeOneProblem) {
  VmDriver d({}, 0);
  const std::vector<ScriptInstruction> list(17, ins(10, {1, 2, 3, 4}));
  // Event 52 and block 3 are passed explicitly because the expected problem names both.
  const test::FamilyRun r = run_instructions(d, list, 2, 52, 3);
  for (const EntrySlot& e : d.vm.state.entries) EXPECT_EQ(e, (EntrySlot{1, 2, 3, 4}));
  // Entries of instruction 10 must not spill into the separate list that entry_mc fills.
  for (const EntrySlot& e : d.vm.state.mc_entries) EXPECT_EQ(e, EntrySlot{}) << "entry_mc keeps its 16 free slots";
  // Fatal on failure, since the next line reads the first problem.
  ASSERT_EQ(d.vm.problems.size(), 1u);
  EXPECT_EQ(d.vm.problems[0], (Problem{"entry list full: the game stores to address 0", 52, 3}));
  EXPECT_TRUE(r.lines.empty());
}

}  // namespace list_cases
}  // namespace tovel::event
