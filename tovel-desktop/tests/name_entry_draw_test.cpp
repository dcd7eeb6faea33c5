// The name entry's pictures: the highlighted grid row, the cursor's targets, the blinking
// name, the face panel's gauges, the next-page marker, and one grid page drawn headless.
#include <gtest/gtest.h>

#include "app_kit.h"
#include "kanji_fixture.h"
#include "name_entry_kit.h"
#include "picture.h"
#include "tovel/desktop/name_entry.h"

namespace tovel::desktop {
namespace {

using testing::kNameConfirm;
using testing::kNameUp;
using testing::kNameDown;

using testing::NameRun;
using Bytes = std::vector<std::uint8_t>;


Bytes bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Sprite items of the frame in that colour (the first vertex's), with their widths.
std::vector<float> widths_in(const gs::GsFrame& frame, std::array<std::uint8_t, 3> rgb) {
  std::vector<float> out;
  // Two vertices mark a sprite, so batches with another vertex count are left out even in the same
  // colour; alpha is not compared. A test that expects a one-element list therefore also requires
  // that no second sprite has the colour.
  for (const gs::GsItem& item : frame.items)
    if (const auto* b = std::get_if<gs::GsBatch>(&item); b && b->vertices.size() == 2)
      if (b->vertices[0].rgba[0] == rgb[0] && b->vertices[0].rgba[1] == rgb[1] && b->vertices[0].rgba[2] == rgb[2])
        out.push_back(b->vertices[1].x - b->vertices[0].x);
  return out;
}

TEST(NameEntryDraw, TheRowUnderTheCursorWrapsItsCellInColourEscapes) {
  struct Case {
    const char* name;
    std::int32_t x, y;
    Bytes row, cell;
  } kCases[] = {
      {"first cell", 0, 0, bytes("#GA #WB C D E "), bytes("A ")},
      {"second cell", 1, 0, bytes("A #GB #WC D E "), bytes("B ")},
      {"last cell of a later row", 9, 1, bytes("U V W X #GY #W"), bytes("Y ")},
      {"the full-width blank shows as a box", 12, 1, bytes("Z   #G\x81\xA1#W8 9 "), bytes("\x81\x40")},
  };
  NameRun run;
  run.to_grid();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Placing the cursor by hand is enough, since one step without buttons works out the row, the
    // cell and the target again. A line of fifteen columns is drawn as three blocks of five: with
    // row_index 4 and x 9 the target is 64 + 120 * 1 + 24 * 4 = 280 across and 131 + 20 * 1 = 151
    // down.
    run.screen.x = c.x, run.screen.y = c.y;
    run.step();
    EXPECT_EQ(run.screen.highlighted_row, c.row);
    // The cell keeps the real character, 81 40 for the blank; the box 81 A1 stands only in the
    // highlighted row.
    EXPECT_EQ(run.screen.cell, c.cell);
    EXPECT_EQ(run.screen.target[0], float(64 + 120 * (run.screen.row_index % 3) + 24 * (c.x % 5)));
    EXPECT_EQ(run.screen.target[1], float(131 + 20 * (run.screen.row_index / 3)));
  }
}

TEST(NameEntryDraw, OnTheMenuNoRowIsHighlightedAndTheCursorAimsAtTheItem) {
  NameRun run;
  run.to_grid();
  const float kItemX[] = {98, 206, 324};
  for (std::int32_t x : {1, 7, 12}) {
    SCOPED_TRACE(x);
    // The pass before ended on the menu, so the cursor is put back into the grid, on row 5, the
    // last one, from which Down leaves it.
    run.screen.act = NameEntryScreen::kGrid;
    run.screen.x = x, run.screen.y = 5;
    run.step(kNameDown);
    // Stops the test before act - 1 could index in front of kItemX.
    ASSERT_GE(run.screen.act, NameEntryScreen::kResetItem);
    EXPECT_TRUE(run.screen.highlighted_row.empty());
    EXPECT_EQ(run.screen.target[0], kItemX[run.screen.act - 1]);
    EXPECT_EQ(run.screen.target[1], 254.0f);
  }
}

TEST(NameEntryDraw, TheNameBeingTypedBlinksItsTextCursor) {
  NameRun run;
  run.to_grid();
  run.type_text("AB");
  run.enter(), run.settle(), run.step(), run.settle();
  ASSERT_EQ(run.screen.slot, 2);
  std::vector<std::uint8_t> seen;
  // Byte 5 is the place right after the five letters of "Coryl". Each character has to turn up
  // just once in the 64 frames, so the blink's exact timing is left open.
  for (int f = 0; f < 64; ++f) {
    run.step();
    seen.push_back(run.screen.display[5]);
  }
  EXPECT_NE(std::find(seen.begin(), seen.end(), '_'), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), ' '), seen.end());
  EXPECT_EQ(Bytes(run.screen.display.begin(), run.screen.display.begin() + 5), bytes("Coryl"));
  // The user name's line shows its buffer as typed, without a cursor.
  EXPECT_EQ(Bytes(run.screen.buffers[1].begin(), run.screen.buffers[1].begin() + 3), bytes("AB_"));
}

