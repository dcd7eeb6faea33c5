// The texture colour settings from 60 emulator runs of SetDungeonTexClut routines.
#include "tovel/gen/placement/dungeon_texclut.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "dungeon_fixture.h"
#include "mips_encoder.h"

namespace tovel {
namespace {

using namespace test::mips;

constexpr std::uint32_t kDungeonTexclutData = test::FloorFixture::kData, kWorldMan = kDungeonTexclutData, kGame = kDungeonTexclutData + 4;

Program clut_program(std::vector<std::uint32_t> code, std::vector<std::string> missing = {}) {
  std::vector<test::FloorImage::Global> globals;
  for (auto [name, at] : {std::pair{"worldman", kWorldMan}, {"game", kGame}})
    if (std::ranges::find(missing, name) == missing.end()) globals.push_back({name, at, 4, false});
  const std::string routine = missing.empty() || missing[0] != "routine" ? "SetDungeonTexClut__9WORLD_MANFv" : "Other";
  auto p = Program::load(test::routine_executable(routine, code, test::Bytes(64, 0), globals));
  if (!p) ADD_FAILURE() << p.error();
  return std::move(*p);
}

// clutType = this->0x10, texType = game->0x1C.
std::vector<std::uint32_t> copy() {
  return {lw(kT0, 0x10, kA0), sw(kT0, 0x140, kA0), lui(kT1, hi(kGame)), lw(kT1, lo(kGame), kT1),
          lw(kT1, 0x1C, kT1), sw(kT1, 0x144, kA0), jr(kRa), nop()};
}

TEST(DungeonTexClut, EachPairOfInputsInOrder) {
  auto cluts = dungeon::tex_clut(clut_program(copy()));
  ASSERT_TRUE(cluts) << cluts.error();
  placement::Blob blob;
  dungeon::push_tex_cluts(*cluts, blob);
  placement::Blob expected;
  for (std::uint8_t g = 0; g < 5; ++g)
    for (std::uint8_t w = 0; w < 12; ++w) expected.insert(expected.end(), {w, g});
  EXPECT_EQ(blob, expected);

  auto wide = dungeon::tex_clut(clut_program({addiu(kT0, kZero, 0x1FF), sw(kT0, 0x140, kA0), jr(kRa), nop()}));
  ASSERT_TRUE(wide) << wide.error();
  EXPECT_EQ((*wide)[4][11], (std::pair<std::uint32_t, std::uint32_t>{0x1FF, 0}));
  blob.clear();
  dungeon::push_tex_cluts(*wide, blob);
  ASSERT_EQ(blob.size(), 120u);
  EXPECT_EQ(blob[118], 0xFF);
}

TEST(DungeonTexClut, Failures) {
  auto endless = dungeon::tex_clut(clut_program({b(-1), nop()}));
  ASSERT_FALSE(endless);
  EXPECT_TRUE(endless.error().starts_with("SetDungeonTexClut: Limit { limit: 5000000, pc: ")) << endless.error();
  for (const char* name : {"worldman", "game", "routine"}) {
    SCOPED_TRACE(name);
    auto missing = dungeon::tex_clut(clut_program(copy(), {name}));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), fmt::format("no symbol {}", std::string_view(name) == "routine"
                                                                 ? "SetDungeonTexClut__9WORLD_MANFv"
                                                                 : name));
  }
}

}  // namespace
}  // namespace tovel
