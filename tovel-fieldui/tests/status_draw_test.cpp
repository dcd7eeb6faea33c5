// What the status pages draw around their values: the Status page's title bar, dividers,
// hint, parameter labels and cell highlight; the parameter block's colours; the detail
// page of one piece; and the member's item list's name plate and slot mark.
#include <gtest/gtest.h>

#include <string>

#include "equip_rig.h"
#include "status_rig.h"
#include "tovel/battle/param.h"
#include "tovel/fieldui/menus/status.h"
#include "tovel/fieldui/panel.h"

namespace tovel::fieldui {
namespace status_draw_tests {

using testing::StatusRig;
using testing::text_of;

// Each test builds a StatusRig, sets the state and save it needs, runs one drawing function and
// then looks for the sprite records left in the plain layers. Records are found by exact position,
// so the expected coordinates are whole pixels worked out by hand. The lookups return pointers
// into the rig's own layers, which hold only while that rig lives and its lists stay unchanged.
constexpr std::size_t kTitle = 18, kStrips = 6, kIcons = 4, kCounts = 16;

// Gives the first text record whose corner is exactly at (x, y), or null.
const SprRecord* text_at(const SprList& l, float x, float y) {
  for (const SprRecord& r : l.records)
    if (r.text && r.x == x && r.y == y) return &r;
  return nullptr;
}
// A missing record or one without text reads as "?", so a comparison fails with a message instead
// of following a null pointer.
std::string text_of_record(const SprRecord* r) { return r && r->text ? std::string(r->text->begin(), r->text->end()) : "?"; }

// Records with text are passed over, since their cell number is not what is being looked for.
const SprRecord* cell_at(const SprList& l, std::uint8_t cell, float x, float y) {
  for (const SprRecord& r : l.records)
    if (!r.text && r.cell == cell && r.x == x && r.y == y) return &r;
  return nullptr;
}

// The highlight's stretched middle bar for a box at (x, y) of w cells.
bool lit_at(const SprList& l, float x, float y, std::int32_t w) {
  // The middle bar starts 22 right of the box and 2 above it. A box of 10 cells gives a bar 14 x 9
  // = 126 wide.
  const SprRecord* r = cell_at(l, 1, x + 22, y - 2);
  return r && r->height == 20 && r->width == float(14 * (w - 1));
}

// Seven 16-column fields: three headers and four labels.
Bytes fields(std::initializer_list<const char*> names) {
  Bytes out;
  for (const char* n : names) {
    std::string f(n);
    // Pads a short name and cuts a long one, so field n starts at byte 16 n whatever the names
    // are.
    f.resize(16, ' ');
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

TEST(StatusPage, DrawsItsTitleBarDividersHintAndParameterLabels) {
  StatusRig rig(1);
  // In the second entry the headers are fields 0, 1 and 6, and the four labels between them are
  // fields 2 to 5.
  rig.state->personal.status_labels = {text_of("Summary"),
                                       fields({"Ability", "Power", "Atk", "Def", "Mag", "Res", "Element"}),
                                       text_of("Skills"), text_of("Effects"), text_of("Equip"),
                                       fields({"L1 R1: member", "more"})};
  rig.draw(status_draw);
  const auto& layers = rig.state->ctrl.layers.plain;
  const SprList& title = layers[kTitle];
  EXPECT_NE(cell_at(title, 2, 39, 16), nullptr);  // the bar's corner
  // The upright divider is one stretched cell: 200 high from y 48, it ends at 248, where its end
  // cell stands.
  const SprRecord* down = cell_at(title, 22, 214, 48);
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->height, 200);
  EXPECT_NE(cell_at(title, 18, 214, 248), nullptr);
  struct Across {
    float x, y;
    std::int32_t n;
  } kAcross[] = {{46, 260, 28}, {46, 150, 10}, {228, 182, 15}};
  // Each level divider is a left end, a stretched middle 14 further right and a right end. For n =
  // 28 from x 46 the middle runs from 60 for 392 pixels, so the right end is at 452.
  for (const auto& a : kAcross) {
    SCOPED_TRACE(a.n);
    EXPECT_NE(cell_at(title, 19, a.x, a.y), nullptr);
    const SprRecord* mid = cell_at(title, 21, a.x + 14, a.y);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->width, float(14 * a.n));
    EXPECT_NE(cell_at(title, 20, a.x + 14 + float(14 * a.n), a.y), nullptr);
  }
  const SprList& strips = layers[kStrips];
  // The fields went in padded to 16 columns and are compared here without padding, so the drawing
  // has to drop the trailing blanks.
  EXPECT_EQ(text_of_record(text_at(strips, 270, 8)), "L1 R1: member");
  EXPECT_EQ(text_of_record(text_at(strips, 50, 270)), "Ability");
  EXPECT_EQ(text_of_record(text_at(strips, 176, 270)), "Power");
  EXPECT_EQ(text_of_record(text_at(strips, 306, 270)), "Element");
  const char* labels[] = {"Atk", "Def", "Mag", "Res"};
  // Rows are 17 apart: 288, 305, 322 and 339. The same four labels stand beside both value
  // columns, while the icons count on from cells 0 to 3 in one column to 4 to 7 in the next.
  for (std::int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(text_of_record(text_at(strips, 49, float(288 + 17 * i))), labels[i]);
    EXPECT_EQ(text_of_record(text_at(strips, 175, float(288 + 17 * i))), labels[i]);
    EXPECT_NE(cell_at(layers[kIcons], std::uint8_t(i), 306, float(288 + 17 * i)), nullptr);
    EXPECT_NE(cell_at(layers[kIcons], std::uint8_t(i + 4), 398, float(288 + 17 * i)), nullptr);
  }
}

TEST(StatusPage, TheHighlightLightsTheCellUnderTheCursor) {
  struct Case {
    GridCell cell;
    float x, y;
    std::int32_t width;
  } kCases[] = {
      {{0, 2}, 40, 213, 10},  {{1, 3}, 221, 98, 7},  {{2, 9}, 347, 230, 7},
      {{1, 12}, 166, 304, 6}, {{0, 11}, 40, 287, 6}, {{3, 14}, 382, 338, 4},
  };
  // Rows 11 to 14 are the parameter rows, 17 apart from y 287, so row 14 is at 287 + 3 x 17 = 338.
  // The width depends on the column as well as the row.
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.cell.column << ", " << c.cell.row << ")");
    StatusRig rig(1);
    rig.menu().value_x = c.cell.column, rig.menu().value_y = c.cell.row;
    rig.draw(status_draw);
    EXPECT_TRUE(lit_at(rig.state->ctrl.layers.plain[kTitle], c.x, c.y, c.width));
  }
}

