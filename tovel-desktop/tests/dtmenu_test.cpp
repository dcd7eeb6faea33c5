/*
 * Drives the system menu headless, frame by frame, and checks its state, the codes it sends and
 * the cells and texts it lists for drawing. Tests open a page through MenuRun, feed it pad bits as
 * pressed and repeat, then read the fields of the menu, the save bytes in run.context and the
 * codes gathered in run.codes. Those codes pile up until a test clears them, so a clear comes
 * before a step whose output is counted. The save page runs through SaveRun, which also steps the
 * card machine after each menu update. Drawing is compared as text dumps of the lists.
 */
#include "tovel/desktop/dtmenu.h"

#include <gtest/gtest.h>

#include <string>

#include "kanji_fixture.h"
#include "menu_fixture.h"
#include "recording_card.h"
#include "tovel/desktop/layers.h"

namespace tovel::desktop {
namespace {

using testing::kNames;
using testing::kCancel;
using testing::kConfirm;
using testing::MenuRun;
using testing::MenuTable;
using testing::text;

// Shared by the tests that take the table as it is. A test that changes a table builds its own
// MenuTable, so one case cannot leak into another.
const MenuTable kTable;

TEST(NamesPadded16, CutsOrPadsEachTextToSixteenBytes) {
  struct Case {
    const char* name;
    // Each text takes exactly sixteen bytes in the result, so two texts give 32 bytes and no text
    // gives an empty string rather than one blank field.
    std::vector<std::string_view> texts;
    std::string expected;
  } kCases[] = {
      {"nothing", {}, ""},
      {"a short text", {"ABC"}, "ABC" + std::string(13, ' ')},
      {"a long text", {"ABCDEFGHIJKLMNOPQRST"}, "ABCDEFGHIJKLMNOP"},
      {"two texts", {"A", "B"}, "A" + std::string(15, ' ') + "B" + std::string(15, ' ')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names_padded16(c.texts), text(c.expected));
  }
  // The cut counts bytes: a two-byte character at byte 16 loses its second byte.
  const auto cut = names_padded16(std::vector<std::string_view>{"ABCDEFGHIJKLMNO\xe3\x81\x82"});
  // Checked as fatal because the next line indexes byte 15. The fifteen letters fill bytes 0 to
  // 14, which leaves room for one byte of the hiragana.
  ASSERT_EQ(cut.size(), 16u);
  // 0x82 leads the Shift-JIS pair 82 A0, while the UTF-8 source starts with 0xe3. The cut is
  // therefore made after the conversion, not on the source bytes.
  EXPECT_EQ(cut[15], 0x82);  // the first byte of the hiragana's two
}

TEST(DtMenuScreen, ATableShortOfTheMenusNeedsIsRefusedWithItsShortage) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. Each one breaks a
    // single field and leaves the rest of the table whole, so the error can only name that field.
    void (*damage)(DtMenu&);
    // The text names the field, the count found and the count needed. The voice case empties an
    // entry without removing it and still expects a count of 1: an entry with no lines does not
    // count as present.
    const char* error;
  } kCases[] = {
      {"one answer", [](DtMenu& t) { t.dialog.resize(1); }, "DtMenu.dialog has 1 entries, the menu needs 2"},
      {"one reset line", [](DtMenu& t) { t.reset_info2.resize(1); },
       "DtMenu.reset_info2 has 1 entries, the menu needs 2"},
      {"three helps", [](DtMenu& t) { t.help.resize(3); }, "DtMenu.help has 3 entries, the menu needs 4"},
      {"an empty voice entry", [](DtMenu& t) { t.voice_info[1].clear(); },
       "DtMenu.voice_info has 1 entries, the menu needs 2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, because damage changes the table in place and the shortages would
    // otherwise add up.
    MenuTable fixture;
    c.damage(fixture.table);
    auto made = DtMenuScreen::make(fixture.table, 0, std::nullopt, std::nullopt);
    // Fatal, because error() may be read only when make has failed.
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().text(), c.error);
  }
}

TEST(DtMenuScreen, IsBuiltClosedWithFourteenPages) {
  MenuRun run(kTable.table);
  const DtMenuScreen& m = run.menu;
  EXPECT_EQ(m.pages.size(), 14u);
  // The items are the numbers of the pages the rows lead to, not row numbers: a confirm on an item
  // of 2 makes page 2 the target.
  EXPECT_EQ(m.pages[0].items, (std::vector<std::int16_t>{2, 3, 4, 5, 10, 11, 6}));
  EXPECT_EQ(m.pages[0].count, 7);
  EXPECT_EQ(m.pages[13].count, 0);
  EXPECT_EQ(m.answers.size(), 32u);
  EXPECT_TRUE(m.fully_closed());
  EXPECT_EQ(m.frame_param, 1u);
  EXPECT_EQ(m.sound_mode, 1);
  // No row has this number, so the first row shown counts as new. The trail test further down
  // starts from the same -2 and gets a fresh bar.
  EXPECT_EQ(m.trail_row, -2);
}

TEST(DtMenuScreen, StartOpensPageZeroUnlessTheLockMaskForbidsIt) {
  struct Case {
    const char* name;
    // Bit 11 and bit 28 each keep the menu shut on their own.
    std::uint64_t lock;
    // The trigger is written before the lock has its say: with -1 beforehand it becomes 11 even
    // when the menu stays shut. A value already there, such as 3, is not overwritten.
    std::int16_t trigger_before, trigger_after;
    bool opens;
  } kCases[] = {
      {"free", 0, -1, 11, true},
      {"bit 11", 1ull << 11, -1, 11, false},
      {"bit 28", 1ull << 28, -1, 11, false},
      {"an earlier pick kept", 1ull << 11, 3, 3, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MenuRun run(kTable.table);
    run.context.set_lock_mask(c.lock);
    run.context.set_trigger_id(c.trigger_before);
    run.frame(kPadStart);
    EXPECT_EQ(run.context.trigger_id(), c.trigger_after);
    EXPECT_EQ(run.menu.current, c.opens ? 0 : -1);
    // A refused start is silent. It sends no refusal sound, and the freeze stays at 0.
    EXPECT_EQ(run.sounds(), c.opens ? std::vector<std::uint32_t>{kSoundMenuOpen} : std::vector<std::uint32_t>{});
    EXPECT_EQ(run.menu.freeze, c.opens ? 1 : 0);
  }
}

TEST(DtMenuScreen, TheWindowOpensInElevenFramesAndClosesAfterTheUndimming) {
  MenuRun run(kTable.table);
  run.frame(kPadStart);
  // The frame that takes the start button already does the first step of 12, which is why ten more
  // frames complete the eleven.
  EXPECT_EQ(run.menu.openness, 12);
  std::vector<std::uint16_t> seen;
  // The comma runs the frame before the value is stored, so seen[0] is the openness after the
  // second frame, 24.
  for (int i = 0; i < 10; ++i) run.frame(), seen.push_back(run.menu.openness);
  // Steps of 12 reach 120 on the tenth frame. The eleventh would give 132 and is held at 128, the
  // fully open value.
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{24, 36, 48, 60, 72, 84, 96, 108, 120, 128}));
  EXPECT_EQ(run.menu.window, 2);
  EXPECT_EQ(run.menu.dim.flag, 1u);
  // Drops the opening sound, so that the check after the cancel sees that press alone.
  run.codes.clear();
  run.frame(kCancel);  // cancel on page 0: no parent, so the whole menu goes after the undimming
  EXPECT_EQ(run.sounds(), std::vector<std::uint32_t>{kSoundMenuCancel});
  EXPECT_EQ(run.menu.dim.target, 0u);
  // Thirty frames cover the undimming and the closing that waits for it. A shorter wait could find
  // the window still on its way.
  run.idle(30);
  EXPECT_TRUE(run.menu.fully_closed());
  EXPECT_EQ(run.menu.freeze, 0);
  EXPECT_EQ(run.menu.freeze_set, 0);
  EXPECT_EQ(run.menu.dim.flag, 0u);
}

