// The camera, character and gimmick commands: every one becomes its payload, compared
// through the payload's printed form, and a host without them reports each operation once.
#include <gtest/gtest.h>

#include <thread>

#include "host_kit.h"
#include "tovel/data/log.h"
#include "tovel/event/vm/exec.h"
#include "vm_diff.h"
#include "vm_driver.h"

namespace tovel::event {
namespace actor_cases {

using test::ins;
using test::run_instructions;
using test::VmDriver;

// One row serves both tests below: the first compares the line, the second uses the instruction
// alone.
struct Case {
  ScriptInstruction instruction;
  const char* line;
};

// Several instructions share a payload and differ by a flag: 21 and 25 both give LookPos, with
// half false and true, and 60 and 163 both give WalkPos, with run false and true. Longer commands
// group their words, so in 40 the first six fill v and c and the last two are the rates. The first
// row of each family must keep the order camera, npc, pc, gimmick, because the last test expects
// its warnings in that order.
const Case kCases[] = {
    {ins(21, {1, 2, 3}), "camera LookPos { x: 1, y: 2, z: 3, half: false }"},
    {ins(25, {1, 2, 3}), "camera LookPos { x: 1, y: 2, z: 3, half: true }"},
    {ins(22, {4, 5, 6}), "camera LookChar { ty: 4, code: 5, height: 6, half: false }"},
    {ins(26, {4, 5, 6}), "camera LookChar { ty: 4, code: 5, height: 6, half: true }"},
    {ins(23, {4, 5, 6}), "camera FollowChar { ty: 4, code: 5, height: 6 }"},
    {ins(24, {7}), "camera LookMarker { marker: 7, half: false }"},
    {ins(27, {7}), "camera LookMarker { marker: 7, half: true }"},
    {ins(28, {1, 2, 3, 4}), "camera PanPos { x: 1, y: 2, z: 3, rate: 4 }"},
    {ins(29, {1, 2, 3, 4}), "camera PanChar { ty: 1, code: 2, height: 3, rate: 4, follow: false }"},
    {ins(30, {1, 2, 3, 4}), "camera PanChar { ty: 1, code: 2, height: 3, rate: 4, follow: true }"},
    {ins(31, {7, 8}), "camera PanMarker { marker: 7, rate: 8 }"},
    {ins(32, {1, 2, 3}), "camera Orbit { rotx: 1, roty: 2, dist: 3 }"},
    {ins(33, {1, 2, 3, 4}), "camera OrbitMove { rotx: 1, roty: 2, dist: 3, rate: 4, degrees: false }"},
    {ins(34, {1, 2, 3, 4}), "camera OrbitMove { rotx: 1, roty: 2, dist: 3, rate: 4, degrees: true }"},
    {ins(35), "camera Mode4"},
    {ins(39, {1, 2, 3, 4, 5, 6}), "camera ZSet { v: [1, 2, 3], c: [4, 5, 6] }"},
    {ins(40, {1, 2, 3, 4, 5, 6, 7, 8}), "camera ZMove { v: [1, 2, 3], c: [4, 5, 6], vprate: 7, cprate: 8 }"},
    {ins(41, {1, 2}), "camera ZSpeed { vstype: 1, cstype: 2 }"},
    {ins(42, {9, 1, 2, 3, 4, 5, 6}), "camera ZPoint { num: 9, v: [1, 2, 3], c: [4, 5, 6] }"},
    {ins(43, {9, 1, 2, 3}), "camera ZPath { num: 9, vprate: 1, cprate: 2, alpha: 3 }"},
    {ins(47, {1, 2, 3, 4, 5, 6}), "camera Char { ty: 1, code: 2, height: 3, rotx: 4, roty: 5, dist: 6 }"},
    {ins(48), "camera End"},
    {ins(49), "camera EndReset"},
    {ins(50, {1, 2}), "npc Act { npc: 1, param: 2 }"},
    {ins(51, {1, 2, 3, 4}), "npc WalkPos { npc: 1, x: 2, y: 3, z: 4 }"},
    {ins(52, {1, 2, 3}), "npc WalkDir { npc: 1, rot: 2, dist: 3 }"},
    {ins(53, {1, 2}), "npc WalkMarker { npc: 1, marker: 2 }"},
    {ins(54, {1, 2, 3, 4, 5}), "npc WalkChar { npc: 1, ty: 2, code: 3, rot: 4, dist: 5 }"},
    {ins(55, {1, 2}), "npc PutMarker { npc: 1, marker: 2 }"},
    {ins(56, {1, 2, 3, 4}), "npc Put { npc: 1, x: 2, y: 3, z: 4 }"},
    {ins(57, {1, 2, 3}), "npc Turn { npc: 1, dirc: 2, chg: 3 }"},
    {ins(58, {1, 2, 3, 4}), "npc Face { npc: 1, ty: 2, code: 3, chg: 4 }"},
    {ins(59, {0, 2}), "pc Act { pc: 0, act: 2 }"},
    {ins(60, {0, 10, 20, 30}), "pc WalkPos { pc: 0, x: 10, y: 20, z: 30, run: false }"},
    {ins(163, {0, 10, 20, 30}), "pc WalkPos { pc: 0, x: 10, y: 20, z: 30, run: true }"},
    {ins(61, {0, 2, 3}), "pc WalkDir { pc: 0, rot: 2, dist: 3 }"},
    {ins(62, {0, 2}), "pc WalkMarker { pc: 0, marker: 2 }"},
    {ins(63, {0, 2, 3, 4, 5}), "pc WalkChar { pc: 0, ty: 2, code: 3, rot: 4, dist: 5 }"},
    {ins(64, {0, 2}), "pc Mode { pc: 0, param: 2 }"},
    {ins(65, {0, 1}), "pc Command { pc: 0, on: 1 }"},
    {ins(66, {0, 2}), "pc PutMarker { pc: 0, marker: 2 }"},
    {ins(67, {0, 2}), "pc PartyPutMarker { pc: 0, marker: 2 }"},
    {ins(68, {0, 1, 2, 3}), "pc PartyPut { pc: 0, x: 1, y: 2, z: 3 }"},
    {ins(69, {0, 1, 2, 3}), "pc Put { pc: 0, x: 1, y: 2, z: 3 }"},
    {ins(70, {0, 1, 2}), "pc Turn { pc: 0, dirc: 1, chg: 2 }"},
    {ins(71, {0, 1, 2, 3}), "pc Face { pc: 0, ty: 1, code: 2, chg: 3 }"},
    {ins(72, {0, 5}), "pc UseSkill { pc: 0, skill: 5 }"},
    {ins(134, {0, 1, 2, 3, 4}), "pc Tint { pc: 0, r: 1, g: 2, b: 3, rate: 4 }"},
    {ins(135, {0}), "pc TintOff { pc: 0 }"},
    {ins(44, {1, 2, 3, 4, 5, 6, 7, 8}), "gimmick Radiator { rtype: 1, ty: 2, code: 3, x: 4, y: 5, z: 6, roty: 7, rotz: 8 }"},
    {ins(45, {1, 2, 3, 4, 5}), "gimmick BossSmoke { floor: 1, block: 2, x: 3, y: 4, z: 5 }"},
    {ins(46), "gimmick DeleteAll19"},
    {ins(157), "gimmick OpenDoor"},
    {ins(158), "gimmick CloseDoor"},
    // Fields reach the host unchanged, -1 and the extremes among them.
    {ins(21, {-1, -32768, 32767}), "camera LookPos { x: -1, y: -32768, z: 32767, half: false }"},
    {ins(135, {-1}), "pc TintOff { pc: -1 }"},
};

TEST(EventActors, EveryCommandBecomesItsPayload) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // A new driver for each row keeps an earlier command from leaving state behind that could
    // change this one.
    VmDriver d({}, 0);
    const test::FamilyRun r = run_instructions(d, {c.instruction});
    EXPECT_TRUE(r.finished);
    // Comparing the whole vector means that a second call to the host fails the row as well as a
    // wrong payload.
    EXPECT_EQ(r.lines, std::vector<std::string>{c.line});
    EXPECT_EQ(r.work, "");
    EXPECT_EQ(r.save, "");
    // The same instruction on the same driver, now with the extra argument 1, must print no line
    // at all. The first run has just shown that it does print one otherwise.
    const test::FamilyRun at_once = run_instructions(d, {c.instruction}, 1);
    EXPECT_TRUE(at_once.lines.empty()) << "an event applied at once shows nothing";
  }
}