TEST(ParamBlock, EachValueIsColouredAgainstItsReferenceBothHeldAt990) {
  struct Case {
    const char* name;
    std::int16_t value, reference;
    std::size_t colour;
  } kCases[] = {
      {"higher", 15, 10, 20},          {"lower", 5, 10, 23},           {"equal", 10, 10, 7},
      {"both past 990", 1200, 995, 7}, {"above a held 990", 995, 980, 20}, {"below a held 990", 980, 995, 23},
  };
  // Both sides are held at 990 before they are compared: 1200 and 995 become equal and take colour
  // 7, while 995 against 980 is 990 against 980 and still counts as higher.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StatusRig rig(1);
    std::array<std::int16_t, 16> values{}, references{};
    values[5] = c.value, references[5] = c.reference;
    // The block starts at y 270, its first row is 18 lower at 288 and the second 17 below that, at
    // 305.
    param_block_draw(*rig.state, 40, 270, values, references);
    // Value 5 is the second column's second row.
    const SprRecord* r = text_at(rig.state->ctrl.layers.plain[kCounts], 224, 305);
    ASSERT_NE(r, nullptr);
    const ColourRow& want = rig.state->font.colours[c.colour];
    EXPECT_EQ(r->colour, (std::array<std::uint8_t, 3>{want[0], want[1], want[2]}));
  }
}

