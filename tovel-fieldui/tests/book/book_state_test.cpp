// The open book's step: its states and events frame by frame, the cover stream's palette,
// the fade skipped when no layer is free, the queue's waits and messages, the reward
// checks and the close.
#include <gtest/gtest.h>

#include <algorithm>

#include "book_fixture.h"
#include "tovel/fieldui/book/pages.h"

namespace tovel::fieldui {
namespace {

using testing::BookRig;
using testing::kCancel;
using testing::kConfirm;
namespace act = book::action;

// The book's own events: the stream, sounds, holds, the fade and the world's drawing.
std::vector<std::pair<std::uint64_t, std::int32_t>> book_events(const std::vector<FieldUiEvent>& events) {
  std::vector<std::pair<std::uint64_t, std::int32_t>> out;
  for (const FieldUiEvent& e : events)
    if (e.kind <= 2 || e.kind == 8 || e.kind == 23 || e.kind == 35) out.emplace_back(e.kind, e.a);
  return out;
}

TEST(RecordBook, OpensThroughItsStatesWithTheirEventsFrameByFrame) {
  BookRig rig(0);
  struct Seen {
    std::int32_t frame;
    std::uint8_t state;
    std::uint32_t phase;
    std::vector<std::pair<std::uint64_t, std::int32_t>> events;
  };
  std::vector<Seen> seen;
  std::int32_t stream_frame = -1;
  for (std::int32_t f = 0; f < 40 && rig.book().step_state < 5; ++f) {
    // The host plays the stream for three frames after the request.
    if (stream_frame >= 0 && f == stream_frame + 3) rig.book().stream_done();
    rig.frame();
    auto ev = book_events(rig.events);
    if (std::find(ev.begin(), ev.end(), std::pair<std::uint64_t, std::int32_t>{1, 118}) != ev.end()) stream_frame = f;
    if (!ev.empty()) seen.push_back({f, rig.book().step_state, rig.book().phase_word, ev});
  }
  ASSERT_EQ(seen.size(), 3u);
  using E = std::vector<std::pair<std::uint64_t, std::int32_t>>;
  // The fade ends, the world is hidden and the field UI is closed over it.
  EXPECT_EQ(seen[0].events, (E{{8, 0}, {35, 1}}));
  EXPECT_EQ(seen[0].state, 2);
  EXPECT_EQ(seen[0].phase, 2u);
  // One frame's delay, then the stream request.
  EXPECT_EQ(seen[1].frame, seen[0].frame + 2);
  EXPECT_EQ(seen[1].events, (E{{1, 118}}));
  EXPECT_EQ(seen[1].state, 3);
  // The stream's end: the stream stopped, the world drawn again, the page's chime.
  EXPECT_EQ(seen[2].frame, seen[1].frame + 3);
  EXPECT_EQ(seen[2].events, (E{{0, 0}, {35, 0}, {8, 1}, {23, 0}, {2, 98}}));
  EXPECT_EQ(seen[2].state, 5);
  EXPECT_EQ(seen[2].phase, 1u);
  EXPECT_TRUE(rig.book().content);
  EXPECT_EQ(rig.ui->ctrl.ui_open, 1);
  // The fade to black took its twelve frames before the world was hidden.
  EXPECT_GE(seen[0].frame, 12);

  // Cancel on the page closes it with the close sound: state 6, phase 0.
  rig.frame(kCancel);
  EXPECT_EQ(rig.book().step_state, 6);
  EXPECT_EQ(rig.book().phase(), 0);
  EXPECT_EQ(book_events(rig.events), (E{{2, 19}}));
}

TEST(RecordBook, SendsThePaletteOfItsOwnPlaceExceptForTheFirstBook) {
  struct Case {
    const char* name;
    std::uint32_t book;
    std::optional<std::string> palette;
  } kCases[] = {{"the first book has none", 0, std::nullopt},
                {"book 5 the sixth entry", 5, "clut5"},
                {"book 7 the last", 7, "clut7"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BookRig rig(c.book);
    std::optional<FieldUiEvent> play;
    for (int f = 0; f < 40 && !play; ++f) {
      rig.frame();
      for (const FieldUiEvent& e : rig.events)
        if (e.kind == book::kStreamPlay) play = e;
    }
    ASSERT_TRUE(play);
    EXPECT_EQ(play->a, 118 + std::int32_t(c.book));
    if (c.palette) {
      ASSERT_TRUE(play->text);
      EXPECT_EQ(std::string(play->text->begin(), play->text->end()), *c.palette);
    } else {
      EXPECT_FALSE(play->text);
    }
  }
}

TEST(RecordBook, AStreamThatCannotPlayOpensTheBookAtOnceAndBusyFadesAreSkipped) {
  // The host counts a stream it cannot play as played in the frame it is asked.
  BookRig rig(1);
  std::int32_t asked = -1, opened = -1;
  for (std::int32_t f = 0; f < 40 && opened < 0; ++f) {
    rig.frame();
    for (const FieldUiEvent& e : rig.events)
      if (e.kind == book::kStreamPlay) asked = f, rig.book().stream_done();
    if (rig.book().content) opened = f;
  }
  ASSERT_GE(asked, 0);
  EXPECT_EQ(opened, asked + 2) << "one frame's delay, then the content";

  // All four fade layers busy: no fade, the world is hidden in the first frame it can be.
  BookRig busy(0);
  for (int i = 0; i < 4; ++i) busy.ui->ctrl.fade.fade_to(1000, 0, 0x80000000u);
  busy.frame();
  busy.frame();
  EXPECT_EQ(busy.book().fade_layer, -1);
  EXPECT_EQ(busy.book().step_state, 2);
}

TEST(RecordBook, WaitsStopTheQueueForTheirFrames) {
  struct Case {
    std::int32_t frames;
  } kCases[] = {{1}, {3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frames);
    BookRig rig(5);
    rig.open();
    book::BookContent& content = *rig.book().content;
    content.page_motion = 50;  // no reward checks of the page meanwhile
    content.actions = {act::Wait{c.frames}, act::Sound{77}};
    std::int32_t frames_before_sound = 0;
    for (; frames_before_sound < 10; ++frames_before_sound) {
      rig.frame();
      const auto sounds = rig.sounds();
      if (std::find(sounds.begin(), sounds.end(), 77) != sounds.end()) break;
    }
    EXPECT_EQ(frames_before_sound, c.frames);
  }
}

TEST(RecordBook, CancelDuringAMessageClosesOnlyOnceTheQueueIsEmpty) {
  BookRig rig(5);
  rig.open();
  book::BookContent& content = *rig.book().content;
  content.page_motion = 50;
  content.actions = {act::Message{{Bytes{'H', 'i'}, std::nullopt, std::nullopt}}, act::Sound{77}};
  rig.frame();
  EXPECT_EQ(content.message_showing, 1);
  rig.frame(kCancel);
  EXPECT_EQ(rig.book().step_state, 5) << "the message still waits";
  EXPECT_EQ(content.close_request, 1);
  // The box answers once its lockout has passed; the queue then empties and the book closes.
  for (int f = 0; f < 60 && rig.book().step_state == 5; ++f) rig.frame(f % 2 ? kConfirm : 0);
  EXPECT_EQ(rig.book().step_state, 6);
  EXPECT_EQ(content.message_showing, 0);
}

TEST(RecordBook, ACounterEqualToItsThresholdReachesTheLevelAndOneBelowDoesNot) {
  struct Case {
    const char* name;
    std::int32_t value;
    bool reached;
  } kCases[] = {{"equal", 5, true}, {"one below", 4, false}, {"above", 6, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BookRig rig(5);
    rig.open();
    book::BookContent& content = *rig.book().content;
    content.page_motion = 50;
    // items_60's first row has the threshold 5.
    content.actions = {act::RewardCheck{.list = 12, .level = 0, .value = c.value, .slot = 0}};
    rig.frame();
    EXPECT_EQ(content.checks_done, c.reached ? 0 : 1);
    EXPECT_EQ(content.actions.empty(), !c.reached);
    for (int f = 0; f < 300 && !content.actions.empty(); ++f) rig.frame(f % 2 ? kConfirm : 0);
    EXPECT_EQ(rig.save().u8_at(book::kRewardLevels + 4 * 5), c.reached ? 1 : 0);
    EXPECT_EQ(content.checks_done, 1);
  }
}

TEST(RecordBook, TheRewardIndexCountsPastTheUnlockListWithoutGranting) {
  struct Case {
    std::uint8_t index;
    std::size_t offset;  // the word that changes, 0 for none
    std::uint32_t bits;
    std::uint8_t next;
  } kCases[] = {{0, book::kMusicBits, 1u << 2, 1},       {1, SaveData::kWallBits, 1u << 4, 2},
                {2, book::kMovieBits + 4, 1u << 0, 3},    {3, 0, 0, 4},
                {4, 0, 0, 5},                             {255, 0, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.index));
    BookRig rig(5);
    rig.open();
    rig.save().set_u8(book::kRewardsGiven, c.index);
    const std::vector<std::uint8_t> before(rig.save().bytes().begin(), rig.save().bytes().end());
    rig.book().content->page_motion = 50;
    rig.book().content->actions = {act::GiveReward{}};
    rig.frame();
    EXPECT_EQ(rig.save().u8_at(book::kRewardsGiven), c.next);
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
      if (before[i] != rig.save().bytes()[i]) changed.push_back(i);
    std::vector<std::size_t> expected{book::kRewardsGiven};
    if (c.offset != 0) {
      EXPECT_EQ(rig.save().u32_at(c.offset), c.bits);
      for (std::size_t i = 0; i < 4; ++i)
        if (c.bits >> (8 * i) & 0xFF) expected.push_back(c.offset + i);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(changed, expected);
  }
}

TEST(RecordBook, AnUnlockRowNumberedZeroOrBelowGrantsNothing) {
  for (std::int32_t number : {0, -1, -33}) {
    SCOPED_TRACE(number);
    Book tables = testing::small_book();
    tables.item_list = {{1, number}};
    BookRig rig(5);
    rig.book().ctx.book = &tables;
    rig.open();
    const std::vector<std::uint8_t> before(rig.save().bytes().begin(), rig.save().bytes().end());
    rig.book().content->page_motion = 50;
    rig.book().content->actions = {act::GiveReward{}};
    rig.frame();
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
      if (before[i] != rig.save().bytes()[i]) changed.push_back(i);
    EXPECT_EQ(changed, std::vector<std::size_t>{book::kRewardsGiven}) << "only the index moves on";
  }
}

TEST(RecordBook, ARewardRowPastItsListStops) {
  BookRig rig(5);
  rig.open();
  rig.book().content->page_motion = 50;
  rig.book().content->actions = {act::RewardCheck{.list = 12, .level = 3, .value = 1, .slot = 0}};
  EXPECT_DEATH(rig.frame(), "index 3 out of range for a list of 3");
}

TEST(RecordBook, TheControlSequenceOpensTheBookThroughItsHandler) {
  auto ui = testing::small_state();
  testing::use_field_store();
  std::unique_ptr<RecordBook> made = ui->handlers.open_book(*ui, 4);
  auto* open = dynamic_cast<book::OpenBook*>(made.get());
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->book, 4u);
  EXPECT_EQ(open->phase(), 1);
  EXPECT_EQ(open->ctx.volume, 2);
  EXPECT_TRUE(open->ctx.later);
  EXPECT_EQ(ui->ctrl.book_words.size(), 24u) << "the window table is the group's windows";
  EXPECT_EQ(book::book_window(*ui, 1), (std::array<std::int32_t, 3>{40, 22, 6}));
}

}  // namespace
}  // namespace tovel::fieldui
