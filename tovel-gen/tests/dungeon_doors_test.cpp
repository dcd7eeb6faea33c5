// The door, gate and door animations of SetDoor routines built from their names.
#include "tovel/gen/placement/dungeon_doors.h"

#include <gtest/gtest.h>

#include "dungeon_fixture.h"
#include "mips_encoder.h"
#include "tovel/data/bytes.h"

namespace tovel {
namespace {

using namespace test::mips;

constexpr std::uint32_t kCode = test::FloorFixture::kCode, kDungeonDoorsData = test::FloorFixture::kData;

struct Door {
  std::string door = "OBJ_door*", gate = "OBJ_gate*";
  std::vector<std::string> extra_obj;  // more OBJ_ names built in the head
  std::size_t switches = 1;
  std::size_t anm_after = 2;  // words from a case's target to its ANM_ name's addiu
  bool texture_first = false;  // a case builds a texture name before its animation
  std::uint32_t type3 = 0;  // type 3's jump-table word, 0 for its own case
};

// Data: the names, the door name's pointer, the jump table. Code: the pointer, the gate,
// the switch and its table, then ten cases each building its ANM_ name.
Program door_program(const Door& d) {
  test::Bytes data;
  const auto put = [&](const std::string& s) {
    const auto at = kDungeonDoorsData + static_cast<std::uint32_t>(data.size());
    data.insert(data.end(), s.begin(), s.end());
    data.push_back(0);
    while (data.size() % 4) data.push_back(0);
    return at;
  };
  const std::uint32_t door = put(d.door), gate = put(d.gate), texture = put("TEX_wall");
  std::vector<std::uint32_t> anm, extra;
  for (int t = 0; t < 10; ++t) anm.push_back(put(fmt::format("ANM_door{}", t)));
  for (const std::string& e : d.extra_obj) extra.push_back(put(e));
  const auto pointer = kDungeonDoorsData + static_cast<std::uint32_t>(data.size());
  le::put32(data, door);
  const auto table = kDungeonDoorsData + static_cast<std::uint32_t>(data.size());
  data.resize(data.size() + 40 + 64, 0);

  std::vector<std::uint32_t> code = {lui(kV0, hi(pointer)), lw(kA1, lo(pointer), kV0)};
  load_address(code, kA1, gate);
  for (std::uint32_t e : extra) load_address(code, kA1, e);
  for (std::size_t s = 0; s < d.switches; ++s) {
    code.insert(code.end(), {sltiu(kV0, kA2, 10), beq(kV0, kZero, 40)});
    load_address(code, kV0, table);
  }
  std::vector<std::uint32_t> targets;
  for (int t = 0; t < 10; ++t) {
    targets.push_back(kCode + 4 * static_cast<std::uint32_t>(code.size()));
    if (d.texture_first) load_address(code, kA1, texture);
    for (std::size_t k = 0; k < d.anm_after; ++k) code.push_back(nop());
    load_address(code, kA1, anm[t]);
    code.insert(code.end(), {jal(kCode), nop()});
  }
  code.insert(code.end(), {jr(kRa), nop()});
  if (d.type3) targets[3] = d.type3;
  for (int t = 0; t < 10; ++t) le::store32(data.data() + (table - kDungeonDoorsData) + 4 * t, targets[t]);
  auto p = Program::load(test::routine_executable("SetDoor__7DUNGEONFii", code, std::move(data)));
  if (!p) ADD_FAILURE() << p.error();
  return std::move(*p);
}

TEST(DungeonDoors, NamesOfTheDoorTheGateAndEachType) {
  struct Case {
    const char* what;
    Door door;
    std::string name;
  };
  Door shortest;
  shortest.door = "OBJ_*";
  Door texture;
  texture.texture_first = true;
  Door reach;
  reach.anm_after = 14;  // the addiu 15 words after the target
  const std::vector<Case> cases = {
      {"the door name without its star", {}, "OBJ_door"},
      {"OBJ_* gives OBJ_", shortest, "OBJ_"},
      {"a texture name before the animation", texture, "OBJ_door"},
      {"the animation 15 words after its target", reach, "OBJ_door"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doors = dungeon::set_door(door_program(c.door));
    ASSERT_TRUE(doors) << doors.error();
    EXPECT_EQ(doors->door, c.name);
    EXPECT_EQ(doors->gate, "OBJ_gate");
    for (std::size_t t = 0; t < 10; ++t) EXPECT_EQ(doors->animations[t], fmt::format("ANM_door{}", t));
    placement::Blob blob;
    dungeon::push_doors(*doors, blob);
    EXPECT_EQ(blob.size(), 4 + c.name.size() + 12 + 10 * 13);
  }
}

TEST(DungeonDoors, Failures) {
  struct Case {
    const char* what;
    std::function<void(Door&)> change;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a door name without its star", [](Door& d) { d.door = "OBJ_door"; },
       "SetDoor doorname: \"OBJ_door\" is not an OBJ_ prefix search"},
      {"OBJ*", [](Door& d) { d.door = "OBJ*"; }, "SetDoor doorname: \"OBJ*\" is not an OBJ_ prefix search"},
      {"a gate without its star", [](Door& d) { d.gate = "OBJ_gate\t"; },
       "SetDoor gate: \"OBJ_gate\\t\" is not an OBJ_ prefix search"},
      {"two more OBJ_ names", [](Door& d) { d.extra_obj = {"OBJ_a*"}; },
       "SetDoor: 2 OBJ_ searches besides doorname, expected 1"},
      {"two switches", [](Door& d) { d.switches = 2; }, "SetDoor: 2 switches on the dungeon type, expected 1"},
      {"no switch", [](Door& d) { d.switches = 0; }, "SetDoor: 0 switches on the dungeon type, expected 1"},
      {"the animation 16 words after its target", [](Door& d) { d.anm_after = 15; },
       "SetDoor: no door animation for type 0"},
      {"a target one word before the start", [](Door& d) { d.type3 = kCode - 4; },
       "SetDoor: no door animation for type 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Door d;
    c.change(d);
    auto doors = dungeon::set_door(door_program(d));
    ASSERT_FALSE(doors);
    EXPECT_EQ(doors.error(), c.error);
  }
}

}  // namespace
}  // namespace tovel
