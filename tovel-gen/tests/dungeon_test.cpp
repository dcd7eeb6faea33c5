// The dungeon blob's first sections over the floor fixture with its globals: what follows
// the rooms, and each global the head cannot do without.
#include "tovel/gen/placement/dungeon.h"

#include <gtest/gtest.h>

#include "dungeon_fixture.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/placement/dungeon_gimmicks.h"
#include "tovel/gen/placement/dungeon_rooms.h"

namespace tovel {
namespace {

using test::FloorFixture;

FloorFixture with_globals() {
  FloorFixture f = FloorFixture::standard();
  f.volume_num = 0x01020304;
  for (std::size_t t = 0; t < 2; ++t)
    for (std::size_t k = 0; k < 10; ++k) f.dungeon_names[t][k] = fmt::format("dungeon {} {}", t, k);
  f.dungeon_names[1][3] = "\xe9lan";  // a Latin-1 byte
  for (std::uint32_t k = 0; k < 22; ++k) f.dungeon_data[k] = 0xD0000000u + k;
  return f;
}

dungeon::Result<placement::Blob> head(FloorFixture f) {
  auto p = Program::load(f.executable());
  if (!p) return std::unexpected(p.error());
  placement::Blob blob;
  if (auto pushed = dungeon::push_head(*p, blob); !pushed) return std::unexpected(pushed.error());
  return blob;
}

TEST(DungeonHead, WritesTheSevenSectionsInOrder) {
  FloorFixture f = with_globals();
  auto p = Program::load(f.executable());
  ASSERT_TRUE(p) << p.error();
  placement::Blob blob;
  auto pushed = dungeon::push_head(*p, blob);
  ASSERT_TRUE(pushed) << pushed.error();

  placement::Blob expected;
  placement::push_u32(expected, 0x01020304);
  auto rooms = dungeon::floor_rooms(*p);
  ASSERT_TRUE(rooms);
  ASSERT_TRUE(dungeon::push_rooms(*rooms, expected));
  for (const std::string& n : f.initialisers) placement::push_bytes(expected, n);
  for (std::size_t t = 0; t < 2; ++t)
    for (std::size_t k = 0; k < 10; ++k)
      placement::push_bytes(expected, t == 1 && k == 3 ? std::string("\xc3\xa9lan") : f.dungeon_names[t][k]);
  dungeon::push_gimmicks(expected);
  for (std::uint32_t w : f.dungeon_data) placement::push_u32(expected, w);
  EXPECT_EQ(blob, expected);
}

TEST(DungeonHead, EachGlobalItNeeds) {
  struct Case {
    const char* what;
    std::function<void(FloorFixture&)> change;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no volumeNum", [](auto& f) { f.missing = {"volumeNum"}; }, "no symbol volumeNum"},
      {"no DungeonName2", [](auto& f) { f.missing = {"DungeonName2"}; }, "no symbol DungeonName2"},
      {"no SetAllGim", [](auto& f) { f.missing = {"SetAllGim__7DUNGEONFi"}; }, "no symbol SetAllGim__7DUNGEONFi"},
      {"no dungeonData", [](auto& f) { f.missing = {"dungeonData"}; }, "no symbol dungeonData"},
      {"84 bytes", [](auto& f) { f.dungeon_size = 84; }, "dungeonData is 84 bytes, the port's type 88"},
      {"92 bytes", [](auto& f) { f.dungeon_size = 92; }, "dungeonData is 92 bytes, the port's type 88"},
      {"rooms come before the gimmicks", [](auto& f) { f.switches = 3; f.gimmicks.clear(); },
       "MakeFloor: 3 room-table jump tables, expected 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FloorFixture f = with_globals();
    c.change(f);
    auto blob = head(f);
    ASSERT_FALSE(blob);
    EXPECT_EQ(blob.error(), c.error);
  }
}

}  // namespace
}  // namespace tovel