TEST(DetailPage, ShowsThePieceAndAnEmptyPieceForAnEmptySlot) {
  struct Case {
    const char* name;
    std::uint32_t selected;
    std::string piece_name;
    std::size_t skills;
    std::string first_value;
  } kCases[] = {
      // Body row 2: parameter 0 is 10 x 7 + 0 + 2 = 72, shown as a tenth.
      {"body row 2", 7u << 16 | 2u, "c7i2", 2, "   7"},
      {"an empty slot", 0xFFFFFFFFu, "", 0, "   0"},
      {"an index past the table", 7u << 16 | 300u, "", 0, "   0"},
  };
  // The selected word holds the category in its high half and the index in its low half, so 7 and
  // 2 pack to 0x00070002. An index past the table must draw like an empty slot.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StatusRig rig(1, 64);
    EquipTables tables = testing::small_equip_tables();
    testing::teach(tables, 7, 2, {40, 12, -1});
    rig.state->personal.menus.equipment = tables;
    rig.state->ctrl.item_words.selected_item = c.selected;
    rig.draw(item_detail_draw);
    const auto& layers = rig.state->ctrl.layers.plain;
    // An empty piece still needs a name record here: a missing one would read as "?" and not as an
    // empty name.
    std::string name = text_of_record(text_at(layers[kStrips], 66, 90));
    // For a name of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    EXPECT_EQ(name, c.piece_name);
    std::size_t skills = 0;
    // The range from 90 to below 140 covers three rows of 17, one for each skill a piece can
    // teach; the -1 given to teach must draw nothing.
    for (const SprRecord& r : layers[kStrips].records) skills += r.text && r.x == 230 && r.y >= 90 && r.y < 140 ? 1 : 0;
    EXPECT_EQ(skills, c.skills);
    EXPECT_EQ(text_of_record(text_at(layers[kCounts], 98, 245)), c.first_value);
    EXPECT_NE(cell_at(layers[kTitle], 2, 39, 58), nullptr);
  }
}

TEST(DetailPage, TheHighlightLightsTheDetailCells) {
  struct Case {
    GridCell cell;
    float x, y;
    std::int32_t width;
  } kCases[] = {{{0, 0}, 40, 89, 10}, {{1, 2}, 221, 123, 7}, {{2, 4}, 347, 187, 7}, {{1, 7}, 166, 261, 6},
                {{2, 8}, 292, 278, 4}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.cell.column << ", " << c.cell.row << ")");
    StatusRig rig(1, 64);
    // The detail page reads the cursor from list 64, which is its own.
    rig.list(64).value_x = c.cell.column, rig.list(64).value_y = c.cell.row;
    rig.draw(item_detail_draw);
    EXPECT_TRUE(lit_at(rig.state->ctrl.layers.plain[kTitle], c.x, c.y, c.width));
  }
}

TEST(MemberItems, TheNamePlateAndSlotMarkNameTheChosenMember) {
  struct Case {
    const char* name;
    std::size_t filled;
    std::int32_t chosen;
    std::uint8_t mark;
  } kCases[] = {{"the second slot", 2, 1, 3}, {"the first", 3, 0, 2}, {"a slot that is gone", 1, 2, 4}};
  // The mark's cell is the chosen slot plus 2, even when that slot is not filled: slot 2 with one
  // member gives cell 4.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StatusRig rig(c.filled, 31);
    rig.state->ctrl.item_words.chosen_member = c.chosen;
    rig.draw(member_items_draw);
    EXPECT_NE(cell_at(rig.state->ctrl.layers.plain[kPanelMarkLayer], c.mark, 112, 33), nullptr);
  }
}

}  // namespace status_draw_tests
}  // namespace tovel::fieldui
