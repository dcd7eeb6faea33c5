/*
 * Steps the data screen one frame at a time with scripted pad states, over a card held in memory
 * or none at all. A run builds the title texts, then the screen, hands it the card and opens it;
 * each frame calls the screen's service with the save before stepping it. Idle frames carry the
 * screen from one waiting point to the next, and the tests then press a button and check cursors,
 * sounds, the message step and what reached the card. The card pointer stays valid because the
 * screen owns the card for the whole run.
 */
#include "tovel/desktop/data.h"

#include <gtest/gtest.h>

#include <string>

#include "app_kit.h"
#include "kanji_fixture.h"
#include "recording_card.h"

namespace tovel::desktop {
namespace {

using namespace testing;

// The Title texts, and a message of two lines for every number the machine shows.
struct TitleTexts {
  std::vector<std::optional<std::vector<std::string_view>>> messages;
  Title title;
  TitleTexts() {
    messages.resize(64);
    for (auto& m : messages) m = std::vector<std::string_view>{"message", "second line", "", "not shown"};
    messages[5].reset();
    title.yes = "Yes", title.no = "No", title.lv = "LV", title.alltime = "TIME", title.nodeta = "NO DATA";
    title.data = "DATA", title.clear = "CLEAR", title.parody = "PARODY", title.vol = "VOL";
    // Assigned last, when the table has its final size and entry 5 is already cleared; a later
    // resize could move the elements.
    title.save_sys_msg = messages;
  }
};

// Member order matters: screen is initialised through make, which uses rig and texts, so both must
// be declared above it.
struct DataRun {
  AppRig rig;
  TitleTexts texts;
  DataScreen screen;
  RecordingCard* card = nullptr;
  explicit DataRun(std::uint8_t volume = 1, bool with_card = true) : screen(make(volume)) {
    if (with_card) {
      auto c = std::make_unique<RecordingCard>();
      // The card counts volumes from 1 and the screen from 0, so volume 1 uses directory 2. Its
      // zero bytes leave each record's used byte at 0.
      c->volume_number = volume + 1u;
      c->directories[volume + 1u] = RecordingCard::Bytes(kDirectoryBytes, 0);
      // Taken before the move, which leaves c null. The pointer does not own the card and stays
      // null in a run without one.
      card = c.get();
      screen.set_card_access(std::move(c));
    }
    DesktopContext ctx = rig.context();
    screen.open(ctx);
  }
  // Runs inside the initialiser list, so it may touch only members declared above screen. The
  // volume has to be in the files before the screen is made from them.
  DataScreen make(std::uint8_t volume) {
    rig.files.volume = volume;
    return DataScreen::make(texts.title, rig.files);
  }
  // Gives -1 on the frame in which the screen has closed.
  std::int32_t frame(const PadState& pad = {}) {
    screen.service(*rig.ctx.save);
    return rig.frame_of(screen, pad);
  }
  // Frames with an idle pad until the screen waits for the player: a notice, a question,
  // the slot list or the ports.
  void settle(int limit = 20) {
    // The check comes before the frame, so a screen that already waits is not stepped. Running out
    // of frames is silent, which is why callers assert the state afterwards.
    for (int i = 0; i < limit; ++i) {
      const std::uint32_t step = screen.sys.step;
      if (step & (SaveSys::kNotice | SaveSys::kFailure | SaveSys::kQuestion)) return;
      // The slot list carries none of the three flags, so its step is compared as a whole number.
      if (step == DataScreen::kMessageSlots || screen.state == DataScreen::kPorts) return;
      frame();
    }
  }
};

// A used record: level, volume counter, parody byte, name and play time.
RecordingCard::Bytes record(std::uint8_t level, std::uint8_t counter, std::uint8_t parody, std::string_view name,
                            std::uint32_t time) {
  // The name has room from byte 4 to 23; a longer one would lose its tail to the time, stored low
  // byte first from byte 24. 223380 is 0x36894 and becomes 94 68 03 00.
  RecordingCard::Bytes r(kRecordBytes, 0);
  r[0] = 1, r[1] = level, r[2] = counter, r[3] = parody;
  std::copy(name.begin(), name.end(), r.begin() + 4);
  for (int i = 0; i < 4; ++i) r[std::size_t(24 + i)] = std::uint8_t(time >> (8 * i));
  return r;
}

TEST(DataScreen, ThePortAndTheSlotWrap) {
  DataRun run;
  run.frame();
  EXPECT_EQ(run.screen.state, DataScreen::kPorts);
  run.frame(pressed(kPadUp));
  EXPECT_EQ(run.screen.port_cursor, 1);
  run.frame(released(kPadUp));
  run.frame(pressed(kPadDown));
  EXPECT_EQ(run.screen.port_cursor, 0);
  run.frame(pressed(kAppConfirm));
  run.settle();
  ASSERT_EQ(run.screen.state, DataScreen::kSlots0);
  EXPECT_EQ(run.screen.sys.step, DataScreen::kMessageSlots);
  run.frame(pressed(kPadUp));
  // Slots count from 1 to 12 here, so up from 1 lands on 12 and down returns to 1.
  EXPECT_EQ(run.screen.slot_cursor, 12);
  EXPECT_EQ(run.screen.window_top, 11);
  run.frame(pressed(kPadDown));
  EXPECT_EQ(run.screen.slot_cursor, 1);
  EXPECT_EQ(run.rig.sounds(), (std::vector<std::uint32_t>{kSoundStep, kSoundStep, kSoundConfirm, kSoundStep, kSoundStep}));
  // Cancel goes back to the ports, and cancel there closes the screen.
  run.frame(pressed(kAppCancel));
  EXPECT_EQ(run.screen.state, DataScreen::kPorts);
  run.frame(pressed(kAppCancel));
  // The cancel is taken in one frame and the close is reported by the next.
  EXPECT_EQ(run.frame(), -1);
  EXPECT_EQ(run.screen.state, DataScreen::kStart);
  EXPECT_FALSE(run.screen.cursor_sheet.has_value());
}

TEST(DataScreen, AHeldDirectionRepeatsAfterThirtyFramesThenEverySeven) {
  DataRun run;
  run.frame();
  run.frame(pressed(kAppConfirm));
  run.settle();
  ASSERT_EQ(run.screen.state, DataScreen::kSlots0);
  run.frame(pressed(kPadDown));
  std::vector<int> moves;
  // The press itself moved the cursor from 1 to 2 and is not counted. Repeats at 30, 30 + 7 and 37
  // + 7 bring it to 5; the next would fall on 51, past the loop.
  for (int f = 1; f <= 45; ++f) {
    const std::int32_t before = run.screen.slot_cursor;
    run.frame(repeating(kPadDown));
    if (run.screen.slot_cursor != before) moves.push_back(f);
  }
  EXPECT_EQ(moves, (std::vector<int>{30, 37, 44}));
  EXPECT_EQ(run.screen.slot_cursor, 5);
}

TEST(DataScreen, ASlotShowsALaterVolumeAndAParodySaveInTheirColours) {
  struct Case {
    const char* name;
    std::uint8_t counter, parody;
    std::string colour;
  } kCases[] = {
      {"the running volume", 0, 0, "rgba 7,14,21,"},
      {"a later volume", 2, 0, "rgba 6,12,18,"},
      {"a parody save", 0, 1, "rgba 18,36,54,"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DataRun run;
    auto dir = RecordingCard::Bytes(kDirectoryBytes, 0);
    const auto r = record(12, c.counter, c.parody, "Coryl", 216000 + 3600 * 2 + 60 * 3);
    std::copy(r.begin(), r.end(), dir.begin());
    // Replaced before the port is confirmed, so that the screen reads this directory. The record
    // sits at its start and becomes entry 0.
    run.card->directories[2] = dir;
    run.frame();
    run.frame(pressed(kAppConfirm));
    run.settle();
    ASSERT_EQ(run.screen.state, DataScreen::kSlots0);
    // Emptied so that the dump holds one frame alone; the colours searched for leave the alpha
    // open.
    run.rig.layers = Layers();
    run.frame();
    const std::string dump = dump_layers(run.rig.layers);
    EXPECT_NE(dump.find(c.colour), std::string::npos) << dump;
    EXPECT_EQ(run.screen.sys.entry(0).level, 12);
  }
}

TEST(DataScreen, TheLastVolumesNoticesWhileReadingWaitForConfirm) {
  struct Case {
    std::uint8_t volume;
    bool cancel_dismisses;
  } kCases[] = {{1, true}, {3, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.volume));
    DataRun run(c.volume);
    run.card->states[0] = RecordingCard::kNoCard;
    run.frame();
    run.frame(pressed(kAppConfirm));
    run.settle();
    ASSERT_EQ(run.screen.state, DataScreen::kReading);
    ASSERT_TRUE(run.screen.sys.step & SaveSys::kFailure);
    const std::uint32_t notice = run.screen.sys.step;
    run.frame(pressed(kAppCancel));
    EXPECT_EQ(run.screen.sys.step != notice, c.cancel_dismisses);
    if (!c.cancel_dismisses) {
      run.frame(pressed(kAppConfirm));
      EXPECT_NE(run.screen.sys.step, notice);
    }
  }
}

TEST(DataScreen, ASaveChimesOnceAndShowsTheSlot) {
  DataRun run;
  run.rig.ctx.save->set_bytes(0, text("Coryl"));
  run.frame();
  run.frame(pressed(kAppConfirm));
  run.settle();
  run.frame(pressed(kPadDown));
  run.frame(pressed(kAppConfirm));  // slot 2
  run.settle();
  ASSERT_EQ(run.screen.state, DataScreen::kSaving);
  ASSERT_TRUE(run.screen.sys.step & SaveSys::kQuestion);
  run.frame(pressed(kPadUp));  // yes
  EXPECT_EQ(run.screen.answer, 1);
  // Forgets the sounds of the way here, so chimes are counted from the confirm on.
  run.rig.codes.clear();
  run.frame(pressed(kAppConfirm));
  for (int i = 0; i < 10 && !(run.screen.sys.step & SaveSys::kNotice); ++i) run.frame();
  ASSERT_EQ(run.screen.sys.step & 0xFFF, DataScreen::kMessageSaved);
  // Five more frames under the notice would show a chime that repeats on each frame.
  for (int i = 0; i < 5; ++i) run.frame();
  std::vector<std::uint32_t> chimes;
  for (std::uint32_t s : run.rig.sounds())
    if (s == kSoundChime) chimes.push_back(s);
  EXPECT_EQ(chimes.size(), 1u);
  // The key is the card's volume number, 1 + 1, and the slot counted from 0, so slot 2 is index 1.
  EXPECT_TRUE(run.card->slots.contains({2, 1}));
  run.frame(pressed(kAppConfirm));
  EXPECT_EQ(run.screen.saved_slot.used, 1);
  for (int i = 0; i < 10 && run.screen.state != DataScreen::kSlots0; ++i) run.frame();
  EXPECT_EQ(run.screen.state, DataScreen::kSlots0);
}

TEST(DataScreen, WithoutACardEveryAttemptEndsInTheNoCardNotice) {
  DataRun run(1, false);
  std::optional<std::uint32_t> notice;
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    run.frame();
    run.frame(pressed(kAppConfirm));
    run.settle();
    EXPECT_EQ(run.screen.state, DataScreen::kReading);
    ASSERT_TRUE(run.screen.sys.step & SaveSys::kFailure);
    // The first attempt sets the reference; later ones must end in the same step, so nothing of a
    // failed attempt may linger.
    if (!notice) notice = run.screen.sys.step;
    EXPECT_EQ(run.screen.sys.step, *notice);
    run.frame(pressed(kAppConfirm));
    run.settle();
    EXPECT_EQ(run.screen.state, DataScreen::kPorts);
  }
}

}  // namespace
}  // namespace tovel::desktop
