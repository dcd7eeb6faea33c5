// The world record read from a file: its fixed float blocks and arrays without counts,
// its one icon row in place, and its row types held against the console row list.
#include <gtest/gtest.h>

#include <bit>

#include "console_rows_check.h"
#include "placement_builder.h"
#include "tovel/data/console_rows.h"
#include "tovel/data/store.h"
#include "tovel/data/world_tables.h"

namespace tovel {
namespace {

// Sixteen floats k, k + 1, ... as a table file holds them.
void float_block(test::TableBytes& b, float k) {
  for (int i = 0; i < 16; ++i) b.u32(std::bit_cast<std::uint32_t>(k + static_cast<float>(i)));
}

TEST(WorldTables, SixFloatBlocksOfSixtyFourBytesAndNoCounts) {
  test::TableBytes b;
  for (int i = 0; i < 19; ++i) b.u32(0);             // markers .. mark_pos: empty lists
  for (int i = 0; i < 25; ++i) b.u8(static_cast<std::uint8_t>(i));  // merchan_num
  for (float k : {100.0f, 200.0f, 300.0f, 400.0f}) float_block(b, k);
  b.u32(0);  // pg_chat
  float_block(b, 500.0f);
  float_block(b, 600.0f);
  for (int i = 0; i < 5; ++i) b.u32(0);  // town_icons, the four icon tables
  for (int i = 0; i < 6; ++i) b.i32(-i);  // fp_dungeon, in place
  b.u32(0).u32(0);                        // field_minimap, level_str
  ASSERT_EQ(b.size(), 76u + 25 + 6 * 64 + 4 + 20 + 24 + 8);
  auto decoded = store::decode_group<World>(b.bytes(), "Saltwhirl's world", &store::read_group_record<World>);
  ASSERT_TRUE(decoded) << decoded.error();
  const World& w = *static_cast<const World*>(decoded->record);
  EXPECT_EQ(w.merchan_num[4][4], 24);
  EXPECT_EQ(w.pg_cam_pos[0][0], 100.0f);
  EXPECT_EQ(w.pg_cam_view[1][2], 206.0f);
  EXPECT_EQ(w.pg_inu_pos[2][1], 309.0f);
  EXPECT_EQ(w.pg_player_pos[3][3], 415.0f);
  EXPECT_EQ(w.breeder_cam_pos[0][3], 503.0f);
  EXPECT_EQ(w.breeder_cam_view[3][0], 612.0f);
  EXPECT_EQ(w.fp_dungeon.e5, -5);
  EXPECT_TRUE(w.level_str.empty());

  // A byte short stops the reader rather than reading past the file.
  std::vector<std::uint8_t> short_file = b.bytes();
  short_file.pop_back();
  EXPECT_FALSE(store::decode_group<World>(short_file, "Saltwhirl's world", &store::read_group_record<World>));
}

TEST(WorldTables, RowTypesReadTheConsoleRowsMembers) {
  test::expect_row_reads_its_console_members<qrLandmark>("qrLandmark");
  test::expect_row_reads_its_console_members<ICONPOS>("ICONPOS");
  test::expect_row_reads_its_console_members<FIELDMAPICON>("FIELDMAPICON");
  EXPECT_EQ(store::member_shape<TownIcons>(), "{text,u32,list({i32,i32,i32,i32,i32,i32,i32,i32,i32})}");
}

}  // namespace
}  // namespace tovel
