// The shared helpers: table texts by index and the save block's slot lists and words.
#include <gtest/gtest.h>

#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/events.h"
#include "tovel/fieldui/tables.h"

namespace tovel::fieldui {
namespace tables_test {

Bytes b(std::string_view s) { return Bytes(s.begin(), s.end()); }

// An index below zero or past the end of the list gives the same empty slot as a missing text
// inside it, so a caller can't tell the two apart.
TEST(FieldUiTables, TextsByIndexGiveNothingOutsideTheirList) {
  const std::vector<std::optional<std::string_view>> game{"alpha", std::nullopt, "gamma"};
  EXPECT_EQ(texts_by_index(game, {0, 1, 2}), (TextPage{b("alpha"), std::nullopt, b("gamma")}));
  EXPECT_EQ(texts_by_index(game, {-1, 3, 2}), (TextPage{std::nullopt, std::nullopt, b("gamma")}));
  const std::vector<Bytes> owned{b("x"), b("y")};
  // owned_texts has no missing state, so an index outside the list yields an empty text instead of
  // nullopt.
  EXPECT_EQ(owned_texts(owned, {1, 2, -5}), (std::array<Bytes, 3>{b("y"), {}, {}}));
  const TextPage page{b("p"), std::nullopt, b("q")};
  EXPECT_EQ(page_copy(page), page);

  // The number is joined to the text in decimal with no padding or space; with a missing text or
  // an index past the list, the number stands alone.
  EXPECT_EQ(numbered_text(game, 2, 305), b("gamma305"));
  EXPECT_EQ(numbered_text(game, 1, -4), b("-4"));
  EXPECT_EQ(numbered_text(game, 9, 0), b("0"));

  // The second row is empty, so the case (1, 0) fails on the column of a row that exists, while
  // (2, 0) and (-1, 0) fail on the row itself.
  const std::vector<std::vector<Bytes>> table{{b("a0"), b("a1")}, {}};
  struct Case {
    std::int32_t row, column;
    Bytes text;
  } kCases[] = {{0, 1, b("a1")}, {0, 2, {}}, {1, 0, {}}, {2, 0, {}}, {-1, 0, {}}, {0, -1, {}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.row << "," << c.column);
    EXPECT_EQ(cell_text(table, c.row, c.column), c.text);
  }
  std::vector<FieldUiEvent> events;
  push_event(events, {.kind = 2, .a = 94});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].a, 94);
}

TEST(FieldUiTables, ASlotListPacksItsValidGroupsAndStopsAfterSixteen) {
  desktop::SaveContext context = desktop::SaveContext::make_default();
  SaveData& save = *context.save;
  constexpr std::size_t kAt = 1000;
  // 17 groups: group g is (g, 1, 2, 0xFF), except group 2 (second byte 0x80), group 5
  // (third byte 0x90) and group 16, which is past the list.
  for (std::size_t g = 0; g < 17; ++g) {
    save.set_u8(kAt + 4 * g, std::uint8_t(g));
    save.set_u8(kAt + 4 * g + 1, g == 2 ? 0x80 : 1);
    save.set_u8(kAt + 4 * g + 2, g == 5 ? 0x90 : 2);
    save.set_u8(kAt + 4 * g + 3, 0xFF);
  }
  // The first two bytes make the id, low byte first: group 3 is 3 + 256 * 1 = 259. The third byte
  // stays 2 and 0xFF reads as -1. Two of the sixteen groups are dropped, so fourteen ids close up
  // to the front and the last two entries keep the default id -1; group 16 would have shown up as
  // 272.
  const std::array<SaveSlotEntry, 16> list = save_slot_list(save, kAt);
  std::vector<std::int32_t> ids;
  for (const SaveSlotEntry& e : list) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{256, 257, 259, 260, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271,
                                            -1, -1}));
  EXPECT_EQ(list[0], (SaveSlotEntry{256, 2, -1}));
  EXPECT_EQ(list[15], SaveSlotEntry{});

  // Words are read as signed: 0x8001 is 32769, which comes back as 32769 - 65536 = -32767.
  save.set_u16(36226, 0x8001);
  save.set_u16(0, 7);
  EXPECT_EQ(save_words(save, {0, 36226, 0}), (std::array<std::int16_t, 3>{7, -32767, 7}));
  // 36226 is accepted as an offset just above, and one byte further must end the process rather
  // than return a value.
  EXPECT_DEATH(save_words(save, {0, 0, 36227}), "");
}

}  // namespace tables_test
}  // namespace tovel::fieldui
