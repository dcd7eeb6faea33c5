// Row names in 16 cells: escapes, symbols, unknown codes, cutting and padding.
#include <gtest/gtest.h>

#include "fieldui_fixture.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace menu_texts_test {

Bytes b(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The cells count what is seen, not the bytes written: for "#GOK" in 3 cells the escape costs
// nothing, O and K take two and one blank pads, so 5 bytes come out.
TEST(MenuTexts, ANameFillsExactlyItsCells) {
  struct Case {
    const char* name;
    Bytes text;
    std::int32_t cells;
    Bytes written;
  } kCases[] = {
      {"sixteen ASCII bytes, no padding", b("ABCDEFGHIJKLMNOP"), 16, b("ABCDEFGHIJKLMNOP")},
      {"a longer text is cut", b("ABCDEFGHIJKLMNOPQR"), 16, b("ABCDEFGHIJKLMNOP")},
      {"a short one is padded", b("Item"), 6, b("Item  ")},
      {"the name escapes cost nothing", b("#1Bag#0"), 4, b("Bag ")},
      {"a colour escape is kept for free", b("#GOK"), 3, b("#GOK ")},
      {"a glyph escape is one cell", b("%3x"), 3, b("%3x ")},
      {"a symbol becomes its escape", Bytes{0x81, 0x9B, 'a'}, 3, b("%5a ")},
      {"the quote symbol", Bytes{0x81, 0x65}, 1, b("%D")},
      {"an unknown code shows its first byte as _", Bytes{0x88, 0x9F}, 3, b("__ ")},
      {"a lead byte at the end is one cell", Bytes{'a', 0x83}, 3, b("a_ ")},
      {"a lone % at the end is a blank", b("a%"), 3, b("a  ")},
      {"a lone # at the end is nothing", b("a#"), 2, b("a ")},
      {"the text ends at its first NUL", Bytes{'a', 0, 'b'}, 2, b("a ")},
      {"no cells, nothing", b("abc"), 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The output starts with a byte of its own, so a call that overwrote or cleared the buffer
    // instead of appending would fail in every case, even the one that writes nothing.
    Bytes out{'>'};
    append_menu_text(out, c.text, c.cells);
    Bytes expected{'>'};
    expected.insert(expected.end(), c.written.begin(), c.written.end());
    EXPECT_EQ(out, expected);
  }
}

TEST(MenuTexts, TheCurrentListsRowsAreItsChildrensNamesSideBySide) {
  auto state = testing::small_state();
  MenuController& c = state->ctrl;
  c.lists.resize(4);
  c.lists[1].name = b("Items");
  c.lists[2].name = b("#1's bag");
  c.lists[0].name = b("Top");
  MenuList& list = c.lists[3];
  // An entry is a list number, and its name takes 16 cells. List 2's "#1" escape is dropped and
  // "'s bag" padded by 10. -4 shows the name of list 0, and 99, past the four lists, still takes
  // 16 blanks, so four rows make 64 bytes.
  list.items = {1, 2, -4, 99, 1};
  list.rows_shown = 4;  // the fifth entry is not shown
  c.current = c.requested = 3;
  const Bytes texts = current_menu_texts(*state);
  EXPECT_EQ(texts, b("Items           's bag          Top                             "));
  // The row count alone decides the length: the five entries are still there, yet nothing is
  // written.
  list.rows_shown = 0;
  EXPECT_TRUE(current_menu_texts(*state).empty());
}

TEST(MenuTexts, AnIndexedMessageShowsTwoPiecesOfItsDrainText) {
  auto state = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  state->personal.drain_evolution = {{b("one"), b("two"), b("three")}, {b("solo")}};
  struct Case {
    std::int32_t index;
    Bytes first, second;
  } kCases[] = {{0, b("one"), b("two")}, {1, b("solo"), {}}, {2, {}, {}}, {-1, {}, {}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    open_indexed_message(*state, context, c.index);
    const desktop::MessageBox& box = state->ctrl.box;
    EXPECT_EQ(box.mode, desktop::MessageBox::kModeTop);
    EXPECT_EQ(box.lines[0].value_or(Bytes{}), c.first);
    EXPECT_EQ(box.lines[1].value_or(Bytes{}), c.second);
    EXPECT_EQ(box.lines[2].value_or(Bytes{}), Bytes{});
  }
}

}  // namespace menu_texts_test
}  // namespace tovel::fieldui
