// PC cards: each member's record in the save image (the later block ending inside the
// image at member 21), the character table's rows, and the ends of both.
#include "tovel/fieldui/pc_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tovel/data/battle_rows.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/frame.h"

namespace tovel::fieldui {
namespace {

// Checks the values and limits of PC cards, which are built from either the save image or the
// character table. The save tests write recognisable numbers into a record at a known offset with
// the two little-endian writers, or fill the whole image at random, and call pc_member_card
// directly. The table test calls pc_table_card, and the source test goes through pc_card, which
// chooses between save and table by the source's kind. An empty optional stands for no card.
void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put_u16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v), b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(PcCard, MembersReadTheirRecordsAndStopAtTheImagesEnd) {
  std::vector<std::uint8_t> save(36228);
  // Records are 220 bytes long and lie in two blocks. Members 0 to 17 start at 29832 + 220 * n, so
  // 17 is at 33572; from 18 on the start is 31340 + 220 * n, so 18 is at 35300. A negative member
  // reads as 0. Member 21 ends at 36180, inside the 36228 bytes, while 22 would end at 36400,
  // outside them.
  struct Case {
    std::int32_t member;
    std::size_t record;  // 0: no card
  } kCases[] = {{0, 29832}, {-3, 29832}, {17, 29832 + 3740}, {18, 35300}, {21, 36180 - 220}, {22, 0}, {30, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "member " << c.member);
    // All cases share one image, so the previous case's numbers have to be wiped first.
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
    // The name is expected empty, as a member's record gives only the six numbers.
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
  // e6 is -3 and the card's value is unsigned, so it comes back as 2^32 - 3.
  EXPECT_EQ(*named, (PcCard{{'R', 'o', 'o', 'k'}, 1, 2, 0xFFFFFFFDu, 4, 5, 6}));
  const auto nameless = pc_table_card(rows, 1);
  ASSERT_TRUE(nameless);
  EXPECT_TRUE(nameless->name.empty());
  EXPECT_EQ(nameless->a, 9u);
  EXPECT_FALSE(pc_table_card(rows, -1));
  EXPECT_FALSE(pc_table_card(rows, 2));
}

TEST(PcCard, ASourceGivesItsCharactersCardFromTheSaveOrTheTable) {
  desktop::SaveContext context = desktop::SaveContext::make_default();
  context.save->set_u32(35300 + 8, 77);    // member 18
  context.save->set_u32(29832 + 8, 55);    // member 0, the player
  std::vector<qrNpcTable> rows(3);
  rows[1].e4 = 101, rows[2].e4 = 102;
  constexpr std::int32_t kRef = 0x2000009;
  struct Case {
    const char* name;
    PcSource source;
    bool substitute;
    std::int32_t substitute_ref;
    std::optional<std::uint32_t> a;  // the card's first value, none for no card
  } kCases[] = {
      {"kind 2 gives none", {2, 1, kRef}, false, 0, std::nullopt},
      {"another character's source", {0, 1, kRef + 1}, false, 0, std::nullopt},
      {"a party member", {1, 18, kRef}, false, 0, 77},
      {"member 22", {3, 22, kRef}, false, 0, std::nullopt},
      {"a table character", {0, 1, kRef}, false, 0, 101},
      {"the frame's substitute", {0, 1, kRef}, true, kRef, 102},
      {"a substitute for someone else", {0, 1, kRef}, true, kRef + 1, 101},
      {"past the table", {4, 3, kRef}, false, 0, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FieldUiFrame frame;
    frame.context = &context;
    frame.world.substitute = c.substitute;
    frame.world.substitute_reference = c.substitute_ref;
    // The index is set in every case but counts only when the flag is on and the reference
    // matches: then row 2's 102 replaces row 1's 101.
    frame.world.substitute_index = 2;
    const std::optional<PcCard> card = pc_card(c.source, frame, kRef, rows);
    ASSERT_EQ(card.has_value(), c.a.has_value());
    if (card) {
      EXPECT_EQ(card->a, *c.a);
    }
  }
  FieldUiFrame frame;
  frame.context = &context;
  const auto player = pc_card({1, 0, kRef}, frame, kRef, rows);
  ASSERT_TRUE(player);
  EXPECT_EQ(player->a, 55u);
  // For member 0 the card's name comes from the player names in the save.
  EXPECT_EQ(player->name, desktop::PlayerNames::from_save(context).character_name);
}

TEST(PcCard, RandomImagesAndMembersReadOnlyInsideTheImage) {
  std::mt19937 rng(31);
  for (int round = 0; round < 300; ++round) {
    // Sizes run from 0 to 36399, one byte short of the 36400 that member 22 would need.
    std::vector<std::uint8_t> image(rng() % 36400);
    for (std::uint8_t& b : image) b = static_cast<std::uint8_t>(rng());
    // The cast comes before the subtraction, so members run from -10 to 49 instead of wrapping.
    const std::int32_t member = static_cast<std::int32_t>(rng() % 60) - 10;
    const std::int32_t n = std::max(member, 0);
    const std::size_t end = (n < 18 ? 29832u : 31340u) + 220u * std::size_t(n) + 220u;
    const auto card = pc_member_card(image, member);
    EXPECT_EQ(card.has_value(), n <= 21 && end <= image.size()) << member << " in " << image.size();
  }
}

}  // namespace
}  // namespace tovel::fieldui
