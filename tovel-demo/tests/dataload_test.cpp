// The card dialogs over a RamCard and the save system: the cursor step, the slot
// summaries as Shift-JIS, a load and an import through the desktop, the format path of
// an unformatted card and the boot check with and without a question.
#include <gtest/gtest.h>

#include <algorithm>

#include "title_kit.h"
#include "tovel/input/pad.h"

namespace tovel::demo {
namespace {

using testing::kCancel;
using testing::kConfirm;
using testing::TitleRig;


using testing::sounds;

// Drives the card dialogs at two levels. The first tests call a dialog directly and check its
// cursor, its drawn lines and its marker; the later ones run the whole desktop in a rig, one step
// per frame, with a card in memory. Those follow the player's path from icon to card, slot,
// question and message, reading the save system's step code at each stop. A press has to be
// released before the same button counts as new, so button helpers and bare steps alternate, and
// the number of steps is part of what is tested.
TEST(CardDialog, TheCursorStepWrapsMovesTheChoiceAndAnswers) {
  // The flags are bits that combine: 1 ignores answers, 2 turns the step into a question, 4
  // silences confirm, 8 silences moves and 0x10 locks the list. So 0x12 is a locked question,
  // where the choice still toggles though the cursor stays. An answer of 1 is confirm, -1 is
  // cancel and 0 is none.
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::int16_t cursor, max;
    std::uint16_t choice;
    std::uint32_t pressed;
    std::uint8_t confirm_only;
    std::int16_t want_cursor;
    std::uint16_t want_choice;
    std::int32_t want_answer;
    std::vector<std::uint32_t> sounds;
  } cases[] = {
      {"Up from slot 1 wraps to slot 12", 0, 0, 11, 0, pad::kUp, 0, 11, 0, 0, {6}},
      {"Down from slot 12 wraps to slot 1", 0, 11, 11, 0, pad::kDown, 0, 0, 0, 0, {6}},
      {"Down from the second card wraps to the first", 0, 1, 1, 0, pad::kDown, 0, 0, 0, 0, {6}},
      {"Up from the first card wraps to the second", 0, 0, 1, 0, pad::kUp, 0, 1, 0, 0, {6}},
      {"Up and Down on one frame count as Up", 0, 5, 11, 0, pad::kUp | pad::kDown, 0, 4, 0, 0, {6}},
      {"in a question Up toggles No to Yes", 2, 3, 11, 0, pad::kUp, 0, 3, 1, 0, {6}},
      {"in a question Down toggles No to Yes", 2, 3, 11, 0, pad::kDown, 0, 3, 1, 0, {6}},
      {"in a question Up toggles Yes to No", 2, 3, 11, 1, pad::kUp, 0, 3, 0, 0, {6}},
      {"in a question both buttons count as Up", 2, 3, 11, 1, pad::kUp | pad::kDown, 0, 3, 0, 0, {6}},
      {"a locked list does not move", 0x10, 3, 11, 0, pad::kDown, 0, 3, 0, 0, {}},
      {"a locked question still moves", 0x12, 3, 11, 0, pad::kDown, 0, 3, 1, 0, {6}},
      {"no move sound", 8, 3, 11, 0, pad::kDown, 0, 4, 0, 0, {}},
      {"confirm", 0, 3, 11, 0, kConfirm, 0, 3, 0, 1, {4}},
      {"confirm without its sound", 4, 3, 11, 0, kConfirm, 0, 3, 0, 1, {}},
      {"cancel", 0, 3, 11, 0, kCancel, 0, 3, 0, -1, {7}},
      {"cancel of a confirm-only dialog is silent", 0, 3, 11, 0, kCancel, 1, 3, 0, -1, {}},
      {"answers ignored", 1, 3, 11, 0, kConfirm, 0, 3, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardDialog d = CardDialog::load_dialog();
    d.flags = c.flags, d.cursor = c.cursor, d.list_max = c.max, d.choice = c.choice, d.confirm_only = c.confirm_only;
    DemoRequests requests;
    PadFrame p;
    p.pressed = c.pressed;
    EXPECT_EQ(d.cursor_step({p, kConfirm, kCancel}, requests), c.want_choice);
    EXPECT_EQ(d.cursor, c.want_cursor);
    EXPECT_EQ(d.choice, c.want_choice);
    EXPECT_EQ(d.answer, c.want_answer);
    // The step clears the flags it was given, so a caller has to set them again before each step.
    EXPECT_EQ(d.flags, 0u);
    EXPECT_EQ(sounds(requests), c.sounds);
  }
}

TEST(CardDialog, HoldingDownOnTheSlotListRepeatsAndAReleaseKeepsTheCount) {
  CardDialog d = CardDialog::load_dialog();
  d.list_max = 11;
  DemoRequests requests;
  PadFrame p;
  std::vector<int> moves;
  // The pad frame and the dialog live outside the lambda, so hold counts and the repeat counter
  // carry over from one call to the next. The last argument only numbers the frames that are
  // recorded.
  const auto hold = [&](std::uint32_t buttons, int frames, int from) {
    for (int f = 0; f < frames; ++f) {
      PadSample s;
      s.buttons = buttons, s.analog = false;
      stick_to_directions(p, s);
      const std::int16_t before = d.cursor;
      d.cursor_step({p, kConfirm, kCancel}, requests);
      if (d.cursor != before) moves.push_back(from + f);
    }
  };
  hold(pad::kDown, 60, 1);
  // The pad reports a held button from its 17th frame: the counter reaches 30 on frame 46.
  EXPECT_EQ(moves, (std::vector<int>{1, 46, 53, 60}));
  // One frame without buttons restarts the pad's own hold count but leaves the dialog's counter at
  // 2. The second hold then needs 28 counted frames instead of 30: the pad reports from frame 17,
  // and 17 + 27 = 44.
  hold(0, 1, 61);
  EXPECT_EQ(d.repeat_threshold, 30);
  EXPECT_EQ(d.repeat_counter, 2);
  moves.clear();
  hold(pad::kDown, 60, 1);
  EXPECT_EQ(moves, (std::vector<int>{1, 44, 51, 58})) << "the kept counter counts on from 2";
}

// The summary lines of one slot, as drawn.
std::vector<CardText> summary(std::int16_t kind, std::uint8_t running, const std::vector<std::uint8_t>& image,
                              bool present = true) {
  // The save goes to slot index 4, which the summary shows as DATA05 because slot names count from
  // 1. Without a save the slot stays empty on the card.
  RamCard card(desktop::kSlotBytesLater);
  if (present) testing::put_save(card, 4, image);
  desktop::SaveSys sys;
  sys.volume = running;
  std::copy(card.header.begin(), card.header.end(), sys.directory.begin());
  // Both directories get the same header, so the load and the import dialog find the same save
  // whichever of the two they read.
  std::copy(card.header.begin(), card.header.end(), sys.previous_directory.begin());
  const TitleTexts texts = testing::title_texts();
  CardDialog d = kind == 0 ? CardDialog::load_dialog() : CardDialog::import_dialog();
  desktop::Layers layers;
  d.draw_slot_info(layers, &texts, sys, 4, 4);
  return d.drawn;
}

TEST(CardDialog, TheSlotSummaryShowsTheSaveInItsColours) {
  const Bytes wide{0x81, 0x40, 0x81, 0x40};
  Bytes parody_line = testing::bytes("DATA05");
  parody_line.insert(parody_line.end(), wide.begin(), wide.end());
  const Bytes parody = testing::bytes("PARODY");
  parody_line.insert(parody_line.end(), parody.begin(), parody.end());
  // Play time counts frames at 60 a second, so an hour is 216000 and a minute 3600. The wanted
  // lines hold text, x, y and colour: rows lie 17 apart from 102, and a lone notice takes the
  // second row at 119. Colour 7 is the plain one, 18 marks a Parody Mode save and 6 a save shown
  // with its volume. The later-volume case also sets the parody flag, which shows that the volume
  // line wins over it.
  struct Case {
    const char* name;
    std::int16_t kind;
    std::uint8_t running, saved_in, parody;
    std::uint32_t play_time;
    bool present;
    std::vector<CardText> want;
  } cases[] = {
      {"a save of this volume", 0, 1, 1, 0, 3 * 216000 + 4 * 3600 + 5 * 60, true,
       {{testing::bytes("DATA05"), 165, 102, 7}, {testing::bytes("LV12"), 165, 119, 7}, {testing::bytes("Coryl"), 165, 136, 7},
        {testing::bytes("TIME   3:04:05"), 165, 153, 7}}},
      {"a Parody Mode save", 0, 1, 1, 1, 215999940, true,
       {{parody_line, 165, 102, 18}, {testing::bytes("LV12"), 165, 119, 18}, {testing::bytes("Coryl"), 165, 136, 18},
        {testing::bytes("TIME 999:59:59"), 165, 153, 18}}},
      {"a save of a later volume", 0, 1, 3, 1, 0, true,
       {{testing::bytes("DATA05  VOL.3 CLEAR"), 165, 102, 6}, {testing::bytes("LV12"), 165, 119, 6}, {testing::bytes("Coryl"), 165, 136, 6},
        {testing::bytes("TIME   0:00:00"), 165, 153, 6}}},
      {"an empty slot", 0, 1, 0, 0, 0, false, {{testing::bytes("NO DATA"), 165, 119, 7}}},
      {"import: a save that qualifies", 1, 1, 1, 0, 60, true,
       {{testing::bytes("DATA05  VOL.1 CLEAR"), 165, 102, 6}, {testing::bytes("LV12"), 165, 119, 6}, {testing::bytes("Coryl"), 165, 136, 6},
        {testing::bytes("TIME   0:00:01"), 165, 153, 6}}},
      {"import: a save below the volume", 1, 2, 1, 0, 60, true, {{testing::bytes("NOT CLEARED"), 165, 119, 7}}},
      {"import: an empty slot", 1, 1, 0, 0, 0, false, {{testing::bytes("NO DATA"), 165, 119, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(summary(c.kind, c.running, testing::slot_image(1, 9, 12, c.saved_in, c.parody, c.play_time), c.present),
              c.want);
  }
}

TEST(CardDialog, TheWaitMarkerPulsesAroundItsCentre) {
  const TitleTexts texts = testing::title_texts();
  // The step climbs from 16 at frame 0 to 128 at frame 24 and falls back by frame 48, where the
  // pulse starts over. Frame 47 pins the rounding: 16 + 112 / 24 is 20.67 and is cut to 20.
  struct Case {
    std::uint32_t frame;
    double k;  // the pulse's size step
  } cases[] = {{0, 16}, {48, 16}, {12, 72}, {24, 128}, {36, 72}, {47, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    CardDialog d = CardDialog::load_dialog();
    desktop::Layers layers;
    d.draw_wait_marker({layers, &texts, c.frame}, 292, 280);
    ASSERT_TRUE(d.sprite);
    // A larger step makes a smaller marker. At 16 the scale is about 0.978 and the cell 15.65
    // wide; at 128 the scale is 0.81 and the cell 12.96 wide.
    const double s = ((128 - c.k) / 600 + 0.9) * 0.9;
    EXPECT_NEAR(d.sprite->width, 16 * s, 1e-4);
    EXPECT_EQ(d.sprite->width, d.sprite->height);
    // Drawing leaves x one width further on, so the width is taken off again to get the left edge.
    // That edge lies half a cell, 8 times the scale, before the centre, which is how the marker
    // stays in place while its size changes.
    EXPECT_NEAR(d.sprite->x - d.sprite->width, 292 - 8 * s, 1e-4) << "the pen moved on by the cell";
    EXPECT_NEAR(d.sprite->y, 280 - 8 * s, 1e-4);
    EXPECT_EQ(d.sprite->grid_u, 448 * 16) << "the 16 x 16 cell at (448, 0)";
    EXPECT_TRUE(layers.layers.contains(129));
  }
  CardDialog without = CardDialog::load_dialog();
  desktop::Layers layers;
  without.draw_wait_marker({layers, nullptr, 0}, 292, 280);
  EXPECT_FALSE(without.sprite) << "without texts the sprite is not made";
  EXPECT_TRUE(layers.layers.empty());
}

TEST(CardDialog, ThePlayClockKeepsItsPlaces) {
  EXPECT_EQ(play_clock(215999940), testing::bytes("999:59:59"));
  EXPECT_EQ(play_clock(0), testing::bytes("  0:00:00"));
  // The 59 frames over the hour are less than a second and are cut off, not rounded up. Hours are
  // padded with spaces to three places.
  EXPECT_EQ(play_clock(216000 + 59), testing::bytes("  1:00:00"));
}

// Opens the load (icon 1) or import (icon 3) dialog and steps until its card choice runs.
void open_dialog(TitleRig& rig, std::int32_t icon) {
  rig.step();
  while (rig.desktop.selected < icon) rig.press(pad::kDown);
  // The loop before this only presses Down, so the menu has to start at or above the wanted icon;
  // from below it, this would confirm whatever is selected.
  rig.step(kConfirm);
  for (int i = 0; i < 10; ++i) rig.step();
}

// Holds each button one frame and lets go for `gap` frames.
void presses(TitleRig& rig, std::initializer_list<std::uint32_t> buttons, int gap = 3) {
  for (const std::uint32_t b : buttons) {
    rig.step(b);
    // The released frames let the next press count as a new one and give the dialog time to act on
    // the last. Tests that look at the very frame of a press call step directly instead.
    for (int i = 0; i < gap; ++i) rig.step();
  }
}

// Stops at the first result that isn't 0. A return of 0 means that none came within the limit,
// which the cancel test uses as its expected outcome.
std::int32_t until_result(TitleRig& rig, int limit) {
  for (int i = 0; i < limit; ++i)
    if (const std::int32_t r = rig.step()) return r;
  return 0;
}

bool kept_by_a_load(std::size_t at) {
  // These offsets keep the title's own bytes when a save is loaded over them; both ends of the
  // written ranges are included, while the confirm mask covers four bytes from its start.
  return at == 8734 || at == 8735 || at == 29830 || at == 29831 || (at >= 34092 && at <= 34095) || at == 35275 ||
         (at >= 35969 && at <= 35971) || (at >= SaveData::kConfirmMask && at < SaveData::kConfirmMask + 4);
}

TEST(LoadDialog, LoadsTheChosenSlotIntoTheTitlesSaveImage) {
 for (const bool busy : {false, true}) {
  SCOPED_TRACE(busy ? "all four fade layers busy" : "a free fade layer");
  TitleRig rig(2, testing::desktop_file());
  if (busy)
    for (int i = 0; i < 4; ++i) rig.fade.fade_to(1, 0, 0x10000000);
  // The copy is taken after the layers are filled, so that a fade started by the load would show
  // as a changed target on layer 0.
  const ScreenFade fade_before = rig.fade;
  // A different save in slot 1 makes the byte comparison at the end fail if the dialog reads the
  // wrong slot.
  testing::put_save(rig.card, 0, testing::slot_image(0, 1, 12, 0, 1, 215999940));
  const auto image = testing::slot_image(1, 2, 34, 1, 0, 0);
  testing::put_save(rig.card, 3, image);
  // The save image is overwritten by the load, so its bytes are copied now to check later which of
  // them were kept.
  const std::vector<std::uint8_t> before(rig.save.bytes().begin(), rig.save.bytes().end());
  open_dialog(rig, 1);
  EXPECT_EQ(rig.sys.step, 13u) << "the first opening shows code 13";
  EXPECT_EQ(rig.desktop.load.drawn.back().text, testing::bytes("LINE TWO"));
  presses(rig, {kConfirm});
  ASSERT_EQ(rig.desktop.load.state, CardDialog::kStateSlots);
  presses(rig, {pad::kDown, pad::kDown, pad::kDown});
  EXPECT_EQ(rig.desktop.load.cursor, 3);
  EXPECT_EQ(rig.desktop.load.drawn[3].text, testing::bytes(">DATA04")) << "the slot list marks the cursor's row";
  presses(rig, {kConfirm});
  EXPECT_EQ(rig.sys.step, 0x8011u) << "the load question";
  // The question opens on No. Up switches it to Yes, the empty step releases the button, and only
  // then does confirm answer it.
  rig.step(pad::kUp);
  rig.step();
  rig.step(kConfirm);
  std::vector<std::uint32_t> heard;
  for (int i = 0; i < 3; ++i) {
    rig.step();
    for (const std::uint32_t s : sounds(rig.requests)) heard.push_back(s);
  }
  EXPECT_EQ(rig.sys.step, 0x2017u) << "the load-finished message";
  EXPECT_TRUE(heard.empty()) << "no chime without an earlier acknowledged message";
  // The load is reported as done only after this confirm: until the message is acknowledged, the
  // dialog stays open.
  rig.step(kConfirm);
  EXPECT_EQ(rig.desktop.load.loaded, 1);
  EXPECT_EQ(rig.desktop.load_state, 2u);
  if (busy) {
    EXPECT_EQ(rig.fade.layers[0].to, fade_before.layers[0].to) << "no layer was free for the fade";
  } else {
    EXPECT_FALSE(rig.fade.idle()) << "the fade to black started";
  }
  // 21 frames of the wait, the frame that sees back3 at its end, then the result.
  int frames = 0;
  std::int32_t result = 0;
  for (; frames < 40 && (result = rig.step()) == 0; ++frames) {
  }
  EXPECT_EQ(result, TitleDesktop::kLoaded);
  // The count covers only frames without a result, so 22 means that the result arrives on the 23rd
  // step.
  EXPECT_EQ(frames, 22);
  const auto now = rig.save.bytes();
  for (std::size_t at = 0; at < SaveData::kSize; ++at) {
    // Kept offsets are compared with the image from before the load, and the others with the save
    // on the card.
    const std::uint8_t want = kept_by_a_load(at) ? before[at] : image[at];
    if (at >= SaveData::kConfirmMask && at < SaveData::kConfirmMask + 4) continue;
    ASSERT_EQ(now[at], want) << "byte " << at;
  }
 }
}

TEST(LoadDialog, TheLoadFinishedChimeFollowsAnEarlierAcknowledgedMessage) {
  TitleRig rig(2, testing::desktop_file());
  testing::put_save(rig.card, 0, testing::slot_image(1, 2, 34, 1, 0, 0));
  open_dialog(rig, 1);
  // Down moves to the second card, which isn't there, so confirming it brings up a message.
  // Acknowledging that one is the earlier message that the chime depends on.
  presses(rig, {pad::kDown, kConfirm});
  ASSERT_EQ(rig.sys.step, 0x2006u);
  // Confirm acknowledges the message, Up returns to the first card, and the second confirm opens
  // its slot list.
  presses(rig, {kConfirm, pad::kUp, kConfirm});
  ASSERT_EQ(rig.desktop.load.state, CardDialog::kStateSlots);
  presses(rig, {kConfirm, pad::kUp});
  ASSERT_EQ(rig.sys.step, 0x8011u);
  rig.step(kConfirm);
  int chimes = 0;
  for (int i = 0; i < 5; ++i) {
    rig.step();
    for (const std::uint32_t s : sounds(rig.requests)) chimes += s == card_sound::kLoaded;
  }
  EXPECT_EQ(rig.sys.step, 0x2017u);
  EXPECT_EQ(chimes, 1) << "once, on the first frame of the message";
  // The latch is still 0 here because nobody has acknowledged the finished message, so the chime
  // can't have come from a button press.
  EXPECT_EQ(rig.desktop.load.latch, 0u);
}

TEST(LoadDialog, VolumeFourAcknowledgesAMessageByConfirmAlone) {
  TitleRig rig(4, testing::desktop_file());
  open_dialog(rig, 1);
  presses(rig, {pad::kDown, kConfirm});
  ASSERT_EQ(rig.sys.step, 0x2006u);
  rig.step(kCancel);
  EXPECT_TRUE(sounds(rig.requests).empty()) << "no cancel sound outside a question";
  // An acknowledgement takes effect on the step after the button, so the code is read again one
  // frame later before cancel is ruled out.
  rig.step();
  EXPECT_EQ(rig.sys.step, 0x2006u) << "cancel does not acknowledge";
  rig.step(kConfirm);
  rig.step();
  EXPECT_EQ(rig.desktop.load.state, CardDialog::kStateCards);
}

TEST(LoadDialog, AnEmptySlotIsNotLoadedAndTheCancelGoesBackToTheCards) {
  TitleRig rig(2, testing::desktop_file());
  // Only slot 4 holds a save, while the list opens on slot 1, so the next confirm lands on an
  // empty slot. It still makes the confirm sound but starts no load.
  testing::put_save(rig.card, 3, testing::slot_image(1, 2, 34, 1, 0, 0));
  open_dialog(rig, 1);
  presses(rig, {kConfirm});
  ASSERT_EQ(rig.desktop.load.state, CardDialog::kStateSlots);
  rig.step(kConfirm);
  EXPECT_EQ(sounds(rig.requests), std::vector<std::uint32_t>{4});
  EXPECT_EQ(rig.desktop.load.state, CardDialog::kStateSlots);
  presses(rig, {kCancel});
  EXPECT_EQ(rig.desktop.load.state, CardDialog::kStateCards);
  // Cancel goes back one level at a time: the first left the slot list, and this one leaves the
  // card choice and closes the dialog.
  rig.step(kCancel);
  EXPECT_EQ(rig.desktop.load_state, 1u);
  // The 60 steps also give the closing animations time to run, so the menu state can be checked
  // right after.
  EXPECT_EQ(until_result(rig, 60), 0) << "a cancel brings the icon menu back";
  EXPECT_EQ(rig.desktop.state, TitleDesktop::kMenu);
  EXPECT_EQ(rig.desktop.selected, 1);
}

TEST(LoadDialog, AnUnformattedCardShowsTheNoFolderNoticeAndGoesBackToTheCards) {
  TitleRig rig(2, testing::desktop_file());
  ASSERT_EQ(rig.card.formatted, 0);
  open_dialog(rig, 1);
  presses(rig, {pad::kDown, kConfirm});
  EXPECT_EQ(rig.desktop.load.card, 1);
  EXPECT_EQ(rig.sys.step, 0x2006u) << "no card in the second port";
  presses(rig, {kConfirm});
  EXPECT_EQ(rig.desktop.load.state, CardDialog::kStateCards);
  EXPECT_EQ(rig.desktop.load.cursor, 1) << "back on the card it tried";
  // The cursor came back on the second card, so Up is needed to reach the first, which is present
  // but unformatted.
  presses(rig, {pad::kUp, kConfirm});
  ASSERT_EQ(rig.desktop.load.card, 0);
  EXPECT_EQ(rig.sys.step, 0x103cu) << "no save folder on the card";
  EXPECT_EQ(rig.desktop.load.state, CardDialog::kStateCardWork);
  rig.step(kCancel);
  // The latch is set on the frame of the button and the dialog moves on with the next step, hence
  // the step before the state is checked.
  EXPECT_EQ(rig.desktop.load.latch, 1u) << "cancel acknowledges outside volume 4";
  rig.step();
  EXPECT_EQ(rig.desktop.load.state, CardDialog::kStateCards);
  EXPECT_EQ(rig.sys.step, 13u);
  EXPECT_EQ(rig.card.formatted, 0) << "a load never formats a card";
}

TEST(ImportDialog, OnlyQualifyingSlotsStartTheSecondOperation) {
  TitleRig rig(2, testing::desktop_file());
  const auto cleared = testing::slot_image(0, 5, 40, 1, 0, 7200);
  testing::put_save(rig.card, 0, cleared);
  // This save differs from the first in the volume it was made in, 0 instead of 1, and that alone
  // keeps it from qualifying in a volume 2 game.
  testing::put_save(rig.card, 2, testing::slot_image(0, 6, 41, 0, 0, 7200));
  open_dialog(rig, 3);
  ASSERT_EQ(rig.desktop.state, 11u);
  presses(rig, {kConfirm});
  ASSERT_EQ(rig.desktop.import.state, CardDialog::kStateSlots);
  presses(rig, {pad::kDown, pad::kDown});
  const auto& shown = rig.desktop.import.drawn;
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().text, testing::bytes("NOT CLEARED"));
  rig.step(kConfirm);
  EXPECT_EQ(rig.desktop.import.state, CardDialog::kStateSlots) << "slot 3 does not qualify";
  // The confirm sound plays even for a slot that is turned down, so the unchanged state is the
  // only sign of the refusal.
  EXPECT_EQ(sounds(rig.requests), std::vector<std::uint32_t>{4});
  rig.step();
  presses(rig, {pad::kUp, pad::kUp});
  presses(rig, {kConfirm});
  EXPECT_EQ(rig.desktop.import.state, CardDialog::kStateSlotWork);
  // Choosing a slot that qualifies switches the save system to its mode for the previous volume,
  // and its question has a code of its own, 0x8012 instead of the load's 0x8011.
  EXPECT_EQ(rig.sys.mode, desktop::SaveSys::kModePrevious);
  EXPECT_EQ(rig.sys.step, 0x8012u) << "the import question";
  presses(rig, {pad::kUp, kConfirm});
  EXPECT_EQ(rig.sys.step, 0x2017u);
  rig.step(kConfirm);
  EXPECT_EQ(until_result(rig, 40), TitleDesktop::kImported);
  EXPECT_EQ(rig.save.bytes()[100], cleared[100]);
}

TEST(BootCheck, WithoutAQuestionItEndsTwoFramesAfterTheCardIsFoundAndDrawsNoBackdrop) {
  TitleRig rig(1, testing::desktop_file());
  rig.card.formatted = 1;
  int seen_one = 0, done = 0;
  for (int f = 1; f <= 30 && !done; ++f) {
    const bool r = rig.boot();
    // Layer 0 is where the backdrop is drawn, so its absence on every frame shows that a check
    // without a question never puts one up.
    EXPECT_TRUE(rig.layers.layers.find(0) == rig.layers.layers.end()) << "frame " << f;
    // Records only the first frame on which both conditions hold; later matches leave it alone, so
    // the distance of two frames is measured from a fixed point.
    if (!seen_one && rig.sys.step == 1 && rig.desktop.boot.boot_state == 3) seen_one = f;
    if (r) done = f;
  }
  ASSERT_GT(seen_one, 0);
  EXPECT_EQ(done, seen_one + 2);
  EXPECT_FALSE(rig.desktop.extra.has_value()) << "the boot player lives only during the check";
}

// A card slot that is empty until the player puts a card in.
class LateCard final : public desktop::CardAccess {
 public:
  explicit LateCard(RamCard& card) : card_(card) {}
  std::uint8_t card_state(std::uint32_t port) override { return inserted ? card_.card_state(port) : kNoCard; }
  std::optional<std::vector<std::uint8_t>> read_directory(std::uint32_t p, std::uint32_t v) override {
    return card_.read_directory(p, v);
  }
  bool write_directory(std::uint32_t p, std::span<const std::uint8_t> d) override {
    return card_.write_directory(p, d);
  }
  bool write_slot(std::uint32_t p, std::uint32_t s, std::span<const std::uint8_t> d) override {
    return card_.write_slot(p, s, d);
  }
  // An empty slot answers no without asking the wrapped card, in line with card_state, which
  // reports no card.
  bool check_card(std::uint32_t p) override { return inserted && card_.check_card(p); }
  bool create_save_folder(std::uint32_t p) override { return card_.create_save_folder(p); }
  std::optional<std::vector<std::uint8_t>> read_slot(std::uint32_t p, std::uint32_t s, std::uint32_t v,
                                                     std::size_t n) override {
    return card_.read_slot(p, s, v, n);
  }
  bool inserted = false;

 private:
  // Held by reference, so the card has to outlive this wrapper; in the test below the rig owns it
  // and is created first.
  RamCard& card_;
};

TEST(BootCheck, AfterAQuestionTheBackdropStaysUntilItsAnimationEnds) {
  struct Case {
    const char* name;
    std::uint16_t volume;
    std::uint32_t answer;  // the button that answers
    std::vector<std::uint32_t> cancel_sounds;
  } cases[] = {
      {"volume 1: the cursor step's cancel sound", 1, kConfirm, {7}},
      {"volume 4: the question's own cancel sound", 4, kConfirm, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleRig rig(c.volume, testing::desktop_file());
    LateCard late(rig.card);
    rig.access = &late;
    // Bit 0x8000 is set in the codes of questions, such as 0x8011 and 0x8028, so the loop runs
    // until one is asked and gives up after 8 frames.
    for (int f = 0; f < 8 && !(rig.sys.step & 0x8000); ++f) rig.boot();
    ASSERT_EQ(rig.sys.step, 0x8028u) << "no card: the question";
    rig.boot();
    EXPECT_EQ(rig.desktop.boot_result, 0u);
    EXPECT_TRUE(rig.layers.layers.contains(0)) << "the backdrop shows once the question was asked";
    rig.boot(kCancel);
    EXPECT_EQ(sounds(rig.requests), c.cancel_sounds);
    for (int f = 0; f < 8 && !(rig.sys.step & 0x8000); ++f) rig.boot();
    // Cancelling the first question leads to a second one. Up picks Yes there, and the step
    // without buttons separates it from the confirm.
    rig.boot(pad::kUp);
    rig.boot();
    rig.boot(c.answer);
    EXPECT_EQ(rig.sys.step, 1u) << "Yes goes on without a card";
    int frames = 0;
    bool done = false;
    // Counts the frames from the answer to the end of the check. The limit of 60 keeps a check
    // that never finishes from hanging the test.
    while (!done && frames < 60) {
      done = rig.boot();
      ++frames;
      // Once the boot state is 2 the backdrop has to be drawn on each frame before the last one,
      // or the screen would go blank before its animation ends.
      if (!done && rig.desktop.boot_state == 2) {
        EXPECT_TRUE(rig.layers.layers.contains(0));
      }
    }
    EXPECT_TRUE(done);
    const int rest = testing::kBack3Frames - 30;
    EXPECT_GE(frames, rest) << "the backdrop ran out its last " << rest << " frames";
  }
}

}  // namespace
}  // namespace tovel::demo
