/*
 * Runs the record menu against a card in memory and checks what the player sees, hears and ends up
 * with on the card. RecordRig drives whole frames of the UI, gathers the events of every frame in
 * one list and lets a test wait for a condition within a limited number of frames. Two values
 * steer the menu: its own phase in the controller's step, and the status word of the save system,
 * whose low 12 bits are a message code and whose higher bits are its class. Some tests play a full
 * path with pad presses, others set phase and status by hand and run a single frame. The last
 * tests check the play time text and the message rows without the menu.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "fieldui_fixture.h"
#include "recording_card.h"
#include "tovel/desktop/mail.h"
#include "tovel/fieldui/menus/record.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace record_test {

using desktop::SaveSys;
using desktop::testing::RecordingCard;

constexpr std::uint32_t kUp = 0x1000;
constexpr std::int16_t kTopMenu = 2;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The record menu run through the whole frame (card step, driver, display pass) over a
// card in memory that holds an empty directory of the small volume.
struct RecordRig {
  std::unique_ptr<FieldUiState> ui = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  std::uint64_t value = 5;
  HostInput input = testing::town_input();
  PadFrame pad;
  std::int32_t counter = 0;
  // Not an owner: the UI state holds the card once it is moved in, and the pointer is good for as
  // long as that state keeps it. It stays null in a rig without a card.
  RecordingCard* card = nullptr;
  std::vector<FieldUiEvent> events;

  explicit RecordRig(bool with_card = true) {
    if (with_card) {
      auto c = std::make_unique<RecordingCard>();
      // The directory below has to be filed under this same number, or the menu's read would not
      // find it.
      c->volume_number = testing::kSmallVolume + 1;
      c->directories[c->volume_number] = Bytes(336, 0);
      card = c.get();
      ui->set_card_access(std::move(c));
    }
    MenuController& m = ui->ctrl;
    // Marking the controller as started, with current and requested menu equal, puts the first
    // frame straight into the record menu with no change of menu in between.
    m.started = m.display_made = true;
    // The list is made longer when needed but not cut, so entries the small state already has are
    // kept.
    m.lists.resize(std::max<std::size_t>(m.lists.size(), kMenuIds));
    m.current = m.requested = kRecordMenu;
    menu_list(m.lists, kRecordMenu).parent = kTopMenu;
    // Codes 1 and 26 have no row, 25 a row that is none; the rest a row naming the code.
    auto& rows = ui->personal.menu_texts.record.messages;
    rows.assign(64, std::nullopt);
    for (std::uint32_t code : {5u, 13u, 28u, 30u, 31u})
      rows[code] = std::array<Bytes, 4>{bytes("CODE " + std::to_string(code)), {}, {}, {}};
  }
  void frame(std::uint32_t pressed = 0, std::uint32_t repeat = 0) {
    // Both words are overwritten on each frame, so a press lasts for one frame and the frames run
    // by until have no buttons down.
    pad.pressed = pressed, pad.repeat = repeat;
    ui->run(pad, input, context, value, ++counter);
    events.insert(events.end(), ui->events.begin(), ui->events.end());
    ui->events.clear();
  }
  // Frames until the condition holds; false after `limit` frames.
  bool until(const std::function<bool()>& done, int limit = 120) {
    // The condition is tested before each frame, so nothing runs when it already holds, and once
    // more after the last frame.
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  }
  std::uint32_t confirm() const { return desktop::confirm_mask(context); }
  std::uint32_t cancel() const { return desktop::cancel_mask(context); }
  MenuController& c() { return ui->ctrl; }
  MenuList& list() { return menu_list(ui->ctrl.lists, kRecordMenu); }
  std::uint32_t status() { return ui->ctrl.save_sys.step; }
  std::int16_t phase() { return ui->ctrl.step; }
  // True when the wait counter has run out and the window is in neither state 1 nor state 3. The
  // tests wait for this before they answer a message.
  bool quiet() { return ui->ctrl.sub_counter == 0 && ui->ctrl.window_state != 1 && ui->ctrl.window_state != 3; }
  std::vector<std::int32_t> sounds() const { return testing::sounds_of(events); }
  bool box_shows(std::string_view text) {
    const auto& line = ui->ctrl.box.lines[0];
    return line && *line == bytes(text);
  }
};

TEST(RecordMenu, SavesToTheChosenFileThroughTheCardAndComesBackToTheFileList) {
  RecordRig rig;
  // A copy of the bytes, not a view, so that a change to the save during the run would show in the
  // comparison at the end.
  const Bytes image_before(rig.context.save->bytes().begin(), rig.context.save->bytes().end());
  rig.frame();
  ASSERT_EQ(rig.phase(), 2);
  EXPECT_EQ(rig.c().card_busy, 1);
  EXPECT_EQ(rig.c().record_panel, 1);
  EXPECT_EQ(rig.list().rows_shown, 2);
  EXPECT_EQ(rig.status(), 13u);
  // Slot 1 of the card; its directory reads and the file list opens.
  rig.frame(rig.confirm());
  EXPECT_EQ(rig.phase(), 3);
  ASSERT_TRUE(rig.until([&] { return rig.phase() == 5 && rig.c().record_panel == 2; }));
  EXPECT_EQ(rig.list().rows_shown, 12);
  // File 3: moving down twice, then confirm; the card asks whether to save there.
  rig.frame(0, 0x4000);
  rig.frame(0, 0x4000);
  EXPECT_EQ(rig.list().cursor_column, 2);
  rig.frame(rig.confirm());
  // Files count from 0 here and in the card's slots, so the third file is 2.
  EXPECT_EQ(rig.c().save_sys.slot, 2);
  ASSERT_TRUE(rig.until([&] { return (rig.status() & SaveSys::kQuestion) && rig.list().display == 11; }));
  EXPECT_EQ(rig.list().cursor_row, 1) << "the question opens on its second answer";
  ASSERT_TRUE(rig.until([&] { return rig.quiet(); }));
  EXPECT_TRUE(rig.box_shows("CODE 30"));
  // The cursor has to move up first, because a confirm on the row it opens on would give the
  // second answer and save nothing.
  rig.frame(0, kUp);
  EXPECT_EQ(rig.list().cursor_row, 0);
  rig.frame(rig.confirm());
  // The save is written and its notice chimes once.
  ASSERT_TRUE(rig.until([&] { return (rig.status() & 0xFFF) == 28; }));
  ASSERT_TRUE(rig.until([&] { return rig.quiet(); }));
  const std::vector<std::int32_t> sounds = rig.sounds();
  // This test does not clear the events, so the count covers every frame since the start and would
  // catch a chime repeated while the notice waits.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 74), 1);
  EXPECT_TRUE(rig.box_shows("CODE 28"));
  ASSERT_TRUE(rig.card->slots.contains({testing::kSmallVolume + 1, 2}));
  rig.frame(rig.confirm());
  ASSERT_TRUE(rig.until([&] { return rig.phase() == 5; }));
  // The record menu leaves the save image to the save system, which only reads it.
  const Bytes image_after(rig.context.save->bytes().begin(), rig.context.save->bytes().end());
  EXPECT_EQ(image_after, image_before);
}

TEST(RecordMenu, CancelLeavesFromTheSlotsAndGoesBackFromTheFiles) {
  RecordRig rig;
  rig.frame();
  rig.frame(0, 0x4000);  // slot 2
  // The chosen card slot is kept in extra_a, apart from the cursor, which the file list also uses.
  // That is how the cursor can return to row 1 after the cancel.
  EXPECT_EQ(rig.list().extra_a, 1);
  rig.card->states = {RecordingCard::kReady, RecordingCard::kReady};
  rig.card->directories[testing::kSmallVolume + 1] = Bytes(336, 0);
  rig.frame(rig.confirm());
  ASSERT_TRUE(rig.until([&] { return rig.phase() == 5 && rig.c().record_panel == 2; }));
  // Earlier sounds are dropped so that the list below holds the cancel sound alone.
  rig.events.clear();
  rig.frame(rig.cancel());
  EXPECT_EQ(rig.sounds(), std::vector<std::int32_t>{19});
  EXPECT_EQ(rig.phase(), 1);
  ASSERT_TRUE(rig.until([&] { return rig.phase() == 2; }));
  EXPECT_EQ(rig.list().cursor_row, 1) << "the same card slot is under the cursor";
  // Cancel on the slots leaves; the return step asks for the menu it was opened from.
  rig.frame(rig.cancel());
  // Phase 100 lies past the phases in which the status is handled, so leaving is not disturbed by
  // a late answer from the card.
  EXPECT_EQ(rig.phase(), 100);
  rig.frame();
  EXPECT_EQ(rig.c().card_busy, 0);
  rig.events.clear();
  ASSERT_TRUE(rig.until([&] { return rig.c().requested != kRecordMenu; }));
  EXPECT_EQ(rig.c().requested, kTopMenu);
  const auto kinds = testing::kinds_but_dim(rig.events);
  const auto resume = std::find(kinds.begin(), kinds.end(), event_kind::kResume);
  ASSERT_NE(resume, kinds.end());
  // The search starts at the resume event, so a hold that came before it would not satisfy the
  // check.
  EXPECT_NE(std::find(resume, kinds.end(), event_kind::kHold), kinds.end());
}

// Each case runs one frame from a phase, status and timer set by hand. The class is in the bits
// above the code: 0x1000 a notice, 0x2000 an error, 0x8000 a question, 0x10000 progress.
// Confirming a notice clears the status to 0, and cancelling a question leaves 1.
TEST(RecordMenu, StatusesWaitSoundAndAnswerByTheirCodeAndClass) {
  struct Case {
    const char* name;
    std::int16_t phase;
    std::uint32_t status;
    std::int16_t timer;
    std::uint32_t pressed;  // 0, or 1 confirm, 2 cancel
    std::uint32_t status_after;
    std::int16_t phase_after, timer_after;
    std::vector<std::int32_t> sounds;
  } kCases[] = {
      {"done in phase 1 is not answered again", 1, 0, 5, 0, 0, 1, 4, {}},
      {"done elsewhere answers and goes back to the slots", 7, 0, 0, 0, 1, 1, 10, {}},
      {"a fresh 24 waits ten frames", 3, 24, 0, 0, 24, 3, 10, {}},
      {"a saved notice chimes", 6, 0x101c, 0, 0, 0x101c, 6, 10, {74}},
      {"a notice is acknowledged on confirm", 6, 0x1005, 0, 1, 0, 6, 10, {18}},
      {"the no-card error answers as a notice", 3, 0x2005, 0, 1, 0, 3, 10, {18}},
      {"a question cancelled answers no", 6, 0x801e, 0, 2, 1, 6, 10, {19}},
      {"a progress status takes no input", 6, 0x1001a, 0, 1, 0x1001a, 6, 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordRig rig(false);
    MenuController& m = rig.c();
    m.step = c.phase;
    m.sub_counter = c.timer;
    m.save_sys.step = c.status;
    m.save_sys.request = 1;
    // extra_b holds the last status the menu has dealt with. Equal to the status, it means nothing
    // is new and input is taken at once. The 4 given for status 24, and below for 0x101c, makes
    // the status fresh, which starts the ten-frame wait and, for the saved notice, the chime.
    rig.list().extra_b = static_cast<std::int16_t>(c.status == 24 ? 4 : c.status);
    if (c.status == 0x801e) {
      // The yes/no list is already up.
      rig.list().rows_shown = 2, rig.list().cursor_row = 1;
      m.window_state = 2;
    }
    if (c.status == 0x101c) rig.list().extra_b = 4;
    // The masks come from the rig's own context, so the table names the action and not a fixed
    // button.
    const std::uint32_t pressed = c.pressed == 1 ? rig.confirm() : c.pressed == 2 ? rig.cancel() : 0;
    rig.frame(pressed);
    EXPECT_EQ(m.save_sys.step, c.status_after);
    EXPECT_EQ(m.step, c.phase_after);
    EXPECT_EQ(m.sub_counter, c.timer_after);
    EXPECT_EQ(rig.sounds(), c.sounds);
  }
}

TEST(RecordMenu, MessagesShowByRowAndACodeWithoutOneWaitsSilently) {
  struct Case {
    const char* name;
    std::uint32_t status;
    bool shown;
    // The low bits pick the row: 0x1019 is code 25, a row that is none, and 0x1050 is code 80,
    // past the 64 rows. In both cases the box stays closed.
    int wait_word;  // -1: the word the box opened with
  } kCases[] = {
      {"a notice", 0x1005, true, 1},
      {"a question keeps the word it opened with", 0x801f, true, -1},
      {"a progress status", 0x1000d, true, 3},
      {"a row that is none", 0x1019, false, 0},
      {"a code past the rows", 0x1050, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordRig rig(false);
    auto& rows = rig.ui->personal.menu_texts.record.messages;
    rows[31] = rows[5];  // 0x801f shows the notice's text
    rows[13] = rows[5];
    MenuController& m = rig.c();
    m.step = 6;
    m.save_sys.step = c.status;
    m.save_sys.request = 1;
    // The status is marked as already dealt with, so the frame shows the message without first
    // starting a wait.
    rig.list().extra_b = static_cast<std::int16_t>(c.status);
    m.box.flags = 3;
    rig.frame();
    EXPECT_EQ(rig.box_shows("CODE 5"), c.shown);
    if (!c.shown) {
      EXPECT_EQ(m.box.window_state, 0);
    } else if (c.wait_word >= 0) {
      EXPECT_EQ(m.box.kind(), std::uint32_t(c.wait_word));
    } else {
      // The expected word is taken from a fresh box given the same text, so the check does not
      // depend on a fixed number for it.
      desktop::MessageBox opened;
      opened.say_again({desktop::TextBytes(rows[5]->at(0)), std::nullopt, std::nullopt, std::nullopt},
                       frame_names(FieldUiFrame{}));
      EXPECT_EQ(m.box.kind(), opened.kind());
    }
  }
}

TEST(RecordMenu, TheStatusStepRunsOnlyInPhasesOneTo99) {
  for (std::int16_t phase : {std::int16_t{0}, std::int16_t{101}, std::int16_t{120}}) {
    SCOPED_TRACE(phase);
    RecordRig rig(false);
    MenuController& m = rig.c();
    m.step = phase;
    m.window_state = phase == 0 ? 0 : 1;
    // This status with this extra_b chimes in the table test above, so silence here shows that the
    // status step did not run.
    m.save_sys.step = 0x101c;
    m.sub_counter = 5;
    rig.list().extra_b = 4;
    FieldUiFrame frame = FieldUiFrame::build(rig.input);
    rig.ui->fill_context(frame, rig.pad, rig.context, 1);
    record_update(*rig.ui, frame);
    EXPECT_TRUE(testing::sounds_of(rig.ui->events).empty());
    // The counter is left out of the check for phase 0, whose own work may change it. In the later
    // phases it must stay at 5, since the countdown belongs to the status step.
    if (phase != 0) {
      EXPECT_EQ(m.sub_counter, 5);
    }
  }
}

TEST(RecordMenu, WithoutACardEveryCheckAnswersNoCard) {
  RecordRig rig(false);
  rig.frame();
  rig.frame(rig.confirm());
  ASSERT_TRUE(rig.until([&] { return rig.status() == 0x2005; }));
  ASSERT_TRUE(rig.until([&] { return rig.quiet(); }));
  EXPECT_TRUE(rig.box_shows("CODE 5"));
  rig.frame(rig.confirm());
  // Confirming the error sets the status to 0, and the menu then finds its way back to the slots
  // in phase 2 without another press.
  EXPECT_EQ(rig.status(), 0u);
  ASSERT_TRUE(rig.until([&] { return rig.phase() == 2; }));
}

// The clock counts 60 frames to the second and rounds down, with the hours padded to three places.
// 215999939 / 60 is 3599998 whole seconds, or 999:59:58, and one frame more reaches the last
// second. Larger counts stay at that text.
TEST(RecordMenu, PlayTimesShowHoursMinutesAndSecondsUpToTheFullClock) {
  struct Case {
    std::uint32_t frames;
    const char* text;
  } kCases[] = {
      {0, "  0:00:00"},
      {60 * 3661, "  1:01:01"},
      {215999939, "999:59:58"},
      {215999940, "999:59:59"},
      {0xFFFFFFFF, "999:59:59"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frames);
    EXPECT_EQ(record_play_time(c.frames), bytes(c.text));
  }
}

}  // namespace record_test
}  // namespace tovel::fieldui

namespace tovel::fieldui {
namespace record_test {

TEST(RecordTextSet, KeepsFourPiecesOfEachRowAndNoneWhereTheRowIsNone) {
  const PersonalData personal = testing::small_personal();
  const RecordTextSet& t = personal.menu_texts.record;
  ASSERT_EQ(t.messages.size(), 64u);
  // Row 0 keeps its place as none, so a message code can be used directly as the index.
  EXPECT_FALSE(t.messages[0]);
  ASSERT_TRUE(t.messages[5]);
  EXPECT_EQ(*t.messages[5], (std::array<Bytes, 4>{bytes("No memory card"), bytes("in slot 1."), {}, {}}));
  ASSERT_TRUE(t.messages[28]);
  EXPECT_EQ(*t.messages[28], (std::array<Bytes, 4>{bytes("Saved."), {}, {}, {}})) << "a fifth piece is dropped";
  // The labels are one run of 16-byte cells, so a length that is not a multiple of 16 would put
  // later labels out of step.
  EXPECT_EQ(t.labels.size() % 16, 0u);
  EXPECT_EQ(t.colon, bytes(":"));
  EXPECT_EQ(t.full_clock, bytes("999:59:59"));
}

}  // namespace record_test
}  // namespace tovel::fieldui
