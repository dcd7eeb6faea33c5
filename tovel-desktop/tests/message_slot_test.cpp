#include "tovel/desktop/message_slot.h"

#include <gtest/gtest.h>

#include "kanji_fixture.h"

namespace tovel::desktop {
namespace {

using testing::kNames;
using testing::text;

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
  slot.closing = 1, slot.close_timer = 2;
  EXPECT_FALSE(message_frame(slot).items.empty());
  EXPECT_FALSE(message_frame(slot).items.empty());
  EXPECT_EQ(slot.close_timer, 0);
  EXPECT_TRUE(message_frame(slot).items.empty());
}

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
  const std::uint32_t idle[] = {0, 0, 0, 0}, press[] = {0x40, 0, 0x40, 0}, confirm[] = {0, 0x40, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(message_step_for_event(area, idle), 0u);
  EXPECT_EQ(message_step_for_event(area, press), 0u);  // the first and third words are not the pad
  EXPECT_TRUE(area.list.empty());
  EXPECT_EQ(message_step_for_event(area, confirm), 0u);
  EXPECT_EQ(message_step_for_event(area, idle), 0u);
  EXPECT_EQ(message_step_for_event(area, std::span<const std::uint32_t>{}), 1u);  // short: zeros
  EXPECT_EQ(area.list, (std::vector<MenuCode>{{.code = kCodeConfirm}, {.code = kCodeSound, .a = kSoundAnswer}}));
}

}  // namespace
}  // namespace tovel::desktop
