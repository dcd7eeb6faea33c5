/*
 * Builds the texts, pictures and screen that a name entry test works with. A run's table is filled
 * first, make_screen builds the screen from it, and the constructor then stores the button masks
 * in the save image that step hands to the screen. Input goes through step, while results are read
 * from the screen's own sounds and buffers. A test calls to_grid before it types, since type sets
 * the cursor but not the phase.
 */
#include "name_entry_kit.h"

#include <gtest/gtest.h>

#include "app_kit.h"
#include "archive_builder.h"
#include "kanji_fixture.h"

namespace tovel::desktop::testing {

NameTable::NameTable() {
  NameEntry& t = table;
  t.yes = "Yes", t.no = "No", t.enter = "Enter the name", t.all_reset = "Back to the first name";
  t.str_msg = {{"s0a", "s0b"}, {"Type your name", "up to 18"}, {"Type his name", "up to 14"}};
  t.reset = {"r0", "Clear the name", "Back to the default"};
  t.err_name = {"No name typed", "This is the first name", "That name", "cannot be used"};
  t.affirmation = {"Are these right?", ""};
  t.entry_name = "User", t.entry_game_name = "Character";
  t.info = {{"Page 0", "zero"}, {"Page 1", "one"}, {"Page 2"}, {"Page 3", "three"}, {"Page 4"}};
  t.name_info = {{"", "a", "b"}, {"", "#GUser#W", "Character"}, {"", "User", "#GCharacter#W"}};
  t.menu = {"[ Reset ]  Back   Enter", " Reset  [ Back ]  Enter", " Reset   Back  [ Enter ]", "menu 3"};
  for (int r = 0; r < 18; ++r) {
    std::string row;
    for (int c = 0; c < 5; ++c) {
      const int k = 5 * r + c;
      // A cell is a character and a space, or one full-width blank. Row 5 shows the cases: k 25 to
      // 29 give Z, the blank cell, the full-width blank, 8 and 9.
      if (k < 26) row += char('A' + k), row += ' ';
      else if (k == 26) row += "  ";
      else if (k == 27) row += "\u3000";
      else row += char('0' + k % 10), row += ' ';
    }
    t.eigo_block.push_back(keep(row));
  }
  t.default_game_name = "Coryl";
  t.face_dashes = "---/---";
  t.face_tex = "TEX_face";
}

ArchiveRef name_entry_archive() {
  test::ArchiveBuilder b;
  b.add("xwindow", picture_file_bytes("xwindo00", 8, 7));
  b.add("xwin_f00", picture_file_bytes("face", 7, 7));
  b.add("xasc00", picture_file_bytes("xasc00", 8, 8));
  return *Archive::open(b.build());
}

namespace {

NameEntryScreen make_screen(NameTable& t, std::string_view default_name, std::vector<std::string_view> forbidden) {
  t.table.default_game_name = t.keep(std::string(default_name));
  t.table.forbidden = std::move(forbidden);
  auto texts = NameEntryTexts::make(t.table, t.table);
  // The failure is not fatal, so the run is still constructed, over empty texts, and the test is
  // reported as failed.
  if (!texts) ADD_FAILURE() << texts.error().display();
  NameEntryPictures pictures{ClutTexture{"xwindow", 1, 2, 128}, ClutTexture{"xwin_f00", 1, 2, 128},
                             ClutTexture{"xasc00", 1, 2, 256}};
  return NameEntryScreen::with(texts ? std::move(*texts) : NameEntryTexts{}, std::move(pictures), 0, blank_font());
}

}  // namespace

NameRun::NameRun(std::string_view default_name, std::vector<std::string_view> forbidden)
    : screen(make_screen(table, default_name, std::move(forbidden))) {
  context.save->set_u16(SaveData::kConfirmMask, kNameConfirm);
  context.save->set_u16(SaveData::kCancelMask, kNameCancel);
}

void NameRun::step(std::uint32_t pressed, std::uint32_t repeat, std::uint32_t released) {
  last = screen.step(PadState{.held = pressed | repeat, .pressed = pressed, .released = released, .repeat = repeat},
                     context);
}

void NameRun::settle() {
  for (int i = 0; i < 100 && (screen.busy != 0 || screen.fade_state != 0); ++i) step();
}

void NameRun::to_grid() {
  // Confirm is pressed only on frames that are neither busy nor fading; the others pass without
  // input. The loop gives up after 200 frames.
  for (int i = 0; i < 200 && !(screen.phase == 7 && screen.fade_state == 0); ++i)
    step(screen.busy == 0 && screen.fade_state == 0 ? kNameConfirm : 0);
  take_sounds();
}

void NameRun::type(char letter) {
  const int k = letter == ' ' ? 26 : letter - 'A';
  // The grid sets three table rows side by side, 15 cells to a line: H is k 7, row 1, cell 2, so x
  // 7 and y 0; R is k 17, row 3, cell 2, so x 2 and y 1.
  const int r = k / 5, c = k % 5;
  screen.act = NameEntryScreen::kGrid;
  screen.x = (r % 3) * 5 + c, screen.y = r / 3;
  step(kNameConfirm);
}

void NameRun::type_text(std::string_view letters) {
  for (char c : letters) type(c);
}

void NameRun::enter() {
  step(0x0800);
  step(kNameConfirm);
}

std::vector<std::uint32_t> NameRun::take_sounds() {
  std::vector<std::uint32_t> out;
  for (const MenuCode& c : screen.sounds) out.push_back(c.a);
  // Emptied here, so the next call returns only sounds made after this one.
  screen.sounds.clear();
  return out;
}

std::string NameRun::name(std::size_t slot) const {
  std::string out;
  for (std::uint8_t b : screen.buffers[slot]) {
    if (b == 0) break;
    out += char(b);
  }
  return out;
}

}  // namespace tovel::desktop::testing
