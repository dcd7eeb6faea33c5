/*
 * Pins the exact debug text of the host command records, their enums and a few small optional
 * values. Each row of a table pairs a value already formatted through fmt or debug_text with the
 * text wanted, and a loop compares the two. The first test takes the decimal output and then
 * checks how many alternatives each command's variant has. The second asks for hexadecimal, where
 * the spec has to reach the fields inside the record.
 */
#include "tovel/event/host_records.h"

#include <gtest/gtest.h>

#include <string>

namespace tovel::event {
namespace {

using Pc = PcCommand;
using Npc = NpcCommand;
using Cam = CameraCommand;
using Gim = GimmickCommand;
using Desk = DesktopTarget;

// got owns its text because fmt::format returns a temporary; want can be a view because it points
// at a string literal, which outlives the table.
struct Case {
  std::string got;
  std::string_view want;
};

// Fields print by name in the order they are initialised. Rows such as WalkChar{1, 3, 4, 5, 6}
// give each field its own number, so two swapped fields show up. An alternative without fields
// prints its bare name, as Mode4 does.
TEST(HostRecords, EveryVariantPrintsItsNameAndFields) {
  // Some rows sit on edges. Put takes -32768 and 32767, the ends of a signed 16-bit field. The
  // EnemyPlace words are float bits, printed as the shortest decimal that reads back: 0x3DCCCCCD
  // gives 0.1, 0x3F800000 keeps its .0, 0x80000000 keeps the sign of zero, and 0x7F7FFFFF gives
  // 3.4028235e38 with no plus in the exponent. The MessageRequest row leaves its first member, a
  // null pointer, out of the text.
  const Case kCases[] = {
      {fmt::format("{}", Pc{Pc::Act{1, 2}}), "Act { pc: 1, act: 2 }"},
      {fmt::format("{}", Pc{Pc::WalkPos{1, 10, 0, -5, true}}), "WalkPos { pc: 1, x: 10, y: 0, z: -5, run: true }"},
      {fmt::format("{}", Pc{Pc::WalkDir{0, 90, 300}}), "WalkDir { pc: 0, rot: 90, dist: 300 }"},
      {fmt::format("{}", Pc{Pc::WalkMarker{2, 7}}), "WalkMarker { pc: 2, marker: 7 }"},
      {fmt::format("{}", Pc{Pc::WalkChar{1, 3, 4, 5, 6}}), "WalkChar { pc: 1, ty: 3, code: 4, rot: 5, dist: 6 }"},
      {fmt::format("{}", Pc{Pc::Mode{1, -1}}), "Mode { pc: 1, param: -1 }"},
      {fmt::format("{}", Pc{Pc::Command{0, 1}}), "Command { pc: 0, on: 1 }"},
      {fmt::format("{}", Pc{Pc::PutMarker{0, 3}}), "PutMarker { pc: 0, marker: 3 }"},
      {fmt::format("{}", Pc{Pc::PartyPutMarker{1, 4}}), "PartyPutMarker { pc: 1, marker: 4 }"},
      {fmt::format("{}", Pc{Pc::PartyPut{1, 2, 3, 4}}), "PartyPut { pc: 1, x: 2, y: 3, z: 4 }"},
      {fmt::format("{}", Pc{Pc::Put{0, -32768, 32767, 0}}), "Put { pc: 0, x: -32768, y: 32767, z: 0 }"},
      {fmt::format("{}", Pc{Pc::Turn{1, 90, 0}}), "Turn { pc: 1, dirc: 90, chg: 0 }"},
      {fmt::format("{}", Pc{Pc::Face{1, 2, 3, 4}}), "Face { pc: 1, ty: 2, code: 3, chg: 4 }"},
      {fmt::format("{}", Pc{Pc::UseSkill{0, 120}}), "UseSkill { pc: 0, skill: 120 }"},
      {fmt::format("{}", Pc{Pc::Tint{0, 128, 64, 32, 8}}), "Tint { pc: 0, r: 128, g: 64, b: 32, rate: 8 }"},
      {fmt::format("{}", Pc{Pc::TintOff{2}}), "TintOff { pc: 2 }"},

      {fmt::format("{}", Npc{Npc::Act{5, 1}}), "Act { npc: 5, param: 1 }"},
      {fmt::format("{}", Npc{Npc::WalkPos{5, 1, 2, 3}}), "WalkPos { npc: 5, x: 1, y: 2, z: 3 }"},
      {fmt::format("{}", Npc{Npc::WalkDir{5, 1, 2}}), "WalkDir { npc: 5, rot: 1, dist: 2 }"},
      {fmt::format("{}", Npc{Npc::WalkMarker{5, 9}}), "WalkMarker { npc: 5, marker: 9 }"},
      {fmt::format("{}", Npc{Npc::WalkChar{5, 1, 2, 3, 4}}), "WalkChar { npc: 5, ty: 1, code: 2, rot: 3, dist: 4 }"},
      {fmt::format("{}", Npc{Npc::PutMarker{5, 2}}), "PutMarker { npc: 5, marker: 2 }"},
      {fmt::format("{}", Npc{Npc::Put{5, -1, -2, -3}}), "Put { npc: 5, x: -1, y: -2, z: -3 }"},
      {fmt::format("{}", Npc{Npc::Turn{5, 180, 1}}), "Turn { npc: 5, dirc: 180, chg: 1 }"},
      {fmt::format("{}", Npc{Npc::Face{5, 1, 2, 0}}), "Face { npc: 5, ty: 1, code: 2, chg: 0 }"},

      {fmt::format("{}", Cam{Cam::LookPos{1, 2, 3, true}}), "LookPos { x: 1, y: 2, z: 3, half: true }"},
      {fmt::format("{}", Cam{Cam::LookChar{1, 2, 3, false}}), "LookChar { ty: 1, code: 2, height: 3, half: false }"},
      {fmt::format("{}", Cam{Cam::FollowChar{1, 2, 3}}), "FollowChar { ty: 1, code: 2, height: 3 }"},
      {fmt::format("{}", Cam{Cam::LookMarker{4, true}}), "LookMarker { marker: 4, half: true }"},
      {fmt::format("{}", Cam{Cam::PanPos{1, 2, 3, 4}}), "PanPos { x: 1, y: 2, z: 3, rate: 4 }"},
      {fmt::format("{}", Cam{Cam::PanChar{1, 2, 3, 4, true}}), "PanChar { ty: 1, code: 2, height: 3, rate: 4, follow: true }"},
      {fmt::format("{}", Cam{Cam::PanMarker{3, 9}}), "PanMarker { marker: 3, rate: 9 }"},
      {fmt::format("{}", Cam{Cam::Orbit{10, 20, 30}}), "Orbit { rotx: 10, roty: 20, dist: 30 }"},
      {fmt::format("{}", Cam{Cam::OrbitMove{10, 20, 30, 40, true}}),
       "OrbitMove { rotx: 10, roty: 20, dist: 30, rate: 40, degrees: true }"},
      {fmt::format("{}", Cam{Cam::Mode4{}}), "Mode4"},
      {fmt::format("{}", Cam{Cam::ZSet{{1, 2, 3}, {4, 5, 6}}}), "ZSet { v: [1, 2, 3], c: [4, 5, 6] }"},
      {fmt::format("{}", Cam{Cam::ZMove{{0, 100, -50}, {1, 2, 3}, 7, 8}}),
       "ZMove { v: [0, 100, -50], c: [1, 2, 3], vprate: 7, cprate: 8 }"},
      {fmt::format("{}", Cam{Cam::ZSpeed{1, 2}}), "ZSpeed { vstype: 1, cstype: 2 }"},
      {fmt::format("{}", Cam{Cam::ZPoint{3, {1, 2, 3}, {4, 5, 6}}}), "ZPoint { num: 3, v: [1, 2, 3], c: [4, 5, 6] }"},
      {fmt::format("{}", Cam{Cam::ZPath{3, 1, 2, 255}}), "ZPath { num: 3, vprate: 1, cprate: 2, alpha: 255 }"},
      {fmt::format("{}", Cam{Cam::Char{1, 2, 3, 4, 5, 6}}),
       "Char { ty: 1, code: 2, height: 3, rotx: 4, roty: 5, dist: 6 }"},
      {fmt::format("{}", Cam{Cam::End{}}), "End"},
      {fmt::format("{}", Cam{Cam::EndReset{}}), "EndReset"},

      {fmt::format("{}", Gim{Gim::Radiator{1, 2, 3, 4, 5, 6, 7, 8}}),
       "Radiator { rtype: 1, ty: 2, code: 3, x: 4, y: 5, z: 6, roty: 7, rotz: 8 }"},
      {fmt::format("{}", Gim{Gim::BossSmoke{2, 3, 10, 20, 30}}), "BossSmoke { floor: 2, block: 3, x: 10, y: 20, z: 30 }"},
      {fmt::format("{}", Gim{Gim::DeleteAll19{}}), "DeleteAll19"},
      {fmt::format("{}", Gim{Gim::OpenDoor{}}), "OpenDoor"},
      {fmt::format("{}", Gim{Gim::CloseDoor{}}), "CloseDoor"},

      {fmt::format("{}", Desk{Desk::Member{4}}), "Member { pc: 4 }"},
      {fmt::format("{}", Desk{Desk::GateAddress{5}}), "GateAddress { area: 5 }"},
      {fmt::format("{}", Desk{Desk::DesktopItem{3, 40}}), "DesktopItem { ty: 3, id: 40 }"},

      {fmt::format("{}", MessageKind::speech()), "Speech"},
      {fmt::format("{}", MessageKind::info()), "Info"},
      {fmt::format("{}", MessageKind::info_now()), "InfoNow"},
      {fmt::format("{}", MessageKind::teach(2)), "Teach(2)"},
      {fmt::format("{}", MessagePlace::Setup), "Setup"},
      {fmt::format("{}", MessagePlace::Desktop), "Desktop"},
      {fmt::format("{}", MessagePlace::Field), "Field"},
      {fmt::format("{}", MessageRequest{nullptr, MessageKind::teach(3), 12, 4, MessagePlace::Field}),
       "MessageRequest { kind: Teach(3), event: 12, msg: 4, place: Field }"},

      {fmt::format("{}", HostTask::Stream), "Stream"},
      {fmt::format("{}", HostTask::Overlay), "Overlay"},
      {fmt::format("{}", HostTask::HodrinColour), "HodrinColour"},
      {fmt::format("{}", HostTask::StaffRoll), "StaffRoll"},
      {fmt::format("{}", HostTask::GateMurkAnim), "GateMurkAnim"},
      {fmt::format("{}", HostTask::PlayerSkill), "PlayerSkill"},
      {fmt::format("{}", HostTask::EndingKanji), "EndingKanji"},
      {fmt::format("{}", OverlayId::Demo), "Demo"},
      {fmt::format("{}", OverlayId::Desktop), "Desktop"},
      {fmt::format("{}", OverlayId::Toppage), "Toppage"},
      {fmt::format("{}", OverlayId::Gcmn), "Gcmn"},

      {debug_text(HoldTarget{}), "None"},
      {debug_text(HoldTarget{{1, 2}}), "Some((1, 2))"},
      {debug_text(HoldTarget{{-3, 0}}), "Some((-3, 0))"},
      {debug_text(EnemyPlace{}), "None"},
      // 1.0, 2.5, -3.0, 0.1 and the largest float.
      {debug_text(EnemyPlace{{0x3F800000, 0x40200000, 0xC0400000, 0x3DCCCCCD}}), "Some([1.0, 2.5, -3.0, 0.1])"},
      {debug_text(EnemyPlace{{0x7F7FFFFF, 0, 0x80000000, 0x3F800000}}), "Some([3.4028235e38, 0.0, -0.0, 1.0])"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    // EXPECT rather than ASSERT, so one wrong row does not hide those after it; the trace names
    // the row by its wanted text.
    EXPECT_EQ(c.got, c.want);
  }
  // The variant counts, so a variant added later also gets a line above.
  EXPECT_EQ(std::variant_size_v<decltype(Pc::value)>, 16u);
  // The count comes from the type alone and does not look at the table: raising the number without
  // adding a row would pass.
  EXPECT_EQ(std::variant_size_v<decltype(Npc::value)>, 9u);
  EXPECT_EQ(std::variant_size_v<decltype(Cam::value)>, 18u);
  EXPECT_EQ(std::variant_size_v<decltype(Gim::value)>, 5u);
  // HostTask, OverlayId, MessagePlace and MessageKind have no such count, so a value added to one
  // of them needs its row without a failing test to ask for it.
  EXPECT_EQ(std::variant_size_v<decltype(Desk::value)>, 3u);
}

// A spec given to the whole record applies to each number in it, including array elements and the
// number in Teach, while names and bools print as before: run stays true under {:x}.
TEST(HostRecords, HexadecimalSpecsPrintTheFieldsBits) {
  // Negative fields print as the two's complement of their own 16 bits, with no minus sign and not
  // widened to 32: -5 is 65536 - 5 = 65531, so fffb, and -1 is FFFF. There is no prefix and no
  // padding: 200 = 12 * 16 + 8 gives c8, and 40 = 2 * 16 + 8 gives 28. The {:X} row differs in its
  // upper case digits.
  const Case kCases[] = {
      {fmt::format("{:x}", Pc{Pc::WalkPos{1, 255, 0, -5, true}}), "WalkPos { pc: 1, x: ff, y: 0, z: fffb, run: true }"},
      {fmt::format("{:X}", Cam{Cam::ZSet{{10, 11, -1}, {4, 5, 6}}}), "ZSet { v: [A, B, FFFF], c: [4, 5, 6] }"},
      {fmt::format("{:x}", MessageKind::teach(200)), "Teach(c8)"},
      {fmt::format("{:x}", Desk{Desk::DesktopItem{3, 40}}), "DesktopItem { ty: 3, id: 28 }"},
      {fmt::format("{:x}", Gim{Gim::OpenDoor{}}), "OpenDoor"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.got, c.want);
  }
}

}  // namespace
}  // namespace tovel::event