TEST(NameEntryDraw, TheGaugesShowWhetherHpAndSpAreZero) {
  const std::array<std::uint8_t, 3> hp{48, 128, 80}, sp{48, 80, 128}, empty{18, 36, 54};  // entry 18
  for (std::uint16_t value : {0, 7}) {
    SCOPED_TRACE(value);
    NameRun run;
    // In both passes one value is zero and the other is not: HP 0 with SP 3, then HP 7 with SP 0.
    // The 7 and the 3 both give a bar 56 wide, so the width here does not follow the amount.
    run.context.save->set_u16(kFaceHp, value);
    run.context.save->set_u16(kFaceSp, std::uint16_t(value ? 0 : 3));
    run.to_grid();
    run.step();
    if (value) {
      EXPECT_EQ(widths_in(run.last, hp), std::vector<float>{56});
      EXPECT_EQ(widths_in(run.last, empty), std::vector<float>{57});  // the SP gauge
    } else {
      EXPECT_EQ(widths_in(run.last, empty), std::vector<float>{57});
      EXPECT_EQ(widths_in(run.last, sp), std::vector<float>{56});
      EXPECT_TRUE(widths_in(run.last, hp).empty());
    }
  }
}

TEST(NameEntryDraw, TheNextPageMarkerRisesByEightAndFallsByFour) {
  NameRun run;
  while (run.screen.fade_state != 0) run.step();
  std::vector<std::int16_t> values;
  for (int f = 0; f < 60; ++f) {
    values.push_back(run.screen.marker);
    run.step();
  }
  std::vector<std::int16_t> expected;
  // The model starts from the first sampled value, wherever the marker stands when the fade ends,
  // and takes it to be rising unless it is at 128.
  std::int16_t m = values.front();
  expected.push_back(m);
  std::int16_t step = m == 128 ? -4 : 8;
  while (expected.size() < values.size()) {
    m = std::int16_t(m + step);
    // Both ends clamp and turn: 120 goes to 128, then to 124. A full round is 16 frames up and 32
    // down, so 60 samples hold more than one.
    if (m >= 128) m = 128, step = -4;
    if (m <= 0) m = 0, step = 8;
    expected.push_back(m);
  }
  EXPECT_EQ(values, expected);
  EXPECT_NE(std::find(values.begin(), values.end(), 128), values.end());
}

TEST(NameEntryDraw, TheGridPageDrawnHeadless) {
  const ArchiveRef archive = testing::name_entry_archive();
  testing::NameTable table;
  auto pictures = NameEntryPictures::load(*archive, "TEX_face");
  ASSERT_TRUE(pictures.has_value()) << pictures.error().display();
  NameEntryScreen screen = NameEntryScreen::with(*NameEntryTexts::make(table.table, table.table),
                                                 std::move(*pictures), 0, testing::blank_font());
  SaveContext context = SaveContext::make_default();
  context.save->set_u16(SaveData::kConfirmMask, kNameConfirm);
  gs::GsFrame frame;
  // Confirm is sent only while nothing is busy and no fade runs. The bound of 200 keeps a screen
  // that never gets to phase 7 from looping for ever.
  for (int i = 0; i < 200 && !(screen.phase == 7 && screen.fade_state == 0); ++i) {
    const std::uint32_t p = screen.busy == 0 && screen.fade_state == 0 ? kNameConfirm : 0;
    frame = screen.step(PadState{.held = p, .pressed = p}, context);
  }
  for (int i = 0; i < 20; ++i) frame = screen.step(PadState{.pressed = i == 0 ? kNameUp : 0u}, context);
  // Without a picture the test ends here with no failure, so the checks below count only where
  // headless drawing works.
  auto picture = testing::draw_headless(std::move(frame), archive);
  if (!picture) return;
  EXPECT_EQ(picture->width, 512u);
  // Inside the grid's window the frame picture's middle cell (palette colour 1 of the test
  // pictures: 200, 180, 40) covers the page.
  const testing::Px inside = picture->at(300, 250);
  EXPECT_GT(inside[0], 100);
  testing::keep_png(picture->width, picture->height, picture->rgba, TOVEL_TEST_TMP "/name_entry", "grid_page");
}

}  // namespace
}  // namespace tovel::desktop
