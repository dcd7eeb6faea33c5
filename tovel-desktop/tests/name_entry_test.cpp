// The name entry run with scripted pads: skipping, typing and deleting, the refused names,
// the menu, the question, the key repeat and what it writes into the save.
#include "tovel/desktop/name_entry.h"

#include <gtest/gtest.h>

#include "name_entry_kit.h"

namespace tovel::desktop {
namespace {

using testing::kNameCancel;
using testing::kNameConfirm;
using testing::kNameUp;
using testing::kNameRight;
using testing::kNameDown;
using testing::kNameLeft;

using testing::NameRun;
using Bytes = std::vector<std::uint8_t>;


// A copy of the whole save, so comparing two of them catches a change to any byte, not just to the
// name fields.
Bytes image(const SaveContext& c) { return {c.save->bytes().begin(), c.save->bytes().end()}; }
Bytes field(const SaveContext& c, std::size_t at) {
  const auto b = c.save->bytes_at(at, SaveData::kNameLength);
  return {b.begin(), b.end()};
}
Bytes padded(std::string_view s) {
  Bytes out(s.begin(), s.end());
  out.resize(SaveData::kNameLength, 0);
  return out;
}

// Both names accepted and the question answered yes, then the pages read to the end.
void finish_with(NameRun& run, std::string_view user, std::string_view character) {
  run.to_grid();
  run.type_text(user);
  run.enter();
  run.settle();
  // The same settle, step, settle sequence follows each accepted name, here leading to the
  // character name and further down to the question.
  run.step(), run.settle();
  for (int i = 0; i < 5; ++i) run.step(kNameCancel);  // clear "Coryl"
  run.type_text(character);
  run.enter();
  run.settle();
  run.step(), run.settle();
  run.step(kNameUp), run.step(kNameConfirm);  // yes
  // The bound of 400 lets a screen that never finishes come back to the caller, whose check of
  // finished then fails.
  for (int i = 0; i < 400 && !run.screen.finished; ++i)
    run.step(run.screen.busy == 0 && run.screen.fade_state == 0 ? kNameConfirm : 0);
}

TEST(NameEntry, ASetSkipByteFinishesAtOnceAndWritesNothing) {
  NameRun run;
  run.context.save->set_u8(kNameEntrySkip, 1);
  // Taken after the skip byte is set, so that byte is part of the expected image. The second step
  // further down shows that a finished screen still writes nothing when Confirm is pressed again.
  const Bytes before = image(run.context);
  run.step(kNameConfirm);
  EXPECT_EQ(run.screen.finished, 1);
  EXPECT_TRUE(run.last.items.empty());
  run.step(kNameConfirm);
  EXPECT_EQ(image(run.context), before);
}

TEST(NameEntry, TheFirstPagesFadeInAndLeadToTheGrid) {
  NameRun run;
  int frames = 0;
  while (run.screen.fade_state != 0 && frames < 50) run.step(), ++frames;
  EXPECT_EQ(frames, 16);  // 2, thirteen steps of 10, 4, 9
  EXPECT_EQ(run.screen.fade_alpha, 128);
  run.to_grid();
  EXPECT_EQ(run.screen.phase, 7);
  EXPECT_EQ(run.screen.hold, 0);
  EXPECT_EQ(run.screen.page_count, 2);
  EXPECT_EQ(run.screen.layout, NameEntryScreen::kGridLayout);
  EXPECT_EQ(run.name(2), "Coryl_________");
  // length belongs to the name being typed, which is the empty user name, although the character
  // name is already filled with "Coryl".
  EXPECT_EQ(run.screen.length, 0);
}

TEST(NameEntry, EighteenLettersMoveTheCursorToEnter) {
  NameRun run;
  run.to_grid();
  run.type_text("ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(run.screen.act, NameEntryScreen::kGrid);
  run.type('R');
  EXPECT_EQ(run.screen.length, 18);
  EXPECT_EQ(run.screen.act, NameEntryScreen::kEnterItem);
  EXPECT_EQ(run.screen.y, run.screen.max_y);
  EXPECT_EQ(run.name(1), "ABCDEFGHIJKLMNOPQR");
  run.step(kNameUp);  // back into the grid
  EXPECT_EQ(run.screen.act, NameEntryScreen::kGrid);
  // The name is full at 18, so Confirm on a letter adds nothing and sends the cursor to the enter
  // item again.
  run.step(kNameConfirm);
  EXPECT_EQ(run.screen.act, NameEntryScreen::kEnterItem);
  EXPECT_EQ(run.name(1), "ABCDEFGHIJKLMNOPQR");
  run.step(kNameCancel);  // deleting works on the menu too
  EXPECT_EQ(run.name(1), "ABCDEFGHIJKLMNOPQ_");
  EXPECT_EQ(run.screen.length, 17);
}

TEST(NameEntry, ARefusedNameIsRefusedOnlyAsTheCharacterName) {
  struct Case {
    const char* typed;
    bool refused;
  } kCases[] = {{"BOB", true}, {"BoB", true}, {"B O B", true}, {"BOBB", false}, {" ", false}};
  // The comparison ignores case and blanks but takes the whole name: "BoB" and "B O B" count as
  // BOB, "BOBB" does not. Each is tried as the user name first, where the refused ones pass, and
  // the non-blank ones then as the character name.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed);
    std::string upper = c.typed;
    for (char& ch : upper) ch = char(std::toupper(ch));
    NameRun run;
    run.to_grid();
    // The grid has capitals only: a lower-case letter is typed as a capital and poked down.
    run.type_text(upper);
    // Changing the buffer directly leaves length and cursor alone, so the screen sees a typed name
    // that merely has other letters.
    for (std::size_t i = 0; i < upper.size(); ++i)
      if (c.typed[i] >= 'a') run.screen.buffers[1][i] = std::uint8_t(c.typed[i]);
    run.enter();
    const bool blank = std::string(c.typed) == " ";
    EXPECT_EQ(run.screen.message, blank ? 1 : 0);  // a name of blanks is no name
    if (blank) continue;
    run.settle(), run.step(), run.settle();
    ASSERT_EQ(run.screen.slot, 2);  // accepted as the user name
    EXPECT_EQ(run.screen.length, 5);
    // The character name starts as "Coryl" with length 5, and these five deletions empty it;
    // otherwise the typed text would be added behind it.
    for (int i = 0; i < 5; ++i) run.step(kNameCancel);
    run.type_text(upper);
    for (std::size_t i = 0; i < upper.size(); ++i)
      if (c.typed[i] >= 'a') run.screen.buffers[2][i] = std::uint8_t(c.typed[i]);
    run.enter();
    EXPECT_EQ(run.screen.message, c.refused ? 3 : 0);
    EXPECT_EQ(run.screen.accept, c.refused ? 0 : 1);
    if (c.refused) {
      run.step(kNameLeft);  // a move on the menu clears the message
      EXPECT_EQ(run.screen.message, 0);
    }
  }
}

TEST(NameEntry, MenuItemTwoGoesBackFromTheCharacterNameOnly) {
  NameRun run;
  run.to_grid();
  run.type_text("AB");
  run.step(0x0800), run.step(kNameLeft);  // enter, then item 2
  EXPECT_EQ(run.screen.act, NameEntryScreen::kBackItem);
  run.step(kNameConfirm);
  // The user name is the first one, with no earlier name to return to, so item 2 only puts up
  // message 2.
  EXPECT_EQ(run.screen.message, 2);
  run.step(kNameRight), run.step(kNameConfirm);
  run.settle(), run.step(), run.settle();
  ASSERT_EQ(run.screen.slot, 2);
  run.type('C');
  run.step(0x0800), run.step(kNameLeft), run.step(kNameConfirm);
  run.settle();
  EXPECT_EQ(run.screen.slot, 1);
  EXPECT_EQ(run.screen.phase, 7);
  // length is again that of "AB", not the 6 of the "CorylC" just left.
  EXPECT_EQ(run.screen.length, 2);
  EXPECT_EQ(run.name(1), "AB________________");
  EXPECT_EQ(run.name(2), "CorylC________");  // the character name keeps what was typed
}

TEST(NameEntry, NoOrCancelInTheQuestionReturnsToTheCharacterNameOnEnter) {
  // The question opens on no, so Confirm without a move and Cancel give the same result and differ
  // only in their sound, 18 against 19.
  for (std::uint32_t answer : {kNameConfirm, kNameCancel}) {
    SCOPED_TRACE(answer);
    NameRun run;
    run.to_grid();
    run.type_text("AB");
    run.enter(), run.settle(), run.step(), run.settle();
    run.enter(), run.settle(), run.step(), run.settle();
    ASSERT_EQ(run.screen.phase, 17);
    EXPECT_EQ(run.screen.act, NameEntryScreen::kQuestion);
    EXPECT_EQ(run.screen.yes, 0);
    // Empties the list of sounds, so that the next take holds only the answer's.
    run.take_sounds();
    run.step(answer);
    EXPECT_EQ(run.take_sounds(), std::vector<std::uint32_t>{answer == kNameConfirm ? 18u : 19u});
    run.step(), run.settle();
    EXPECT_EQ(run.screen.phase, 7);
    EXPECT_EQ(run.screen.act, NameEntryScreen::kEnterItem);
    EXPECT_EQ(run.screen.slot, 2);
    EXPECT_EQ(run.screen.layout, NameEntryScreen::kGridLayout);
  }
}

TEST(NameEntry, TheGridWrapsAndTheMenuReturnsToItsColumns) {
  NameRun run;
  run.to_grid();
  run.screen.x = 14;
  run.step(kNameRight);
  EXPECT_EQ(run.screen.x, 0);
  run.step(kNameLeft);
  EXPECT_EQ(run.screen.x, 14);
  run.screen.x = 7, run.screen.y = 0;
  run.step(kNameUp);
  EXPECT_EQ(run.screen.act, NameEntryScreen::kBackItem);
  EXPECT_EQ(run.screen.remembered_x, 7);
  run.step(kNameUp);  // the item left from: the column left from
  EXPECT_EQ(run.screen.act, NameEntryScreen::kGrid);
  EXPECT_EQ(run.screen.x, 7);
  EXPECT_EQ(run.screen.y, 5);
  // Leaving by the item the menu was entered on restores the old column, while another item leads
  // to a column of its own: 2, 6 or 10. Up goes to the last row, 5, and Down to row 0. In the last
  // case three Rights pass items 3 and 1 and come back to item 2, so column 7 is still restored.
  struct Case {
    const char* name;
    std::int32_t from_x;
    std::vector<std::uint32_t> moves;
    std::int32_t x, y;
  } kCases[] = {{"item 1 from item 2", 7, {kNameLeft, kNameUp}, 2, 5},
                {"item 3 from item 2", 7, {kNameRight, kNameDown}, 10, 0},
                {"item 2 from item 1", 1, {kNameRight, kNameUp}, 6, 5},
                {"item 2 again, around the menu", 7, {kNameRight, kNameRight, kNameRight, kNameUp}, 7, 5}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    run.screen.x = c.from_x, run.screen.y = 5;
    run.step(kNameDown);
    ASSERT_NE(run.screen.act, NameEntryScreen::kGrid);
    for (std::uint32_t m : c.moves) run.step(m);
    EXPECT_EQ(run.screen.act, NameEntryScreen::kGrid);
    EXPECT_EQ(run.screen.x, c.x);
    EXPECT_EQ(run.screen.y, c.y);
  }
  run.screen.x = 1, run.screen.y = 5;
  run.step(kNameDown);
  EXPECT_EQ(run.screen.act, NameEntryScreen::kResetItem);
  // The cursor is still on the menu from the check before, so act is set back to the grid by hand
  // along with the position.
  run.screen.x = 12, run.screen.y = 0, run.screen.act = NameEntryScreen::kGrid;
  run.step(kNameUp);
  EXPECT_EQ(run.screen.act, NameEntryScreen::kEnterItem);
}

TEST(NameEntry, HeldKeysRepeatAfterThirtyFramesThenEverySevenOnOneCounter) {
  NameRun run;
  run.to_grid();
  // From this corner the few moves below stay inside the grid, so each repeat shows as a changed x
  // or y.
  run.screen.x = 0, run.screen.y = 0;
  run.step(kNameRight);
  EXPECT_EQ(run.screen.x, 1);
  std::vector<int> acted;
  for (int f = 1; f <= 45; ++f) {
    const auto x = run.screen.x;
    run.step(0, kNameRight);
    if (run.screen.x != x) acted.push_back(f);
  }
  EXPECT_EQ(acted, (std::vector<int>{30, 37, 44}));
  EXPECT_EQ(run.screen.repeat_counter, 3);
  run.step(0, 0, kNameRight);  // a release: the limit is 30 again, the counter kept
  EXPECT_EQ(run.screen.repeat_counter, 3);
  acted.clear();
  // Down carries on with the 3 left over from Right, so the limit of 30 is met after 27 more
  // frames. The counter is neither kept per key nor cleared by a release.
  for (int f = 1; f <= 30; ++f) {
    const auto y = run.screen.y;
    run.step(0, kNameDown);
    if (run.screen.y != y) acted.push_back(f);
  }
  EXPECT_EQ(acted, std::vector<int>{27});
}

TEST(NameEntry, ResetPutsTheCharacterNamesCursorAtFour) {
  for (std::string_view name : {"Coryl", "Al", "Bartholomewson"}) {
    SCOPED_TRACE(name);
    NameRun run(name);
    run.to_grid();
    run.type('A');
    run.enter(), run.settle(), run.step(), run.settle();
    ASSERT_EQ(run.screen.slot, 2);
    run.type('X');
    // 0x0800 puts the cursor on the enter item; two Lefts pass item 2 and stop on reset.
    run.step(0x0800), run.step(kNameLeft), run.step(kNameLeft);
    ASSERT_EQ(run.screen.act, NameEntryScreen::kResetItem);
    run.step(kNameConfirm);
    // The cursor goes to 4 whatever the name's length, past the end of "Al" and inside
    // "Bartholomewson", while the text goes back to the starting name.
    EXPECT_EQ(run.screen.length, 4);
    std::string expected(name.substr(0, 14));
    expected.resize(14, '_');
    EXPECT_EQ(run.name(2), expected);
  }
}

TEST(NameEntry, TheWrittenNamesEndInANulWithoutPlaceholders) {
  struct Case {
    std::string_view user, character;
  } kCases[] = {{"AB", "CD"}, {"ABCDEFGHIJKLMNOPQR", "ABCDEFGHIJKLMN"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.user);
    NameRun run;
    const Bytes before = image(run.context);
    finish_with(run, c.user, c.character);
    ASSERT_EQ(run.screen.finished, 1);
    EXPECT_EQ(field(run.context, SaveData::kUserName), padded(c.user));
    EXPECT_EQ(field(run.context, SaveData::kCharacterName), padded(c.character));
    // The expected image is the old one with just two 24-byte fields replaced, the character name
    // at 0 and the user name at 24. Even the longest names, 18 and 14 letters, leave zeros behind
    // them, and no underscore may remain.
    Bytes expected = before;
    std::copy_n(padded(c.character).begin(), 24, expected.begin());
    std::copy_n(padded(c.user).begin(), 24, expected.begin() + 24);
    EXPECT_EQ(image(run.context), expected);
    run.step(kNameConfirm);
    EXPECT_TRUE(run.last.items.empty());
  }
}

TEST(NameEntry, ShortTablesAndMissingPicturesAreTheirErrors) {
  testing::NameTable t;
  struct Case {
    const char* name;
    std::function<void(NameEntry&)> shorten;
    std::string error;
  } kCases[] = {
      {"str_msg", [](NameEntry& e) { e.str_msg.pop_back(); }, "format: NameEntry.str_msg has 2 entries, the name entry needs 3"},
      {"reset", [](NameEntry& e) { e.reset.clear(); }, "format: NameEntry.reset has 0 entries, the name entry needs 3"},
      {"name_info", [](NameEntry& e) { e.name_info.pop_back(); }, "format: NameEntry.name_info has 2 entries, the name entry needs 3"},
      {"menu", [](NameEntry& e) { e.menu.pop_back(); }, "format: NameEntry.menu has 3 entries, the name entry needs 4"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so exactly one list is too short and the error has to name that
    // one.
    NameEntry e = t.table;
    c.shorten(e);
    auto r = NameEntryTexts::make(e, e);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().display(), c.error);
  }
  // The same archive must load with the known texture name first, which shows that the error below
  // comes from the other name alone.
  auto full = NameEntryPictures::load(*testing::name_entry_archive(), "TEX_face");
  ASSERT_TRUE(full.has_value()) << full.error().display();
  EXPECT_EQ(full->face->file, "xwin_f00");
  EXPECT_EQ(NameEntryPictures::load(*testing::name_entry_archive(), "TEX_other").error().display(),
            "not found: xwin_f00::TEX_other");
}

}  // namespace
}  // namespace tovel::desktop
