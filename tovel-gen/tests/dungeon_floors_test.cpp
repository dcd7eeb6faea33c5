// The floor count in Generate or in the constructor's stores.
#include "tovel/gen/placement/dungeon_floors.h"

#include <gtest/gtest.h>

#include "dungeon_fixture.h"
#include "mips_encoder.h"
#include "tovel/data/bytes.h"

namespace tovel {
namespace {

using namespace test::mips;

// Generate at the start of the code, the constructor after it.
Program floor_program(std::vector<std::uint32_t> generate, const std::vector<std::uint32_t>& constructor) {
  generate.insert(generate.end(), {jr(kRa), nop()});
  const auto size = 4 * static_cast<std::uint32_t>(generate.size());
  std::vector<std::uint32_t> code = generate;
  code.insert(code.end(), constructor.begin(), constructor.end());
  code.insert(code.end(), {jr(kRa), nop()});
  auto p = Program::load(test::routine_executable(
      "Generate__7DUNGEONFv", code, test::Bytes(64, 0),
      {{"__ct__7DUNGEONFi", test::FloorFixture::kCode + size, 4 * static_cast<std::uint32_t>(constructor.size() + 2),
        true}}));
  if (!p) ADD_FAILURE() << p.error();
  return std::move(*p);
}

const std::vector<std::uint32_t> kLoad = {lw(kS0, 0x1C, kA0)};
// addiu $v0, $zero, 10; sw $v0, 0x1C($s0); addiu $v1, $zero, 125; bne $a1, $v1, (skip);
// addiu $v0, $zero, 15; sw $v0, 0x1C($s0).
std::vector<std::uint32_t> constructor(bool with_bne) {
  std::vector<std::uint32_t> c = {addiu(kV0, kZero, 10), sw(kV0, 0x1C, kS0), addiu(kV1, kZero, 125)};
  if (with_bne) c.push_back(bne(kA1, kV1, 2));
  c.insert(c.end(), {addiu(kV0, kZero, 15), sw(kV0, 0x1C, kS0)});
  return c;
}

TEST(DungeonFloors, EitherForm) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> generate, constructor;
    dungeon::FloorCount count;
  };
  const std::vector<Case> cases = {
      {"a constant in Generate", {addiu(kS0, kZero, 10)}, {}, {10, {}}},
      {"loaded, with the bne", kLoad, constructor(true), {10, {{125, 15}}}},
      {"loaded, without the bne", kLoad, constructor(false), {10, {}}},
      {"an increment before the load", {addiu(kS0, kS0, 1), lw(kS0, 0x1C, kA0)}, constructor(true), {10, {{125, 15}}}},
      {"the bne's other register", kLoad,
       {addiu(kV0, kZero, 10), sw(kV0, 0x1C, kS0), addiu(kV1, kZero, 7), bne(kV1, kA1, 2), addiu(kV0, kZero, 3),
        sw(kV0, 0x1C, kS0)},
       {10, {{7, 3}}}},
      {"a sign-extended constant", kLoad,
       {addiu(kV0, kZero, -1), sw(kV0, 0x1C, kS0)}, {-1, {}}},
      {"a register overwritten by a load is forgotten", kLoad,
       {addiu(kV0, kZero, 10), lw(kV0, 0, kA0), sw(kV0, 0x1C, kS0), addiu(kV1, kZero, 9), sw(kV1, 0x1C, kS0)},
       {9, {}}},
      {"a register overwritten by addu is forgotten", kLoad,
       {addiu(kV0, kZero, 10), addu(kV0, kV0, kS1), sw(kV0, 0x1C, kS0), addiu(kV1, kZero, 9), sw(kV1, 0x1C, kS0)},
       {9, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto count = dungeon::floor_count(floor_program(c.generate, c.constructor));
    ASSERT_TRUE(count) << count.error();
    EXPECT_EQ(*count, c.count);
  }
  placement::Blob blob;
  dungeon::push_floor_count({-1, {{125, 15}}}, blob);
  EXPECT_EQ(blob, (placement::Blob{0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 125, 0, 0, 0, 15, 0, 0, 0}));
}

TEST(DungeonFloors, Failures) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> generate, constructor;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no $s0 in Generate", {addiu(kV0, kZero, 10)}, {}, "Generate: no floor count"},
      {"no known store", kLoad, {lw(kV0, 0, kA0), sw(kV0, 0x1C, kS0)}, "DUNGEON::DUNGEON: no floor count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto count = dungeon::floor_count(floor_program(c.generate, c.constructor));
    ASSERT_FALSE(count);
    EXPECT_EQ(count.error(), c.error);
  }
}

}  // namespace
}  // namespace tovel
