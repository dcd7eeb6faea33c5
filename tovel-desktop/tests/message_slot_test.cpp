/*
 * Drives MessageSlot through its cycle: open puts a box in the slot, answer steps it with the pad
 * words until it returns something other than 0, message_frame draws the closing box while its
 * timer runs, and close empties the slot. The answer is what sets closing and close_timer, so the
 * drawing checked after it depends on an answer having come first. Two small fakes take the place
 * of the desktop and the area, to check what the free functions hand to those interfaces and which
 * request words they read.
 */
#include "tovel/desktop/message_slot.h"

#include <gtest/gtest.h>

#include "kanji_fixture.h"

namespace tovel::desktop {
namespace {

using testing::kNames;
using testing::text;

// The default save has an empty user name, so the change from "Player" to empty is what proves
// that load_names replaces the names. "Coryl" would match either way.
TEST(MessageSlot, StartsEmptyAndTakesTheSavesNamesAndConfirmButton) {
  MessageSlot slot = MessageSlot::make(testing::blank_font(), std::nullopt);
  EXPECT_FALSE(slot.box);
  EXPECT_EQ(slot.confirm_mask, 0u);
  EXPECT_EQ(slot.names.character_name, text("Coryl"));
  EXPECT_EQ(slot.names.user_name, text("Player"));

  SaveContext context = SaveContext::make_default();
  context.save->set_u16(SaveData::kConfirmMask, 0x2000);
  EXPECT_EQ(slot.load_names(context), 0x2000u);
  EXPECT_EQ(slot.confirm_mask, 0x2000u);
  EXPECT_EQ(slot.names.character_name, text("Coryl"));
  EXPECT_TRUE(slot.names.user_name.empty());
}

TEST(MessageSlot, ItsFrameCountsTheCloseTimerDownAndThenStopsDrawing) {
  MessageSlot slot = MessageSlot::make(testing::blank_font(), ClutTexture{"xwindow", 1, 2, 256});
  EXPECT_TRUE(message_frame(slot).items.empty());  // no box
  slot.box.emplace();
  slot.box->tell(0, text("Hello"), {}, kNames);
  // Sets the closing state by hand instead of answering. From 2, two frames draw and bring the
  // timer to 0, and the third draws nothing.
  slot.closing = 1, slot.close_timer = 2;
  EXPECT_FALSE(message_frame(slot).items.empty());
  EXPECT_FALSE(message_frame(slot).items.empty());
  EXPECT_EQ(slot.close_timer, 0);
  EXPECT_TRUE(message_frame(slot).items.empty());
}

// A slot whose window answers at once: the names are known and the confirm button is 0x20.
MessageSlot answering_slot() {
  MessageSlot slot = MessageSlot::make(testing::blank_font(), std::nullopt);
  slot.confirm_mask = 0x20;
  return slot;
}

// Steps the slot until its window takes input, confirms, and returns the first answer
// (the window answers a few steps after the press).
std::uint32_t confirm_once(MessageSlot& slot) {
  // The box ignores the pad for its first nine steps, so twelve idle ones get past that. 99 marks
  // an answer before any press and 98 one in the same step as the press, and both fail a caller
  // that expects 1.
  for (int i = 0; i < 12; ++i)
    if (slot.answer(0, 0) != 0) return 99;
  if (slot.answer(0x20, 0) != 0) return 98;
  for (int i = 0; i < 4; ++i)
    if (const std::uint32_t a = slot.answer(0, 0); a != 0) return a;
  return 0;
}

TEST(MessageSlot, OpensAnswersAndClosesAsEachKindSays) {
  const auto one = text("one"), two = text("two"), three = text("three"), four = text("four"), none = text("");
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::vector<TextBytes> lines;
    std::int32_t timer;
    std::array<bool, 4> shown;  // which of the window's four lines hold text
  } kCases[] = {
      {"kind 0 with one row", 0, {one}, 15, {false, true, true, true}},
      {"kind 1 with four lines", 1, {one, two, three, four}, 8, {true, true, true, false}},
      {"kind 1 with an empty second line", 1, {one, none, three}, 8, {true, false, true, false}},
      {"kind 2", 2, {one}, 8, {true, false, false, false}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MessageSlot slot = answering_slot();
    EXPECT_EQ(slot.answer(0, 0), 1u);  // nothing open: a wait ends at once
    slot.open(c.kind, MessageBox::kShowAll, std::nullopt, c.lines);
    ASSERT_TRUE(slot.box);
    EXPECT_EQ(slot.kind, c.kind);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(slot.box->lines[i].has_value(), c.shown[i]) << i;
    if (c.kind == 0) {
      // The missing rows are empty texts, not absent ones.
      EXPECT_EQ(slot.box->lines[2], std::optional(std::vector<std::uint8_t>{}));
    }
    if (c.kind == 2) {
      // Read before any step or frame can change it: opening kind 2 leaves the window state at 0.
      EXPECT_EQ(slot.box->window_state, 0);
    }
    EXPECT_EQ(confirm_once(slot), 1u);
    EXPECT_EQ(slot.closing, 1);
    EXPECT_EQ(slot.close_timer, c.timer);
    // 3 differs from every timer in the table, so an answer that set the timer again would show as
    // 15 or 8.
    slot.close_timer = 3;
    EXPECT_EQ(slot.answer(0, 0), slot.answer(0, 0));  // the same answer, the timer left alone
    EXPECT_EQ(slot.close_timer, 3);
    // The cap of 40 lies above the longest timer, 15, and ends the loop if the timer stops
    // falling.
    int draws = 0;
    slot.close_timer = c.timer;
    while (slot.close_timer > 0 && draws < 40) message_frame(slot), ++draws;
    EXPECT_EQ(draws, c.timer);
    EXPECT_TRUE(message_frame(slot).items.empty());
    EXPECT_TRUE(slot.box);  // hidden, still held until closed
    slot.close();
    EXPECT_FALSE(slot.box);
    EXPECT_EQ(slot.answer(0, 0), 1u);
  }
}

TEST(MessageSlot, OpeningOverAClosingMessageReplacesIt) {
  MessageSlot slot = answering_slot();
  const auto first = text("first"), second = text("second");
  slot.open(1, 0, std::nullopt, std::vector<TextBytes>{first});
  ASSERT_EQ(confirm_once(slot), 1u);
  ASSERT_EQ(slot.closing, 1);
  // No close is needed in between: open replaces the box and clears closing, so the next answer is
  // the new box's 0 and not the old box's repeated 1.
  slot.open(1, 0, std::nullopt, std::vector<TextBytes>{second});
  EXPECT_EQ(slot.closing, 0);
  EXPECT_EQ(slot.close_timer, 8);  // kept: only an answer sets it
  EXPECT_EQ(slot.box->lines[0], text("second"));
  EXPECT_EQ(slot.answer(0, 0), 0u);
  slot.close();
  slot.close();  // on an empty slot it changes nothing
  EXPECT_FALSE(slot.box);
  EXPECT_EQ(slot.closing, 0);
}

// Keeps the kind, the count and the character name of the last open_message call and ignores its
// flags and texts.
struct FakeDesktop : DesktopMessages {
  SaveContext context = SaveContext::make_default();
  std::vector<std::uint8_t> opened_with;  // the character name handed over
  std::uint8_t kind = 0;
  std::int32_t count = 0;
  const SaveContext& save_context() const override { return context; }
  void open_message(std::uint8_t k, std::uint32_t, OptText, std::span<const TextBytes>, std::int32_t n,
                    const PlayerNames& names) override {
    kind = k, count = n, opened_with = names.character_name;
  }
};

TEST(MessageSlot, TheDesktopOpenerGetsTheSavesNames) {
  FakeDesktop desktop;
  const auto line = text("Hi #0");
  TextBytes lines[] = {line};
  // The caller passes no names; the opener takes them from save_context.
  open_desktop_message(desktop, 3, 0, std::nullopt, lines, 1);
  EXPECT_EQ(desktop.kind, 3);
  EXPECT_EQ(desktop.count, 1);
  EXPECT_EQ(desktop.opened_with, text("Coryl"));
}

struct FakeArea : AreaMessages {
  MessageBox box;
  std::vector<MenuCode> list;
  SaveData data = SaveData::zeroed();
  MessageBox& message_box() override { return box; }
  std::vector<MenuCode>& codes() override { return list; }
  const SaveData& save() const override { return data; }
};

TEST(MessageSlot, TheEventWaitStepsTheHostsBoxWithTheRequestsWords) {
  FakeArea area;
  area.data.set_u16(SaveData::kConfirmMask, 0x40);
  area.box.tell(0 | MessageBox::kShowAll, text("Hello"), {}, kNames);
  // The confirm bit counts in the second word only: press holds it in the first and third and must
  // leave no code.
  const std::uint32_t idle[] = {0, 0, 0, 0}, press[] = {0x40, 0, 0x40, 0}, confirm[] = {0, 0x40, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(message_step_for_event(area, idle), 0u);
  EXPECT_EQ(message_step_for_event(area, press), 0u);  // the first and third words are not the pad
  EXPECT_TRUE(area.list.empty());
  EXPECT_EQ(message_step_for_event(area, confirm), 0u);
  EXPECT_EQ(message_step_for_event(area, idle), 0u);
  // An empty request still steps the box. This is the second step after the confirm, the one on
  // which the answer is due.
  EXPECT_EQ(message_step_for_event(area, std::span<const std::uint32_t>{}), 1u);  // short: zeros
  EXPECT_EQ(area.list, (std::vector<MenuCode>{{.code = kCodeConfirm}, {.code = kCodeSound, .a = kSoundAnswer}}));
}

}  // namespace
}  // namespace tovel::desktop
