// PC cards: each member's record in the save image (the later block ending inside the
// image at member 21), the character table's rows, and the ends of both.
#include "tovel/fieldui/pc_card.h"

#include <gtest/gtest.h>

#include <vector>

#include "tovel/data/battle_rows.h"

namespace tovel::fieldui {
namespace {

void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put_u16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v), b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(PcCard, MembersReadTheirRecordsAndStopAtTheImagesEnd) {
  std::vector<std::uint8_t> save(36228);
  struct Case {
    std::int32_t member;
    std::size_t record;  // 0: no card
  } kCases[] = {{0, 29832}, {-3, 29832}, {17, 29832 + 3740}, {18, 35300}, {21, 36180 - 220}, {22, 0}, {30, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "member " << c.member);
    std::fill(save.begin(), save.end(), 0);
    if (c.record != 0) {
      put_u32(save, c.record + 8, 0x11111111);
      put_u32(save, c.record + 20, 0x22222222);
      put_u32(save, c.record + 32, 0x33333333);
      put_u16(save, c.record + 12, 0x4444);
      put_u16(save, c.record + 14, 0x5555);
      put_u16(save, c.record + 16, 0x6666);
    }
    const auto card = pc_member_card(save, c.member);
    if (c.record == 0) {
      EXPECT_FALSE(card);
      continue;
    }
    ASSERT_TRUE(card);
    EXPECT_EQ(*card, (PcCard{{}, 0x11111111, 0x22222222, 0x33333333, 0x4444, 0x5555, 0x6666}));
  }
  EXPECT_FALSE(pc_member_card(std::vector<std::uint8_t>(100), 0));  // a short image gives none
}

TEST(PcCard, TableRowsGiveTheirValuesWithOrWithoutAName) {
  std::vector<qrNpcTable> rows(2);
  rows[0].e0 = "Rook";
  rows[0].e4 = 1, rows[0].e5 = 2, rows[0].e6 = -3, rows[0].e7 = 4, rows[0].e8 = 5, rows[0].e9 = 6;
  rows[1].e4 = 9;
  const auto named = pc_table_card(rows, 0);
  ASSERT_TRUE(named);
  EXPECT_EQ(*named, (PcCard{{'R', 'o', 'o', 'k'}, 1, 2, 0xFFFFFFFDu, 4, 5, 6}));
  const auto nameless = pc_table_card(rows, 1);
  ASSERT_TRUE(nameless);
  EXPECT_TRUE(nameless->name.empty());
  EXPECT_EQ(nameless->a, 9u);
  EXPECT_FALSE(pc_table_card(rows, -1));
  EXPECT_FALSE(pc_table_card(rows, 2));
}

}  // namespace
}  // namespace tovel::fieldui
