// The dungeon-type tables and the save flag that SetDungeonTypeFromField tests.
#include "tovel/gen/placement/dungeon_types.h"

#include <gtest/gtest.h>

#include "dungeon_fixture.h"
#include "mips_encoder.h"
#include "tovel/data/bytes.h"

namespace tovel {
namespace {

using namespace test::mips;

constexpr std::uint32_t kDungeonTypesData = test::FloorFixture::kData;
constexpr std::uint32_t kSave = kDungeonTypesData + 0x100, kArea = kDungeonTypesData + 0x40, kOther = kDungeonTypesData + 0x80;

Program flag_program(const std::vector<std::uint32_t>& code) {
  auto p = Program::load(test::routine_executable("SetDungeonTypeFromField__9WORLD_MANFv", code,
                                                  test::Bytes(0x200, 0),
                                                  {{"saveData", kSave, 4, false},
                                                   {"eventAreaInfo", kArea, 16, false},
                                                   {"otherData", kOther, 4, false}}));
  if (!p) ADD_FAILURE() << p.error();
  return std::move(*p);
}

// The reference to eventAreaInfo, then saveData's pointer loaded into $v1.
std::vector<std::uint32_t> types_head() {
  std::vector<std::uint32_t> code;
  load_address(code, kA0, kArea);
  code.insert(code.end(), {lui(kV0, hi(kSave)), lw(kV1, lo(kSave), kV0)});
  return code;
}

std::vector<std::uint32_t> with(std::vector<std::uint32_t> code, std::vector<std::uint32_t> tail) {
  code.insert(code.end(), tail.begin(), tail.end());
  code.insert(code.end(), {jr(kRa), nop()});
  return code;
}

TEST(DungeonTypes, SaveFlagFromTheLoadThroughSaveData) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> code;
    dungeon::SaveFlag flag;
  };
  std::vector<std::uint32_t> late = {lui(kV0, hi(kSave)), lw(kV1, lo(kSave), kV0), lbu(kV0, 0x10, kV1)};
  load_address(late, kA0, kArea);
  late.insert(late.end(), {lui(kV0, hi(kSave)), lw(kV1, lo(kSave), kV0), lbu(kV0, 0x1A2, kV1)});
  const std::vector<Case> cases = {
      {"lbu 0x1A2", with(types_head(), {lbu(kV0, 0x1A2, kV1)}), {0x1A2, 0, 0}},
      {"lb 0x1A3", with(types_head(), {lb(kV0, 0x1A3, kV1)}), {0x1A3, 0, 0}},
      {"ld with lui 0x0100 and dsll32", with(types_head(), {ld(kV0, 0x48, kV1), nop(), lui(kA0, 0x0100), dsll32(kA0, kA0, 0)}),
       {0x48, 1, 56}},
      {"the mask five words on", with(types_head(), {ld(kV0, 0x48, kV1), nop(), nop(), nop(), nop(), lui(kA0, 1), dsll32(kA0, kA0, 0)}),
       {0x48, 1, 48}},
      {"lui 0x8000", with(types_head(), {ld(kV0, 0x48, kV1), lui(kA0, 0x8000), dsll32(kA0, kA0, 0)}), {0x48, 1, 63}},
      {"lui 0 gives bit 47", with(types_head(), {ld(kV0, 0x48, kV1), lui(kA0, 0), dsll32(kA0, kA0, 0)}), {0x48, 1, 47}},
      {"an ld without its mask is passed over",
       with(types_head(), {ld(kV0, 0x48, kV1), nop(), nop(), nop(), nop(), nop(), lui(kA0, 1), dsll32(kA0, kA0, 0), lbu(kV0, 0x20, kV1)}),
       {0x20, 0, 0}},
      {"loads before eventAreaInfo are not seen", with(late, {}), {0x1A2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto flag = dungeon::save_flag(flag_program(c.code));
    ASSERT_TRUE(flag) << flag.error();
    EXPECT_EQ(*flag, c.flag);
  }
}

TEST(DungeonTypes, SaveFlagFailures) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> code;
    std::string error;
  };
  std::vector<std::uint32_t> other;
  load_address(other, kA0, kArea);
  other.insert(other.end(), {lui(kV0, hi(kOther)), lw(kV1, lo(kOther), kV0), lbu(kV0, 0x1A2, kV1)});
  const std::vector<Case> cases = {
      {"through another global", with(other, {}), "SetDungeonTypeFromField: no save flag"},
      {"no eventAreaInfo", with({lui(kV0, hi(kSave)), lw(kV1, lo(kSave), kV0), lbu(kV0, 1, kV1)}, {}),
       "no eventAreaInfo"},
      {"the mask's pair past the function", with(types_head(), {ld(kV0, 0x48, kV1)}), "SetDungeonTypeFromField: no save flag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto flag = dungeon::save_flag(flag_program(c.code));
    ASSERT_FALSE(flag);
    EXPECT_EQ(flag.error(), c.error);
  }
  auto bare = Program::load(test::routine_executable("SetDungeonTypeFromField__9WORLD_MANFv", types_head(), test::Bytes(4, 0)));
  ASSERT_TRUE(bare);
  EXPECT_EQ(dungeon::save_flag(*bare).error(), "no symbol saveData");
}

TEST(DungeonTypes, PlainCodesSkipTheOverrides) {
  for (auto [from, to] : {std::pair{1u, 1u}, {16u, 17u}, {18u, 19u}, {20u, 20u}, {21u, 22u}, {120u, 121u}})
    EXPECT_EQ(dungeon::first_plain_code(from), to) << from;
}

TEST(DungeonTypes, SectionHoldsTheTablesAndTheFlag) {
  const std::vector<std::uint16_t> a = {0x002, 0x001, 0x003, 0x003, 0x208, 0x001, 0x001, 0x000, 0x003, 0x002, 0x000, 0x000};
  const std::vector<std::uint16_t> b = {0x002, 0x001, 0x003, 0x003, 0x208, 0x001, 0x001, 0x000, 0x003, 0x002, 0x000, 0x004};
  const std::vector<std::uint16_t> c = {0x006, 0x005, 0x007, 0x007, 0x609, 0x005, 0x005, 0x004, 0x007, 0x006, 0x004, 0x004};
  const auto pairs = [](std::vector<std::pair<std::uint32_t, std::uint8_t>> v) {
    test::Bytes out;
    le::put32(out, static_cast<std::uint32_t>(v.size()));
    for (auto [code, type] : v) le::put32(out, code), out.push_back(type);
    return out;
  };
  test::Bytes tables;
  for (const auto* t : {&a, &b, &c})
    for (std::uint16_t e : *t) tables.insert(tables.end(), {static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(e >> 8)});
  const test::Bytes overrides = pairs({{120, 3}, {66, 5}, {91, 7}, {16, 7}, {18, 4}, {21, 6}});
  const test::Bytes switched = pairs({{120, 3}, {66, 1}, {91, 3}, {16, 3}, {18, 0}, {21, 2}});

  test::Bytes byte_flag = tables;
  byte_flag.insert(byte_flag.end(), overrides.begin(), overrides.end());
  le::put32(byte_flag, 0);
  byte_flag.push_back(0);
  le::put32(byte_flag, 0x1A2);
  placement::Blob blob;
  dungeon::push_dungeon_types({0x1A2, 0, 0}, blob);
  EXPECT_EQ(blob, byte_flag);

  test::Bytes bit_flag = tables;
  bit_flag.insert(bit_flag.end(), overrides.begin(), overrides.end());
  bit_flag.insert(bit_flag.end(), switched.begin(), switched.end());
  bit_flag.push_back(1);
  le::put32(bit_flag, 0x48);
  le::put32(bit_flag, 56);
  blob.clear();
  dungeon::push_dungeon_types({0x48, 1, 56}, blob);
  EXPECT_EQ(blob, bit_flag);

  EXPECT_EQ(dungeon::dungeon_type_entry(3, 0xFFFFFFFF, 3), 0);
  EXPECT_EQ(dungeon::dungeon_type_entry(4, 91, 3), 7);
}

}  // namespace
}  // namespace tovel
