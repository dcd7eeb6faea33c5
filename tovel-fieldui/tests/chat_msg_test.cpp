// The chat balloons: slots filled, replaced and dropped, texts cut, balloons stacked,
// ended by their speakers leaving and faded over their last frames.
#include "tovel/fieldui/chat_msg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovel/desktop/save_context.h"

namespace tovel::fieldui {
namespace {

std::vector<ColourRow> balloon_colours() {
  // The rows under test carry their own number as colour, so the colour of a drawn record tells
  // which row it was taken from.
  std::vector<ColourRow> rows(24, ColourRow{10, 10, 10, 0x80});
  rows[1] = {1, 1, 1, 0x80};
  rows[7] = {7, 7, 7, 0x80};
  rows[18] = {18, 18, 18, 0x80};
  return rows;
}

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

void say(ChatLines& lines, std::int32_t speaker, const std::string& text) {
  lines.set(speaker, bytes(text), nullptr, desktop::PlayerNames{});
}

std::vector<std::int32_t> speakers(const ChatLines& lines) {
  std::vector<std::int32_t> out;
  // A slot whose timer is 0 is free even if a speaker's number is still in it, so it is reported
  // as 0.
  for (const auto& s : lines.slots) out.push_back(s.timer > 0 ? s.speaker : 0);
  return out;
}

TEST(ChatBalloons, SlotsFillReplaceAndDrop) {
  ChatLines lines;
  // Four speakers fill the four slots, and the fifth is dropped because no line has run out yet.
  for (std::int32_t who : {0x1000001, 0x1000002, 0x1000003, 0x1000004}) say(lines, who, "hi");
  say(lines, 0x1000005, "dropped");
  EXPECT_EQ(speakers(lines), (std::vector<std::int32_t>{0x1000001, 0x1000002, 0x1000003, 0x1000004}));
  // The second speaker speaks again: the old line ends and the first free slot takes it.
  say(lines, 0x1000002, "again");
  // Ending the old line frees slot 1, and as the other three are taken it is also the first free
  // one.
  EXPECT_EQ(lines.slots[1].text, bytes("again"));
  // Slot 0 is freed by hand. The third speaker's old line in slot 2 ends, but the new one goes to
  // slot 0, the first free, and leaves slot 2 empty.
  lines.slots[0].timer = 0;
  say(lines, 0x1000003, "moved");
  EXPECT_EQ(speakers(lines), (std::vector<std::int32_t>{0x1000003, 0x1000002, 0, 0x1000004}));
  EXPECT_EQ(lines.slots[0].timer, 120);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> text;
    std::size_t want;
  } kCases[] = {{"200 bytes keep 70", std::vector<std::uint8_t>(200, 'a'), 70},
                {"a NUL at byte 10", [] {
                   std::vector<std::uint8_t> t(30, 'b');
                   t[10] = 0;
                   return t;
                 }(), 10},
                {"empty", {}, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ChatLines fresh;
    fresh.set(7, c.text, nullptr, desktop::PlayerNames{});
    EXPECT_EQ(fresh.slots[0].text.size(), c.want);
    // Cut and empty texts alike start with the full 120 frames; an empty line still takes its
    // slot.
    EXPECT_EQ(fresh.slots[0].timer, 120);
  }
}

TEST(ChatBalloons, CloseSpeakersStackAndLeavingOnesEnd) {
  const auto table = balloon_colours();
  ChatLines lines;
  say(lines, 1, "a");
  say(lines, 2, "b");
  say(lines, 3, "c");
  // Each anchor holds x, y and the speaker's number between its two flags. The three stand so
  // close together that their balloons would overlap.
  std::vector<SpeakerAnchor> anchors{{1, 100, 200, 1, 1}, {1, 110, 205, 2, 1}, {1, 120, 190, 3, 1}};
  DrawList items;
  chat_msg_draw(lines, false, anchors, false, 0, table, items);
  // The balloon sits 16 above its anchor, 200 - 16 = 184. The second would be at 189 and meets it,
  // so it goes to 184 - 30 = 154; the third would be at 174 and goes to 154 - 30 = 124.
  EXPECT_EQ(lines.slots[0].y, 184);
  EXPECT_EQ(lines.slots[1].y, 154);  // thirty above the first
  EXPECT_EQ(lines.slots[2].y, 124);  // above the higher of the two it met
  ASSERT_EQ(items.size(), 4u);  // three texts, one batch
  EXPECT_EQ(items[3].kind, DrawKind::Sprites);
  // The sprites of all balloons share one batch, and 21 records for three balloons make seven
  // each.
  EXPECT_EQ(items[3].records.size(), 21u);
  EXPECT_EQ(items[0].records[0].text, bytes("a"));
  EXPECT_EQ(items[0].records[0].alpha, 128);
  EXPECT_EQ(items[3].records[0].x, 86.0f);
  EXPECT_EQ(items[3].records[0].colour, (std::array<std::uint8_t, 3>{1, 1, 1}));
  // The records have gone over to items, so the list is empty for the next frame.
  EXPECT_TRUE(lines.list.records.empty());

  // Off screen: kept but not drawn; not present or gone: ended at once.
  anchors[0].on_screen = 0;
  anchors[1].present = 0;
  items.clear();
  // The arguments true and 3 pick out speaker 3, whose balloon takes colour row 18 instead of row
  // 1. As it is the one balloon drawn, there are two items, its text and the batch.
  chat_msg_draw(lines, false, anchors, true, 3, table, items);
  EXPECT_EQ(speakers(lines), (std::vector<std::int32_t>{1, 0, 3, 0}));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].records[0].colour, (std::array<std::uint8_t, 3>{18, 18, 18}));  // highlighted
  // Without anchors no speaker is present, so the lines still running end as well.
  chat_msg_draw(lines, false, {}, false, 0, table, items);
  EXPECT_EQ(speakers(lines), (std::vector<std::int32_t>{0, 0, 0, 0}));
}

TEST(ChatBalloons, FadeOverTheLastNineFramesAndFreezeHoldsTheTimer) {
  const auto table = balloon_colours();
  ChatLines lines;
  say(lines, 1, "x");
  const std::vector<SpeakerAnchor> anchors{{1, 50, 50, 1, 1}};
  DrawList items;
  chat_msg_draw(lines, true, anchors, false, 0, table, items);
  EXPECT_EQ(lines.slots[0].timer, 120);
  // Ten frames from 10 give nine pictures; in the tenth the timer reaches 0 and nothing is drawn.
  lines.slots[0].timer = 10;
  std::vector<int> alphas, text_alphas;
  for (int frame = 0; frame < 10; ++frame) {
    items.clear();
    chat_msg_draw(lines, false, anchors, false, 0, table, items);
    if (items.size() == 2) {
      alphas.push_back(items[1].records[0].alpha);
      text_alphas.push_back(items[0].records[0].alpha);
    }
  }
  // The values fit 72 * timer / 10 with the fraction cut off: timer 9 gives 64, 8 gives 57, 4
  // gives 28 and 1 gives 7.
  EXPECT_EQ(alphas, (std::vector<int>{64, 57, 50, 43, 36, 28, 21, 14, 7}));
  // The text fades in step with its balloon, scaled from 72 to 128: 64 * 128 / 72 = 113.
  EXPECT_EQ(text_alphas.front(), 64 * 128 / 72);
  EXPECT_EQ(lines.slots[0].timer, 0);
}

}  // namespace
}  // namespace tovel::fieldui