TEST(DtMenuScreen, AnItemLeadingPastTheHandledPagesIsRefusedOnce) {
  MenuTable fixture;
  // Page 13 exists among the fourteen pages but cannot be entered from an item. The 2 after it
  // gives the cursor a working row to move to.
  fixture.table.elements[0].data->items = {13, 2};
  MenuRun run(fixture.table);
  run.frame(kPadStart);
  // Opening takes eleven frames, so after these twelve the page is open and takes the confirm.
  run.idle(12);
  run.codes.clear();
  run.frame(kConfirm);
  // The second press shows that a refusal leaves the page usable: each press brings one refusal
  // sound, and neither changes current or target.
  run.frame(kConfirm);
  EXPECT_EQ(run.sounds(), (std::vector<std::uint32_t>{kSoundRefused, kSoundRefused}));
  EXPECT_EQ(run.menu.current, 0);
  EXPECT_EQ(run.menu.target, 0);
  run.codes.clear();
  run.frame(0, kPadDown);
  run.frame(kConfirm);  // the next item still works
  EXPECT_EQ(run.sounds(), (std::vector<std::uint32_t>{kSoundCursor, kSoundAnswer}));
  // The target changes on the press itself, while current follows only once the window has gone
  // through its change, hence the idle frames before the next check.
  EXPECT_EQ(run.menu.target, 2);
  run.idle(12);
  EXPECT_EQ(run.menu.current, 2);
  EXPECT_EQ(run.menu.pages[2].parent, 0);
}

TEST(DtMenuScreen, TheControllerPageSavesTheTypeAndShowsItsHelpLow) {
  MenuRun run(kTable.table);
  run.context.save->set_u8(menu_save::kController, 1);
  run.open(2);
  // The page starts on the saved type, so one step down from 1 confirms type 2 below.
  EXPECT_EQ(run.menu.pages[2].value, 1);
  EXPECT_EQ(run.menu.pages[2].count, 4);
  EXPECT_EQ(run.menu.message.position, (std::array<float, 2>{39, 444}));
  EXPECT_EQ(run.menu.message.lines[0], text("h1a"));
  run.frame(0, kPadDown);
  run.frame(kConfirm);
  EXPECT_EQ(run.context.save->u8_at(menu_save::kController), 2);
  EXPECT_EQ(run.codes.back(), (MenuCode{.code = kCodeController, .a = 2}));
  // The help is replaced in the same frame as the confirm, and it must keep the low position it
  // had when the page opened.
  EXPECT_EQ(run.menu.message.lines[0], text("h2a"));
  EXPECT_EQ(run.menu.message.position, (std::array<float, 2>{39, 444}));
  run.frame(kCancel);
  run.idle(14);
  EXPECT_EQ(run.menu.target, -1);  // opened by the owner: no parent
}