// A host with none of the four operations, as the desktop's is.
struct BareHost : EventHost {
  // No operation is overridden here, so the camera, npc, pc and gimmick calls fall through to the
  // defaults in EventHost.
  SaveData save = SaveData::zeroed();
};

TEST(EventActors, AHostWithoutThemReportsEachOperationOnce) {
  // Capturing has to begin before the first command runs, or its warning would be missing from the
  // lines taken below.
  testkit::capture_warnings();
  // The commands run on a thread of their own, and join() makes sure they have all finished before
  // the log is read.
  std::thread([] {
    BareHost host;
    // An empty script set is enough, because execute is handed its instruction directly.
    EventVm vm(std::make_shared<const ScriptSet>());
    for (const Case& c : kCases) {
      // Fresh for every command, so nothing one command writes here reaches the next.
      InstructionRun run{};
      std::uint8_t mark = 1;
      // Even with the default operations, execute must answer false for every row.
      EXPECT_FALSE(vm.execute(host, 2, 52, 0, c.instruction, run, mark));
    }
  }).join();
  std::vector<std::string> lines = log::ConsoleLog::take();
  const auto line = [](const char* name) {
    return fmt::format("WARN: event host: `{}` is not ported by this host (the default ran)", name);
  };
  // The table has dozens of camera rows and more than one row for every other family, yet there
  // are four lines in all. Their order is that of first use. The camera and pc rows at the end of
  // the table must add nothing.
  EXPECT_EQ(lines, (std::vector{line("camera"), line("npc"), line("pc"), line("gimmick")}));
}

}  // namespace actor_cases
}  // namespace tovel::event
