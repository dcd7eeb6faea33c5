// The scene, area and presentation commands: the host call each makes, and which of them
// stop the machine.
#include <gtest/gtest.h>

#include "tovel/event/vm/exec.h"
#include "vm_diff.h"
#include "vm_driver.h"

namespace tovel::event {
namespace scene_cases {

using test::ins;
using test::run_instructions;
using test::VmDriver;

using test::Lines;

// Each row runs its instructions in order on a machine of its own and lists the host lines, in
// order, that must come out. The three defaulted fields stand last so that most rows can leave
// them out.
struct Case {
  const char* name;
  std::vector<ScriptInstruction> list;
  Lines lines;
  // The change the commands make to the work state, empty when they make none. Values print in
  // hex: battle_ready sets bit 14, which shows as operate_set=4000.
  const char* work;  // the phase starts at 4
  // Counted from zero, so the rows named for the first volume use 0 and the one for the second
  // uses 1.
  std::uint8_t volume = 0;
  // A byte of the save in which 0xFF means none: the row without a last town expects change_area 0
  // -1, not 255.
  std::uint8_t last_town = 0;
  // Under mode 2 the commands ask the host. The last row uses mode 1, where the same scene, mode,
  // room and battle_ready commands make no host call, leave the phase at 4 and set no operate bit.
  int mode = 2;
};

const Case kCases[] = {
    {"remove", {ins(12, {3, -1})}, {"remove 3 -1"}, ""},
    {"menu_ban and menu_clear", {ins(17), ins(18)}, {"menu_ban true", "menu_ban false"}, ""},
    {"affect_on and affect_off", {ins(74, {1, 2, 3}), ins(75, {1, 2, -1})},
     {"affect 1 2 3 true", "affect 1 2 -1 false"}, ""},
    {"party_add and party_remove", {ins(76, {4}), ins(77, {-1})}, {"party_add 4", "party_remove -1"}, ""},
    {"noise 0, 4, -1 and 3", {ins(99, {0}), ins(99, {4}), ins(99, {-1}), ins(99, {3}), ins(99, {1})},
     {"noise 0", "noise 0", "noise 0", "noise 5", "noise 3"}, ""},
    {"noise1, noise2, noise3", {ins(97), ins(96), ins(98)}, {"noise 1", "noise 2", "noise 3"}, ""},
    {"scene", {ins(100, {1, 2, 3, 4, 5, -1})}, {"change_scene 1 2 3 4 5 -1"}, "phase=-1"},
    {"mode 5 in the first volume", {ins(101, {5})}, {"change_request 5 8", "change_area 0 2"}, "phase=-1", 0, 2},
    {"mode 5 in the first volume, no last town", {ins(101, {5})}, {"change_request 5 8", "change_area 0 -1"},
     "phase=-1", 0, 0xFF},
    {"mode 5 in the second volume", {ins(101, {5})}, {"change_request 5 7"}, "phase=-1", 1, 2},
    {"mode 3 in the first volume", {ins(101, {3})}, {"change_request 3 7"}, "phase=-1", 0, 2},
    {"frame_rate", {ins(113, {2})}, {"set_frame_rate 2"}, ""},
    {"area keeps the phase", {ins(118, {12})}, {"area 12"}, ""},
    {"room stops the machine", {ins(130, {1, 2})}, {"room 1 2"}, "phase=-1"},
    {"prev_room stops the machine", {ins(127)}, {"prev_room"}, "phase=-1"},
    {"map_on", {ins(121)}, {"map_on"}, ""},
    {"hold and hold_end", {ins(132, {1, 2}), ins(133)}, {"hold Some((1, 2))", "hold None"}, ""},
    {"fade in the first volume", {ins(144, {30, 128}), ins(145, {30, 128})},
     {"fade 30 128 more=false later=false", "fade 30 128 more=true later=false"}, ""},
    {"fade in a later volume", {ins(144, {30, 128})}, {"fade 30 128 more=false later=true"}, "", 2},
    {"condition effects", {ins(150), ins(151)}, {"condition_effect true", "condition_effect false"}, ""},
    {"target_forbid 7, -1 and 0", {ins(153, {7}), ins(153, {-1}), ins(153, {0})},
     {"target_forbid true", "target_forbid true", "target_forbid false"}, ""},
    {"sound", {ins(159, {1, -2, 3, 32767})}, {"sound 1 -2 3 32767"}, ""},
    {"trans_off and trans_on", {ins(160, {1, 2}), ins(161, {1, 2})}, {"trans 1 2 false", "trans 1 2 true"}, ""},
    {"battle_ready", {ins(162)}, {"battle_ready"}, "operate_set=4000"},
    {"applied at once, nothing is asked", {ins(100, {1, 2, 3, 4, 5, 6}), ins(101, {5}), ins(130, {1, 2}), ins(162)}, {},
     "", 0, 2, 1},
};

TEST(EventScene, EverySceneCommand) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    VmDriver d({}, c.volume);
    d.host.record_queries = true;
    d.host.save.set_u8(33830, c.last_town);
    // A reset state already has phase -1, so a stop would not show as a change from there.
    // Starting at 4 makes phase=-1 appear just for the commands that stop the machine.
    d.vm.state.phase = 4;
    const test::FamilyRun r = run_instructions(d, c.list, c.mode);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.work, c.work);
    // None of these commands may write to the save image; the last_town byte is set before the run
    // and so is no part of the difference.
    EXPECT_EQ(r.save, "");
  }
}

// battle_ready's operate bit does not depend on the host: the default host leaves the
// command to a "not ported" report and the bit is still set.
struct DefaultHost : EventHost {
  SaveData save = SaveData::zeroed();
};

TEST(EventScene, BattleReadyOnTheDefaultHost) {
  DefaultHost host;
  // The script set is empty because the instruction is handed straight to execute, with no pass to
  // find it.
  EventVm vm(std::make_shared<const ScriptSet>());
  InstructionRun run{};
  std::uint8_t mark = 1;
  EXPECT_FALSE(vm.execute(host, 2, 52, 0, test::ins(162), run, mark));
  EXPECT_EQ(vm.state.operate_set, std::uint64_t{1} << 14);
}

}  // namespace scene_cases
}  // namespace tovel::event