TEST(DtMenuScreen, TheOptionSwitchesStartOnTheSavedAnswerAndSaveTheChosenOne) {
  struct Case {
    const char* name;
    std::int16_t page;
    std::size_t offset;
    std::uint8_t saved;
    std::int16_t cursor;
    // The index is kept apart from the cursor because a saved byte can exceed the two rows. Byte 1
    // gives index 0 and byte 0 gives index 1, but byte 2 gives index 2 while the cursor stays on
    // row 1.
    std::uint64_t index;
    std::uint8_t after_first;  // the byte once the first answer is confirmed
    bool vibration_code;
  } kCases[] = {
      {"vibration on", 3, menu_save::kVibration, 1, 0, 0, 1, true},
      {"vibration off", 3, menu_save::kVibration, 0, 1, 1, 1, true},
      {"voice A", 10, menu_save::kVoice, 1, 0, 0, 1, false},
      {"voice byte 2", 10, menu_save::kVoice, 2, 1, 2, 1, false},
      {"message window off", 11, menu_save::kMessageWindow, 0, 1, 1, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MenuRun run(kTable.table);
    run.context.save->set_u8(c.offset, c.saved);
    run.open(c.page);
    EXPECT_EQ(run.menu.pages[std::size_t(c.page)].cursor, c.cursor);
    EXPECT_EQ(run.menu.option_index, c.index);
    EXPECT_EQ(run.menu.message.lines[0], text(c.cursor == 0 ? "On line" : "Off line"));
    // Moves only when the cursor is off the first row, so that the confirm below lands on the
    // first answer in every case.
    if (c.cursor != 0) run.frame(0, kPadUp);
    run.frame(kConfirm);
    EXPECT_EQ(run.context.save->u8_at(c.offset), c.after_first);
    // The vibration switch alone sends a code. The voice and message window answers are written to
    // the save and nothing more.
    EXPECT_EQ(run.count(kCodeVibration), c.vibration_code ? 1u : 0u);
    if (c.vibration_code) {
      EXPECT_EQ(run.codes.back(), (MenuCode{.code = kCodeVibration, .flag = 1}));
    }
    // Follows the answer just saved: the first answer stores byte 1, which is index 0 whatever
    // index the page opened with.
    EXPECT_EQ(run.menu.option_index, 0u);
  }
}

TEST(DtMenuScreen, TheScreenOffsetMovesWhileHeldStopsAtItsEdgeAndIsSentEveryFrame) {
  MenuRun run(kTable.table);
  // One step short of the edge. Horizontal steps are 3 wide, so the first held frame gives 48 and
  // the other four leave it there.
  run.context.save->set_u16(menu_save::kScreenX, 45);
  run.open(4);
  const int frames = 5;
  for (int i = 0; i < frames; ++i) run.frame(0, kPadRight);
  EXPECT_EQ(run.context.save->i16_at(menu_save::kScreenX), 48);
  // Counts the frames stuck at the edge as well, since the offset is sent whether or not it moved.
  EXPECT_EQ(run.count(kCodeScreenOffset), std::size_t(frames));
  EXPECT_EQ(run.codes.back(), (MenuCode{.code = kCodeScreenOffset, .a = 48, .b = 0}));
  run.codes.clear();
  run.frame(0, kPadUp | kPadLeft);
  // One cursor sound for each axis that moved, so a diagonal gives two in a single frame.
  EXPECT_EQ(run.sounds(), (std::vector<std::uint32_t>{kSoundCursor, kSoundCursor}));
  // The axes step differently: x goes from 48 to 45, y from 0 to -1. The code's fields are
  // unsigned, so -1 travels as its 32-bit pattern.
  EXPECT_EQ(run.codes.back(), (MenuCode{.code = kCodeScreenOffset, .a = 45, .b = std::uint32_t(-1)}));
  run.codes.clear();
  run.frame();
  EXPECT_EQ(run.count(kCodeScreenOffset), 1u);  // unmoved, still sent
}

TEST(DtMenuScreen, SoundLevelsMoveInStepsOfEightAndStopAtTheirLimits) {
  MenuRun run(kTable.table);
  run.context.save->set_u16(menu_save::kLevel0, 256);
  run.context.save->set_u16(menu_save::kLevel1, 64);
  run.context.save->set_u16(menu_save::kLevel2, 0);
  run.context.save->set_u16(menu_save::kSoundSwitch, 1);
  run.open(5);
  // The page works in eighths of the saved levels: 256 becomes 32 and 64 becomes 8. The fourth
  // value is the switch, taken as it is.
  EXPECT_EQ(run.menu.sound_levels, (std::array<std::int16_t, 4>{32, 8, 0, 1}));
  struct Case {
    const char* name;
    std::int16_t row;
    std::uint32_t repeat;
    // A press against a limit must be wholly quiet, with no sound and no code. The cases share one
    // menu, so the changes of earlier rows are still in force for later ones.
    bool changes;
  } kCases[] = {
      {"row 0 at the top", 0, kPadRight, false},
      {"row 0 down", 0, kPadLeft, true},
      {"row 2 at the bottom", 2, kPadLeft, false},
      {"row 3 at its limit", 3, kPadRight, false},
      {"row 3 off", 3, kPadLeft, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Set directly, because moving there with the pad would add cursor sounds to the counts below.
    run.menu.pages[5].cursor = c.row;
    run.codes.clear();
    run.frame(0, c.repeat);
    EXPECT_EQ(run.count(kCodeSoundLevels), c.changes ? 1u : 0u);
    EXPECT_EQ(run.sounds().size(), c.changes ? 1u : 0u);
  }
  EXPECT_EQ(run.context.save->u16_at(menu_save::kLevel0), 248);
  EXPECT_EQ(run.context.save->u16_at(menu_save::kSoundSwitch), 0);
  // Sent by the last case, the switch, yet it carries the three levels too: 248 after the one step
  // down in row 0, and 64 and 0 untouched.
  EXPECT_EQ(run.codes.back(),
            (MenuCode{.code = kCodeSoundLevels, .a = 248, .b = 64, .c = 0}));
  EXPECT_EQ(run.menu.sound_mode, 0);
}

TEST(DtMenuScreen, TheResetQuestionAskedTwiceSendsTheModeChangeAndGoesInert) {
  MenuRun run(kTable.table);
  run.open(6);
  // The cursor starts on the second answer, so a confirm pressed without looking does not reset
  // the game.
  EXPECT_EQ(run.menu.pages[6].cursor, 1);
  EXPECT_EQ(run.menu.message.lines[0], text("Reset the game?"));
  run.frame(0, kPadUp);
  run.frame(kConfirm);
  run.idle(12);
  EXPECT_EQ(run.menu.phase, 3);
  EXPECT_EQ(run.menu.message.lines[1], text("Unsaved data is lost."));
  // The second question puts the cursor back on the second answer. Without that, the choice made
  // for the first question would carry over and a double press would reset.
  EXPECT_EQ(run.menu.pages[6].cursor, 1);
  run.frame(0, kPadUp);
  run.frame(kConfirm);
  EXPECT_EQ(run.codes.back(), (MenuCode{.code = kCodeReset, .a = 1, .b = 7}));
  run.codes.clear();
  // Once the reset is sent, confirm, cancel and cursor keys must all be swallowed. Otherwise the
  // mode change could be sent again while the first one is pending.
  run.frame(kConfirm);
  run.frame(kCancel, kPadUp);
  EXPECT_TRUE(run.codes.empty());
  EXPECT_EQ(run.menu.phase, 4);
}

TEST(DtMenuScreen, QuitModeAsksItsTwoLinesAndConfirmsOnTheFirstAnswer) {
  struct Case {
    const char* name;
    std::uint32_t repeat, pressed;
    std::uint8_t confirmed;
    // No opening sound is listed, so run.open must leave none in the codes. The first answer is
    // reached with down: from row 1 of two rows the cursor wraps to row 0.
    std::vector<std::uint32_t> sounds;
  } kCases[] = {
      {"the first answer", kPadDown, kConfirm, 1, {kSoundCursor, kSoundAnswer}},
      {"the second answer", 0, kConfirm, 0, {kSoundAnswer}},
      {"cancel", 0, kCancel, 0, {kSoundMenuCancel}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MenuRun run(kTable.table);
    // Set before the page opens, since the mode decides which lines the page shows on opening.
    run.menu.quit_mode = 1;
    run.open(6);
    EXPECT_EQ(run.menu.message.lines[0], text("#YQuit#W and close the game."));
    EXPECT_EQ(run.menu.message.lines[1], text("#YData not saved will be lost.#W"));
    if (c.repeat) run.frame(0, c.repeat);
    run.frame(c.pressed);
    EXPECT_EQ(run.menu.quit_confirmed, c.confirmed);
    EXPECT_EQ(run.sounds(), c.sounds);
    run.idle(12);
    // Closing looks the same for all three endings, so quit_confirmed is what tells them apart.
    EXPECT_TRUE(run.menu.fully_closed());  // the prompt's owner answers "back" from here
  }
}

TEST(DtMenuScreen, TitleModeUsesItsOwnSoundsAndOpensSilently) {
  MenuRun run(kTable.table);
  run.menu.title_mode = 1;
  // Requested by hand instead of through run.open, so that the codes of the opening frame itself
  // can be inspected.
  run.menu.requested = 6;
  run.frame();
  EXPECT_TRUE(run.codes.empty());
  // In title mode the menu does not hold the game frozen, unlike an opening with the start button,
  // which sets this to 1.
  EXPECT_EQ(run.menu.freeze, 0);
  run.idle(12);
  run.frame(kCancel);
  EXPECT_EQ(run.sounds(), std::vector<std::uint32_t>{kSoundTitleCancel});
  run.open(6);
  run.frame(kConfirm);
  EXPECT_EQ(run.sounds(), std::vector<std::uint32_t>{kSoundTitleConfirm});
}

TEST(DtMenuScreen, OpenMessageOpensTheEventPageOnlyWhenClosed) {
  MenuRun run(kTable.table);
  const auto line = text("Hello");
  const TextBytes lines[] = {line};
  run.menu.open_message(1, 0, std::nullopt, lines, kNames);
  EXPECT_EQ(run.menu.requested, DtMenuScreen::kEventPage);
  run.frame();
  EXPECT_TRUE(run.codes.empty());  // page 7 opens without a sound
  EXPECT_EQ(run.menu.dim.flag, 1u);
  // The page dims the screen but opens no window of its own; the message box carries the text.
  EXPECT_EQ(run.menu.window, 0);
  run.menu.open_message(0, 0, std::nullopt, lines, kNames);
  // With the page already showing, nothing is queued: the first request was taken by the frame
  // above and the second call adds none.
  EXPECT_EQ(run.menu.requested, -1);
  // No button is pressed afterwards, so this flag alone is what lets the page go.
  run.menu.released = 1;
  run.idle(12);
  EXPECT_TRUE(run.menu.fully_closed());
}

TEST(DtMenuScreen, TheSaveQuestionAsksItsThreeLinesAndLeadsToTheSaveScreen) {
  struct Case {
    const char* name;
    std::uint32_t pressed, repeat;
    std::int16_t target;
    // A value of 2 marks work left for the next update after the page was declined. Leading on to
    // page 9 leaves none.
    std::uint8_t pending;
    std::vector<std::uint32_t> sounds;
  } kCases[] = {
      {"cancel", kCancel, 0, -1, 2, {kSoundMenuCancel}},
      {"the second answer", kConfirm, kPadDown, -1, 2, {kSoundCursor, kSoundAnswer}},
      {"the first answer", kConfirm, 0, 9, 0, {kSoundAnswer}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MenuRun run(kTable.table);
    run.open(8);
    EXPECT_EQ(run.menu.pages[8].cursor, 0);
    EXPECT_EQ(run.menu.message.lines[0], text("Save now?"));
    EXPECT_EQ(run.menu.message.lines[2], text("Third line."));
    EXPECT_EQ(run.menu.message.position, MessageBox::kTop);
    // The second answer sends down and confirm in one frame. It is expected to work because the
    // cursor moves before the confirm is read, which the order of the two sounds shows.
    run.frame(c.pressed, c.repeat);
    EXPECT_EQ(run.sounds(), c.sounds);
    EXPECT_EQ(run.menu.target, c.target);
    EXPECT_EQ(run.menu.pending, c.pending);
    if (c.pending == 2) {
      // The next update clears the freeze and shows the question once more.
      run.menu.message = {};
      // The message was emptied just above, so a line found afterwards can only have been written
      // by this update.
      run.frame();
      EXPECT_EQ(run.menu.freeze_set, 0);
      EXPECT_EQ(run.menu.message.lines[1], text("Second line."));
    } else {
      // Page 9 remembers where it came from. Closing it goes back through page 8, which accounts
      // for the second wait below.
      EXPECT_EQ(run.menu.pages[9].parent, 8);
      // With no card step machine handed in, page 9 closes at once.
      run.idle(12);
      EXPECT_EQ(run.menu.save_flag, 0);
      run.idle(12);
      EXPECT_TRUE(run.menu.fully_closed());
    }
  }
}

}  // namespace
}  // namespace tovel::desktop

namespace tovel::desktop {
namespace {

// One line per record: "cell N at (x, y) w x h alpha A" or "text "..." at (x, y) colour R alpha A".
std::string dump(const std::vector<MessageItem>& items) {
  std::string out;
  for (const MessageItem& item : items) {
    // get_if gives null when the item holds another type, so the branches sort cells from texts. A
    // cell's line leaves out its colour, which therefore has to be checked separately.
    if (const auto* c = std::get_if<MessageCell>(&item)) {
      out += fmt::format("cell {} at ({}, {}) {} x {} alpha {}\n", c->cell, c->x, c->y, c->width, c->height, c->alpha);
    } else if (const auto* t = std::get_if<MessageText>(&item)) {
      out += fmt::format("text \"{}\" at ({}, {}) red {} alpha {}\n", std::string(t->text.begin(), t->text.end()),
                         t->x, t->y, t->red, t->alpha);
    }
  }
  return out;
}

TEST(DtMenuDrawing, TheConfirmationWindowShowsItsFrameAndAnswers) {
  MenuRun run(kTable.table);
  run.menu.frame_picture = ClutTexture{"xwindow", 1, 2, 256};
  // Page 6 has two answers, 20 apart. The frame is 14 + 84 + 14 wide from x 200, and the texts
  // begin at 214, just inside its left border.
  run.open(6);
  const std::string expected =
      "cell 2 at (200, 248) 14 x 16 alpha 128\n"
      "cell 6 at (214, 248) 84 x 16 alpha 128\n"
      "cell 3 at (298, 248) 14 x 16 alpha 128\n"
      "cell 8 at (200, 264) 14 x 36 alpha 128\n"
      "cell 1 at (214, 264) 84 x 36 alpha 128\n"
      "cell 9 at (298, 264) 14 x 36 alpha 128\n"
      "cell 4 at (200, 300) 14 x 16 alpha 128\n"
      "cell 7 at (214, 300) 84 x 16 alpha 128\n"
      "cell 5 at (298, 300) 14 x 16 alpha 128\n"
      "text \"Yes             \" at (214, 264) red 7 alpha 128\n"
      "text \"No              \" at (214, 284) red 7 alpha 128\n";
  EXPECT_EQ(dump(run.menu.draw_list(testing::test_colours())), expected);
  // Without a frame picture the rows still show.
  run.menu.frame_picture.reset();
  EXPECT_EQ(dump(run.menu.draw_list(testing::test_colours())),
            "text \"Yes             \" at (214, 264) red 7 alpha 128\n"
            "text \"No              \" at (214, 284) red 7 alpha 128\n");
}

TEST(DtMenuDrawing, TheOptionPanelMarksTheAnswerInForce) {
  MenuRun run(kTable.table);
  run.context.save->set_u8(menu_save::kVibration, 0);
  run.open(3);
  // Text alpha follows the openness, so both rows are listed with alpha 0. With byte 0 saved, Off
  // is in force and has red 6 in place of 7.
  run.menu.openness = 0;  // the panel shows without the page window
  EXPECT_EQ(dump(run.menu.draw_list(testing::test_colours())),
            "text \"On              \" at (214, 264) red 7 alpha 0\n"
            "text \"Off             \" at (214, 284) red 6 alpha 0\n");
}

TEST(DtMenuDrawing, TheDimBlendsTowardsItsTargetBySteps) {
  struct Case {
    // The blend takes six steps to reach 0x60000000. Step 3 gives half, 0x30000000, and step 9
    // counts as 6.
    std::uint32_t step, colour;
  } kCases[] = {{0, 0}, {3, 0x30000000}, {6, 0x60000000}, {9, 0x60000000}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.step);
    DtMenuDim dim;
    dim.start();
    dim.step = c.step;
    // Keeps the colour reached so far as the new starting point, so a menu closed halfway through
    // its dimming clears from there without a jump.
    dim.restart_towards_clear();
    EXPECT_EQ(dim.colour, c.colour);
    EXPECT_EQ(dim.target, 0u);
    EXPECT_EQ(dim.step, 0u);
  }
}

TEST(DtMenuDrawing, DrawingAddsTheWindowAndTheDimAndAdvancesThem) {
  MenuRun run(kTable.table);
  run.menu.frame_picture = ClutTexture{"xwindow", 1, 2, 256};
  KanjiFont font = testing::blank_font();
  run.menu.requested = 0;
  run.frame();
  for (int i = 0; i < 3; ++i) {
    // A new collector for each draw, since into_frame consumes the one it is called on.
    Layers layers;
    run.menu.draw(layers, font, kNames, 1);
    EXPECT_FALSE(std::move(layers).into_frame().items.empty());
  }
  EXPECT_EQ(run.menu.dim.step, 4u);  // the frame's own advance, then three draws
}

}  // namespace
}  // namespace tovel::desktop

namespace tovel::desktop {
namespace {

TEST(DtMenuTrail, ANewRowTakesTheFaintestBarAndThePointersCloseIn) {
  struct Case {
    const char* name;
    std::uint32_t frame_param;
    // The old bar loses a sixteenth of its alpha, in whole numbers, for each unit of frame_param:
    // 128 / 16 = 8 leaves 120, then 120 / 16 = 7 leaves 113. At 30 frames a second it loses 16,
    // then 14.
    std::int16_t alpha_after_two;  // the old bar once the row has moved, two frames on
  } kCases[] = {{"60 frames a second", 1, 128 - 8 - 7}, {"30 frames a second", 2, 128 - 16 - 14}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DtMenuTrail trail;
    std::int32_t seen = -2;
    trail.step(seen, 0, 100, 200, 6, 128, c.frame_param);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(trail.current, 0u);
    EXPECT_EQ(trail.bars[0].width, 70.0f);
    EXPECT_EQ(trail.bars[0].x, 106.0f);
    EXPECT_EQ(trail.bars[0].y, 198.0f);
    // The current bar of 128 loses max(((128 - 32) / 16) / (3 - K), 1).
    EXPECT_EQ(trail.bars[0].alpha, c.frame_param == 1 ? 128 - 3 : 128 - 6);
    const float snapped = 200 - 18;
    // The last pointer is first put 18 above the row, at 182, and then moves in the same call, so
    // it already lies below that point.
    EXPECT_GT(trail.pointers[5][1], snapped);  // moved from the snap towards the target
    // Undoes the pulse of the first step, 3 or 6 depending on the frame rate, so that the fade
    // starts from the same value in both cases.
    trail.bars[0].alpha = 128;
    trail.step(seen, 1, 100, 220, 6, 128, c.frame_param);
    EXPECT_EQ(trail.current, 1u);
    trail.step(seen, 1, 100, 220, 6, 128, c.frame_param);
    EXPECT_EQ(trail.bars[0].alpha, c.alpha_after_two);
  }
  // No bar is brighter than the window.
  DtMenuTrail dim;
  std::int32_t seen = -1;
  // The alpha argument is 24 here, the window's own, and it caps the new bar that would otherwise
  // start near 128.
  dim.step(seen, 0, 0, 0, 4, 24, 1);
  EXPECT_EQ(dim.bars[0].alpha, 24);
}

}  // namespace
}  // namespace tovel::desktop

namespace tovel::desktop {
namespace {

// The save screen over a card in memory, run as the desktop runs it: the menu's update,
// then the step machine while the page holds it (save flag 2) and it is active.
struct SaveRun {
  // Must stay in step with sys and card below: all three live for one test, so each SaveRun starts
  // with an untouched machine and card.
  MenuRun run{kTable.table};
  SaveSys sys;
  testing::RecordingCard card;
  explicit SaveRun(bool folder = true) {
    std::vector<std::optional<std::vector<std::string_view>>> table(64);
    // The views point into names_, which is declared last but is already filled when the
    // constructor's body runs. The other entries of the 64 stay empty, as messages the table
    // lacks.
    for (std::uint32_t m : {13u, 25u, 28u, 30u, 38u, 50u, 51u}) table[m] = std::vector<std::string_view>{names_[m]};
    run.menu.save_messages = save_messages_from(table);
    // A zeroed directory stands for a folder with no saves in it. Leaving it out makes the card
    // answer as one without the folder.
    if (folder) card.directories[1] = testing::RecordingCard::Bytes(kDirectoryBytes, 0);
    // Page 8's first answer leads here.
    run.open(8);
    frame(kConfirm);
  }
  // Does the work of MenuRun's frame itself, because the input must also carry the step machine;
  // without one page 9 closes at once.
  void frame(std::uint32_t pressed = 0, std::uint32_t repeat = 0) {
    DtMenuInput input{kNames, run.context, run.codes, pressed, repeat};
    input.save_sys = &sys;
    run.menu.update(input);
    run.menu.advance_animations();
    // The page raises the flag to 1 and waits for the desktop to answer with 2. Answering before
    // the next line lets the machine take its first step in the same frame.
    if (run.menu.save_flag == 1) run.menu.save_flag = 2;
    if (run.menu.save_flag == 2 && sys.active == 1) sys.update(card, *run.context.save);
  }
  // Idle frames until the page reaches the phase (at most 40).
  void until_phase(std::uint16_t phase) {
    for (int i = 0; i < 40 && run.menu.phase != phase; ++i) frame();
    // A fatal check inside a helper returns from the helper only. The test goes on after it, so
    // later failures may just be consequences of this one.
    ASSERT_EQ(run.menu.phase, phase);
  }
  // Idle frames until the machine shows the step (at most 40), then until the page's
  // counter and window let it act.
  void until_step(std::uint32_t step) {
    for (int i = 0; i < 40 && sys.step != step; ++i) frame();
    ASSERT_EQ(sys.step, step);
    // The step can change before the page accepts input: the counter has to run out and the window
    // must not be in state 3. A button sent earlier would be lost.
    for (int i = 0; i < 40 && (run.menu.counter != 0 || run.menu.window == 3); ++i) frame();
    frame();
  }
  // Counts from the last clear of run.codes, whereas calls_of covers the whole life of the card.
  std::size_t sounds_of(std::uint32_t n) const {
    const auto s = run.sounds();
    return std::size_t(std::count(s.begin(), s.end(), n));
  }
  std::size_t calls_of(std::string_view call) const {
    return std::size_t(std::count(card.calls.begin(), card.calls.end(), call));
  }
  std::map<std::uint32_t, std::string> names_{{13, "ports"}, {25, "slots"},   {28, "saved"},  {30, "save here?"},
                                              {38, "made"},  {50, "no folder"}, {51, "make it?"}};
};

TEST(DtMenuSave, CancellingThePortListLeavesThePageWithTheMachineStopped) {
  SaveRun s;
  s.until_phase(2);
  EXPECT_EQ(s.sys.active, 1);
  EXPECT_EQ(s.run.menu.save_flag, 2);
  EXPECT_EQ(s.run.menu.panel, 1);
  EXPECT_EQ(s.run.menu.pages[9].count, 2);
  // A plain step has the same number as its message, here 13. Questions and notices add a base to
  // it, as in kQuestion + 30 and kNotice + 28.
  EXPECT_EQ(s.sys.step, 13u);
  EXPECT_EQ(s.sys.request, 2u);
  // Message 13 is told at the bottom over the port list.
  EXPECT_EQ(s.run.menu.message.lines[0], text("ports"));
  EXPECT_EQ(s.run.menu.message.mode, MessageBox::kModeBottom);
  s.run.codes.clear();
  s.frame(kCancel);
  EXPECT_EQ(s.run.sounds(), std::vector<std::uint32_t>{kSoundMenuCancel});
  EXPECT_EQ(s.run.menu.phase, 100);
  s.frame();
  // The cancel only moves the page to its leaving phase; the machine is stopped one frame later.
  EXPECT_EQ(s.sys.active, 0);
  EXPECT_EQ(s.run.menu.save_flag, 0);
  for (int i = 0; i < 30 && !s.run.menu.fully_closed(); ++i) s.frame();
  EXPECT_TRUE(s.run.menu.fully_closed());
  EXPECT_EQ(s.run.menu.panel, 0);
  // Choosing a port is what first reads the card, so backing out of the list must leave it
  // untouched.
  EXPECT_TRUE(s.card.calls.empty());
}

TEST(DtMenuSave, AnEmptySlotAsksWithTheCursorOnNoAndYesSavesWithOneChime) {
  struct Case {
    const char* name;
    bool yes;
  } kCases[] = {{"no returns to the slots", false}, {"yes saves", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveRun s;
    s.until_phase(2);
    s.frame(0, kPadDown);  // port 1 has no card; back up to port 0
    s.frame(0, kPadUp);
    EXPECT_EQ(s.run.menu.pages[9].port_cursor, 0);
    s.frame(kConfirm);
    EXPECT_EQ(s.calls_of("read_directory 0 1"), 1u) << fmt::format("{}", fmt::join(s.card.calls, ", "));
    s.until_phase(5);
    s.until_step(25);
    EXPECT_EQ(s.run.menu.panel, 2);
    EXPECT_EQ(s.run.menu.pages[9].count, 12);
    s.frame(0, kPadDown);
    s.frame(kConfirm);
    // One step down from the top of the list, so slot 1 is the second of the twelve. The write
    // expected below names port 0 and slot 1.
    EXPECT_EQ(s.sys.slot, 1);
    s.until_step(SaveSys::kQuestion + 30);
    // The question starts on the second answer, so saving takes a deliberate move up.
    EXPECT_EQ(s.run.menu.pages[9].cursor, 1);
    EXPECT_EQ(s.run.menu.page_text, s.run.menu.answers);
    EXPECT_EQ(s.run.menu.message.lines[0], text("save here?"));
    EXPECT_EQ(s.run.menu.message.position, MessageBox::kTop);
    if (c.yes) s.frame(0, kPadUp);
    // Cleared just before the answer, so that the chime is counted from here on.
    s.run.codes.clear();
    s.frame(kConfirm);
    for (int i = 0; i < 30; ++i) s.frame();
    if (!c.yes) {
      EXPECT_EQ(s.run.menu.phase, 5);
      EXPECT_EQ(s.sys.step, 25u);
      // After a no the card must not have been written, and the list is back with the machine at
      // its own step 25.
      EXPECT_EQ(s.calls_of("write_slot 0 1 34096"), 0u);
      continue;
    }
    EXPECT_EQ(s.sys.step, SaveSys::kNotice + 28);
    EXPECT_EQ(s.calls_of("write_slot 0 1 34096"), 1u);
    // Exactly one chime over thirty frames: it belongs to the arrival of the notice and must not
    // repeat while the notice stays up.
    EXPECT_EQ(s.sounds_of(74), 1u);
    EXPECT_EQ(s.run.menu.message.lines[0], text("saved"));
    EXPECT_EQ(s.run.menu.message_mode, 1);
    // The list is brought up to date after the write, so the slot shows as used without leaving
    // the page.
    EXPECT_EQ(s.run.menu.slots[1].used, 1);
    // Dismissed, the notice leads back to the slot list.
    s.frame(kConfirm);
    s.until_phase(5);
    EXPECT_EQ(s.sounds_of(74), 1u);
  }
}

TEST(DtMenuSave, ACardWithoutTheFolderOffersToMakeItThenReadsTheDirectoryAgain) {
  SaveRun s(false);
  s.until_phase(2);
  s.frame(kConfirm);
  s.until_step(SaveSys::kNotice + 50);
  EXPECT_EQ(s.run.menu.message.lines[0], text("no folder"));
  s.frame(kConfirm);
  s.until_step(SaveSys::kQuestion + 51);
  // Making the folder changes the card, so this question too starts on the second answer.
  EXPECT_EQ(s.run.menu.pages[9].cursor, 1);
  s.frame(0, kPadUp);
  s.frame(kConfirm);
  s.until_step(SaveSys::kNotice + 38);
  EXPECT_EQ(s.calls_of("create_save_folder 0"), 1u);
  EXPECT_EQ(s.sounds_of(74), 1u);
  s.frame(kConfirm);
  s.until_phase(5);
  // The first read found no folder; the second comes after it was made. Without that second read
  // the slot list would have nothing to show.
  EXPECT_EQ(s.calls_of("read_directory 0 1"), 2u);
  EXPECT_EQ(s.sys.port, 0u);
}

TEST(DtMenuSave, InputIsIgnoredForTenUpdatesAfterAnAnswer) {
  SaveRun s(false);
  s.until_phase(2);
  s.frame(kConfirm);
  s.until_step(SaveSys::kNotice + 50);
  s.frame(kConfirm);  // the answer
  // The step changes in the frame of the answer itself, so the ten ignored updates are counted
  // from the next one.
  ASSERT_EQ(s.sys.step, SaveSys::kQuestion + 51);
  for (int i = 0; i < 10; ++i) {
    s.frame(kConfirm);
    EXPECT_EQ(s.sys.step, SaveSys::kQuestion + 51) << "update " << i + 1;
  }
  // The eleventh press is accepted, which shows that the wait ends by itself and that holding off
  // input does not lock the page.
  s.frame(kConfirm);
  EXPECT_NE(s.sys.step, SaveSys::kQuestion + 51);
}

TEST(DtMenuSave, SaveMessagesKeepFourLinesAndNoneWhereTheTableHasNone) {
  using Lines = std::vector<std::string_view>;
  // An entry without a message keeps its place in the result, because messages are looked up by
  // number. The fifth line is dropped, and an entry with fewer than four is filled up with empty
  // lines.
  const auto got = save_messages_from({std::nullopt, Lines{"a", "b", "c", "d", "e"}, Lines{"x"}});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_FALSE(got[0]);
  EXPECT_EQ((*got[1])[3], text("d"));
  EXPECT_EQ((*got[2])[0], text("x"));
  EXPECT_TRUE((*got[2])[1].empty());
}

}  // namespace
}  // namespace tovel::desktop

namespace tovel::desktop {
namespace {

// A menu showing page 9's panel, fully open.
MenuRun save_panel(std::uint16_t panel) {
  MenuRun run(kTable.table);
  // Both are set, since a target that differed from current would mean a change of page under way.
  // Setting them by hand shows the panel without running the card machine.
  run.menu.current = run.menu.target = 9;
  run.menu.panel = panel;
  run.menu.openness = 128;
  DtMenuPage& p = run.menu.pages[9];
  p.disp = 4, p.width = panel == 1 ? 11 : 24, p.count = panel == 1 ? 2 : 12;
  return run;
}

SlotInfo used_slot(std::string_view name, std::uint8_t level, std::uint32_t frames) {
  SlotInfo s;
  // Play time is counted in frames, 60 to the second.
  s.used = 1, s.level = level, s.play_time = frames;
  // Copies without a limit of its own, so a name passed in must fit the slot's name field. The
  // longest used here has 17 bytes.
  std::copy(name.begin(), name.end(), s.name.begin());
  return s;
}

// The texts of one row: "x text colour".
std::string row_dump(const std::vector<MessageItem>& items, float y) {
  // Rows are picked by an exact float comparison, which holds because the positions are whole
  // numbers.
  std::string out;
  for (const MessageItem& item : items)
    if (const auto* t = std::get_if<MessageText>(&item); t && t->y == y)
      out += fmt::format("{} \"{}\" {}\n", t->x, std::string(t->text.begin(), t->text.end()), t->red);
  return out;
}

TEST(DtMenuDrawing, TheSlotListShowsNumbersNamesLevelsAndPlayTimes) {
  MenuRun run = save_panel(2);
  auto& slots = run.menu.slots;
  // An hour is 216000 frames, a minute 3600 and a second 60, so this is 3:04:05. The row shows it
  // as separate pieces, with the hours padded to three places.
  slots[0] = used_slot("Coryl", 7, 3 * 216000 + 4 * 3600 + 5 * 60);
  // The longest time is drawn as one text, 999:59:59, instead of the five pieces of an ordinary
  // time.
  slots[2] = used_slot("Ann", 12, kMaxPlayTime);
  slots[2].volume_counter = 1;  // a later volume's save
  // One frame short of a second: the time is rounded down and shows 00.
  slots[3] = used_slot("Bo", 1, 59);
  slots[3].parody = 1;
  slots[11] = used_slot("Seventeen bytes..", 99, 0);
  const auto items = run.menu.draw_list(testing::test_colours());
  struct Case {
    const char* name;
    float y;
    std::string want;
  } kCases[] = {
      {"a used slot", 96,
       "88 \" 1\" 7\n112 \":\" 7\n130 \"Coryl           \" 7\n256 \"LV\" 7\n280 \"7\" 7\n312 \"  3\" 7\n"
       "348 \":\" 7\n360 \"04\" 7\n384 \":\" 7\n396 \"05\" 7\n"},
      {"an empty slot", 116, "88 \" 2\" 7\n112 \":\" 7\n130 \"Unused          \" 7\n"},
      {"a later volume's save at the longest time", 136,
       "88 \" 3\" 6\n112 \":\" 6\n130 \"Ann             \" 6\n256 \"LV\" 6\n280 \"12\" 6\n312 \"999:59:59\" 6\n"},
      {"a parody save", 156,
       "88 \" 4\" 18\n112 \":\" 18\n130 \"Bo              \" 18\n256 \"LV\" 18\n280 \"1\" 18\n312 \"  0\" 18\n"
       "348 \":\" 18\n360 \"00\" 18\n384 \":\" 18\n396 \"00\" 18\n"},
      {"the twelfth, its name cut to 16", 316,
       "88 \"12\" 7\n112 \":\" 7\n130 \"Seventeen bytes.\" 7\n256 \"LV\" 7\n280 \"99\" 7\n312 \"  0\" 7\n"
       "348 \":\" 7\n360 \"00\" 7\n384 \":\" 7\n396 \"00\" 7\n"},
  };
  // Rows are 20 apart from 96, so slot index 11 is found at 96 + 220 = 316.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(row_dump(items, c.y), c.want);
  }
}

TEST(DtMenuDrawing, ThePortListShowsTheCardLabelBesideEachPort) {
  MenuRun run = save_panel(1);
  run.menu.frame_picture = ClutTexture{"xwindow", 1, 2, 256};
  const auto items = run.menu.draw_list(testing::test_colours());
  EXPECT_EQ(row_dump(items, 152), "193 \"MEMORY CARD     \" 7\n289 \"slot 1          \" 7\n");
  EXPECT_EQ(row_dump(items, 172), "193 \"MEMORY CARD     \" 7\n289 \"slot 2          \" 7\n");
  // The frame around the ports takes colour entry 7.
  const auto* corner = std::get_if<MessageCell>(&items.front());
  // The corner is the very first item: the frame has to be listed before the texts, or it would
  // cover them.
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->x, 179);
  EXPECT_EQ(corner->y, 136);
  const Rgba seven = testing::test_colours()[7];
  EXPECT_EQ(corner->rgb, (std::array<std::uint8_t, 3>{seven[0], seven[1], seven[2]}));
}

std::string cell_dump(const std::vector<DtMenuCell>& cells, std::uint8_t entry) {
  // The entry picks one picture out of the mixed list. A colour of -1 in the dump means the cell
  // has none set, which differs from colour 0.
  std::string out;
  for (const DtMenuCell& c : cells)
    if (c.entry == entry)
      out += fmt::format("{:04x} ({}, {}) {}x{} a{} c{} f{}\n", c.cell, c.x, c.y, c.width, c.height, c.alpha,
                         c.colour ? int(*c.colour) : -1, c.flags);
  return out;
}

TEST(DtMenuDrawing, TheSoundPanelsSlidersFollowTheLevels) {
  MenuRun run(kTable.table);
  run.context.save->set_u16(menu_save::kLevel0, 0);
  // The saved values 0, 256 and 128 become levels 0, 32 and 16, that is an empty, a full and a
  // half slider.
  run.context.save->set_u16(menu_save::kLevel1, 256);
  run.context.save->set_u16(menu_save::kLevel2, 128);
  run.open(5);
  const auto cells = run.menu.cell_list();
  // Row 0 at level 0 and row 1 (the second level) at 32; its knob rides at the fill's end.
  const std::string rows = cell_dump(cells, kFrameEntry);
  EXPECT_NE(rows.find("800b (178, 132) 14x16 a128 c-1 f0\n800c (192, 132) 112x16"), std::string::npos) << rows;
  // A knob's x is 179 plus the width of its row's fill: 179 + 0, 179 + 130 and 179 + 65. The rows
  // are 50 apart.
  EXPECT_NE(rows.find("801d (179, 138) 14x16"), std::string::npos) << rows;
  EXPECT_NE(rows.find("801d (309, 188) 14x16"), std::string::npos) << rows;
  EXPECT_NE(rows.find("801d (244, 238) 14x16"), std::string::npos) << rows;
  // The fill is 130 wide at level 32, so level 16 gives 16 * 130 / 32 = 65. At level 0 the cell is
  // still listed, with width 0.
  EXPECT_EQ(cell_dump(cells, 1),
            "8000 (184, 136) 0x8 a128 c22 f0\n8000 (184, 186) 130x8 a128 c22 f0\n8000 (184, 236) 65x8 a128 c22 f0\n");
}

TEST(DtMenuDrawing, TheControllerBracketsMirrorByType) {
  struct Case {
    std::uint8_t type;
    // Flag 32 mirrors a cell left to right and 64 top to bottom; the lower left bracket has both,
    // 96. Turning a bracket upside down also swaps its two cells, so 8020 comes above 800e for
    // type 3.
    std::string want;
  } kCases[] = {
      {0, "800e (165, 60) 14x16 a128 c-1 f32\n8020 (165, 76) 14x16 a128 c-1 f32\n"
          "800e (355, 60) 14x16 a128 c-1 f0\n8020 (355, 76) 14x16 a128 c-1 f0\n"},
      {3, "8020 (345, 286) 14x16 a128 c-1 f96\n800e (345, 302) 14x16 a128 c-1 f96\n"
          "8020 (375, 286) 14x16 a128 c-1 f64\n800e (375, 302) 14x16 a128 c-1 f64\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.type));
    MenuRun run(kTable.table);
    run.context.save->set_u8(menu_save::kController, c.type);
    run.open(2);
    run.idle(2);
    EXPECT_EQ(cell_dump(run.menu.cell_list(), kFrameEntry), c.want);
    EXPECT_EQ(cell_dump(run.menu.cell_list(), 2), "8000 (47, 316) 24x24 a128 c-1 f0\n8001 (359, 316) 24x24 a128 c-1 f0\n");
  }
}

TEST(DtMenuDrawing, ATitledWindowCarriesItsTagAndTheTrailFollowsTheCursor) {
  MenuRun run(kTable.table);
  run.menu.frame_picture = ClutTexture{"xwindow", 1, 2, 256};
  run.open(0);
  KanjiFont font = testing::blank_font();
  Layers layers;
  // Drawn once before the lists are read, because drawing is what advances the trail.
  run.menu.draw(layers, font, kNames, 1);
  // A letter's cell is 0x8000 plus its place in the alphabet counted from 0, so S is 0x8012 and M
  // is 0x800c.
  const auto cells = run.menu.cell_list();
  // "SYSTEM": two lead cells, the six letters, two end cells, 9 apart from (173, 128).
  EXPECT_EQ(cell_dump(cells, 28),
            "801a (173, 128) 9x16 a128 c7 f0\n8026 (182, 128) 9x16 a128 c7 f0\n"
            "8012 (191, 128) 9x16 a128 c7 f0\n8018 (200, 128) 9x16 a128 c7 f0\n"
            "8012 (209, 128) 9x16 a128 c7 f0\n8013 (218, 128) 9x16 a128 c7 f0\n"
            "8004 (227, 128) 9x16 a128 c7 f0\n800c (236, 128) 9x16 a128 c7 f0\n"
            "8026 (245, 128) 9x16 a128 c7 f0\n801b (254, 128) 9x16 a128 c7 f0\n");
  // A new bar at the cursor row starts at 128 and pulses down by 3 in its first frame;
  // the six pointers follow, the last first.
  const std::string trail = cell_dump(cells, 3);
  EXPECT_EQ(trail.substr(0, trail.find('\n')), "8000 (185, 150) 16x20 a125 c-1 f0");
  const std::string pointers = cell_dump(cells, 16);
  EXPECT_EQ(std::count(pointers.begin(), pointers.end(), '\n'), 6);
  EXPECT_EQ(pointers.substr(0, 5), "580a ");
  EXPECT_NE(pointers.find("800a "), std::string::npos);
}

TEST(DtMenuDrawing, TheScreenGuidesBlinkWithTheCounter) {
  struct Case {
    std::uint16_t counter;
    // The blink rises to 128 at 30 and falls the same way over a cycle of 60: counters 7 and 53
    // both give 75, and 59, one from the end, is almost back at the low of 16.
    std::uint8_t alpha;
  } kCases[] = {{0, 16}, {7, 75}, {30, 128}, {53, 75}, {59, 24}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.counter);
    MenuRun run(kTable.table);
    run.open(4);
    // Set after opening and read with no frame in between, so the counter cannot move on before
    // the guides are listed.
    run.menu.counter = c.counter;
    const auto guides = run.menu.guide_list();
    ASSERT_EQ(guides.size(), 12u);
    EXPECT_EQ(guides[0], (DtMenuRect{0, 0, 10, 80, c.alpha}));
    EXPECT_EQ(guides[11], (DtMenuRect{336, 219, 48, 10, c.alpha}));
  }
}

}  // namespace
}  // namespace tovel::desktop
