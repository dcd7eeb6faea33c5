// The CLT_ lists of SetClutList routines built from name arrays and count constants.
#include "tovel/gen/placement/dungeon_clut.h"

#include <gtest/gtest.h>

#include "dungeon_fixture.h"
#include "mips_encoder.h"
#include "tovel/data/bytes.h"

namespace tovel {
namespace {

using namespace test::mips;

struct Clut {
  std::vector<std::vector<std::string>> arrays;
  // (register, value) loads before the calls, in code order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> loads;
};

// Each array's names, then the array; the code builds every array's address in order.
std::pair<Program, std::vector<std::uint32_t>> clut_program(const Clut& c) {
  constexpr std::uint32_t kCode = test::FloorFixture::kCode, kData = test::FloorFixture::kData;
  std::vector<std::uint8_t> data;
  const auto at = [&] { return kData + static_cast<std::uint32_t>(data.size()); };
  std::vector<std::uint32_t> arrays;
  for (const auto& names : c.arrays) {
    std::vector<std::uint32_t> pointers;
    for (const std::string& n : names) {
      pointers.push_back(at());
      data.insert(data.end(), n.begin(), n.end());
      data.push_back(0);
      while (data.size() % 4) data.push_back(0);
    }
    arrays.push_back(at());
    for (std::uint32_t p : pointers) le::put32(data, p);
  }
  data.resize(data.size() + 64, 0);
  std::vector<std::uint32_t> code;
  for (const auto& [r, v] : c.loads) code.push_back(addiu(r, kZero, static_cast<std::int32_t>(v)));
  for (std::uint32_t a : arrays) code.insert(code.end(), {lui(kA1, hi(a)), addiu(kA1, kA1, lo(a)), jal(kCode), nop()});
  code.insert(code.end(), {jr(kRa), nop()});
  auto p = Program::load(test::routine_executable("SetClutList__7DUNGEONFPc", code, std::move(data)));
  if (!p) ADD_FAILURE() << p.error();
  return {std::move(*p), arrays};
}

std::vector<std::string> names(std::size_t array, std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(fmt::format("CLT_{}_{}", array, i));
  return out;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> counts(std::uint32_t r, std::vector<std::uint32_t> v) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (std::uint32_t x : v) out.emplace_back(r, x);
  return out;
}

TEST(DungeonClut, ListsFollowTheArraysAndTheFiveCounts) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> loads;
    std::vector<std::size_t> sizes;
  };
  auto six_then_five = counts(kS2, {9, 9, 9, 9, 9, 9});
  for (auto l : counts(kS1, {3, 4, 2, 6, 1})) six_then_five.push_back(l);
  const std::vector<Case> cases = {
      {"$s1 with 3, 4, 2, 6, 1", counts(kS1, {3, 4, 2, 6, 1}), {3, 4, 2, 6, 1}},
      {"after a register with six", six_then_five, {3, 4, 2, 6, 1}},
      {"a count of 0", counts(kS1, {0, 4, 2, 6, 1}), {0, 4, 2, 6, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clut clut;
    for (std::size_t k = 0; k < 5; ++k) clut.arrays.push_back(names(k, 6));
    clut.loads = c.loads;
    auto [program, arrays] = clut_program(clut);
    auto lists = dungeon::set_clut_list(program);
    ASSERT_TRUE(lists) << lists.error();
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ((*lists)[k], names(k, c.sizes[k])) << k;
    placement::Blob blob;
    dungeon::push_clut_lists(*lists, blob);
    EXPECT_EQ(le::u32(blob.data()), c.sizes[0]);
  }
}

TEST(DungeonClut, Failures) {
  struct Case {
    const char* what;
    std::function<void(Clut&)> change;
    std::string error;  // "{array}" stands for the address of array 1
  };
  const std::vector<Case> cases = {
      {"four arrays", [](Clut& c) { c.arrays.pop_back(); }, "SetClutList: 4 name arrays and 5 counts, expected 5 of each"},
      {"no register with five", [](Clut& c) { c.loads = counts(kS1, {1, 1, 1, 1}); },
       "SetClutList: 5 name arrays and 0 counts, expected 5 of each"},
      {"a name that is not CLT_", [](Clut& c) { c.arrays[1][1] = "TEX_a"; },
       "SetClutList: the array at {array} holds a name that is not a CLT_"},
      {"a short name", [](Clut& c) { c.arrays[1][0] = "CLT"; },
       // The array no longer starts with a CLT_ name, so only four are found.
       "SetClutList: 4 name arrays and 5 counts, expected 5 of each"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clut clut;
    for (std::size_t k = 0; k < 5; ++k) clut.arrays.push_back(names(k, 6));
    clut.loads = counts(kS1, {3, 4, 2, 6, 1});
    c.change(clut);
    auto [program, arrays] = clut_program(clut);
    auto lists = dungeon::set_clut_list(program);
    ASSERT_FALSE(lists);
    std::string expected = c.error;
    if (auto at = expected.find("{array}"); at != std::string::npos)
      expected.replace(at, 7, fmt::format("0x{:08x}", arrays[1]));
    EXPECT_EQ(lists.error(), expected);
  }
}

}  // namespace
}  // namespace tovel
