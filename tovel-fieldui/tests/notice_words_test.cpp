// What the world's notices leave with the field UI: the marks' twelve timers and their
// frames, lines as the speakers' balloons, the messages and slot-word clearings kept as
// given, and the markers' number texts.
#include "tovel/fieldui/notice_words.h"

#include <gtest/gtest.h>

#include "fieldui_fixture.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace notice_words_test {

using testing::UiRunner;

TEST(FieldUiNotices, MarksTakeTheFirstFreeOfTwelveTimersForSixtyFrames) {
  UiRunner rig;
  for (std::uint32_t i = 0; i < kMarkTimers; ++i) ASSERT_TRUE(rig.ui->add_mark(0x01000000u | i, int(i) + 5)) << i;
  // A thirteenth mark finds no free timer and shows nothing.
  EXPECT_FALSE(rig.ui->add_mark(0x02000009u, 99));
  EXPECT_EQ(rig.ui->notices.marks[3], (MarkTimer{.frames = 60, .value = 8, .code = 0x01000003u}));
  // Each frame ages every mark; the 59th frame leaves one frame, the 60th frees them.
  for (int i = 0; i < 59; ++i) rig.run();
  EXPECT_EQ(rig.ui->notices.marks[0].frames, 1);
  EXPECT_FALSE(rig.ui->add_mark(0x02000009u, 99));
  rig.run();
  EXPECT_EQ(rig.ui->notices.marks[11].frames, 0);
  ASSERT_TRUE(rig.ui->add_mark(0x02000009u, 99));
  EXPECT_EQ(rig.ui->notices.marks[0], (MarkTimer{.frames = 60, .value = 99, .code = 0x02000009u}));
  EXPECT_EQ(rig.ui->notices.marks[1].frames, 0);
}

TEST(FieldUiNotices, LinesAreTheirSpeakersBalloonsAndTheRestIsKeptAsGiven) {
  UiRunner rig;
  const desktop::PlayerNames names = desktop::PlayerNames::make_default();
  const Bytes hello{'H', 'i'};
  struct Case {
    const char* name;
    std::uint32_t code;
  } kCases[] = {{"a member", 0x01000003u}, {"the ride", 0x03000000u}, {"a townsperson", 0x05000102u}};
  std::vector<std::int32_t> want;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    rig.ui->post_line(c.code, hello, names);
    want.push_back(static_cast<std::int32_t>(c.code));
    EXPECT_EQ(rig.ui->chat_speakers(), want);
  }
  rig.ui->post_message(0x01000002u);
  rig.ui->post_message(0x01000000u);
  EXPECT_EQ(rig.ui->notices.messages, (std::vector<std::uint32_t>{0x01000002u, 0x01000000u}));
  rig.ui->clear_slot_words();
  EXPECT_EQ(rig.ui->notices.slot_word_clears, 1u);
}

TEST(FieldUiNotices, MarkersAreNumberTextsTheDrawerTakesForItsFrame) {
  UiRunner rig;
  SprList list;
  list.pen.width = 12;
  list.set_number(305);
  list.set_number(-7);
  ASSERT_EQ(list.records.size(), 2u);
  EXPECT_EQ(list.records[0].text, (Bytes{'3', '0', '5'}));
  EXPECT_EQ(list.records[1].text, (Bytes{'-', '7'}));
  // The pen moved one width a digit.
  EXPECT_EQ(list.records[1].x, 36.0f);
  rig.ui->draw_markers(list);
  EXPECT_EQ(rig.ui->notices.markers.size(), 2u);
  EXPECT_TRUE(list.records.empty());
  SprList none;
  rig.ui->draw_markers(none);
  EXPECT_TRUE(rig.ui->notices.markers.empty());
}

}  // namespace notice_words_test
}  // namespace tovel::fieldui
