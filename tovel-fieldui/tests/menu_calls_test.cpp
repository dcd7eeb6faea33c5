// The shared menu calls: the field's pause and resume events, the partner record and its
// saved copy, and a posted chat line's balloon and event.
#include <gtest/gtest.h>

#include "fieldui_fixture.h"
#include "tovel/fieldui/ctrl.h"
#include "tovel/fieldui/frame.h"

namespace tovel::fieldui {
namespace {

struct CallRig {
  std::unique_ptr<FieldUiState> state = testing::small_state();
  std::vector<FieldUiEvent> events;
  FieldUiFrame frame;
  CallRig() {
    state->ctrl.lists.resize(93);
    frame.events = &events;
  }
};

CharaView chara(std::int32_t reference) {
  CharaView v;
  v.reference = reference;
  return v;
}

TEST(MenuCalls, PauseAndResumeTellTheField) {
  CallRig rig;
  pause_field(*rig.state, rig.frame);
  ASSERT_EQ(rig.events.size(), 3u);
  EXPECT_EQ(rig.events[0].kind, 5u);
  EXPECT_EQ(rig.events[1], (FieldUiEvent{.kind = 8, .a = 1}));
  EXPECT_EQ(rig.events[2].kind, 23u);
  EXPECT_EQ(rig.state->ctrl.hold, 1);
  rig.events.clear();
  EXPECT_TRUE(resume_field(*rig.state, rig.frame));
  EXPECT_EQ(testing::kinds_but_dim(rig.events).front(), 6u);
  rig.state->ctrl.hold = 0;
  rig.events.clear();
  EXPECT_FALSE(resume_field(*rig.state, rig.frame));
  for (const auto& e : rig.events) EXPECT_NE(e.kind, 6u);
}

TEST(MenuCalls, PartnerChangesKeepTheSavedCopy) {
  CallRig rig;
  set_partner_record(rig.frame, chara(0x2000005));
  EXPECT_EQ(rig.frame.subject->reference, 0x2000005);
  EXPECT_FALSE(rig.frame.previous_subject);
  set_partner_record(rig.frame, chara(0x3000001));
  EXPECT_EQ(rig.frame.subject->reference, 0x3000001);
  EXPECT_EQ(rig.frame.previous_subject->reference, 0x2000005);
  // The same character again: kind 13 again, the saved copy stays.
  set_partner_record(rig.frame, chara(0x3000001));
  EXPECT_EQ(rig.frame.previous_subject->reference, 0x2000005);
  set_partner_record(rig.frame, std::nullopt);
  EXPECT_FALSE(rig.frame.subject);
  EXPECT_EQ(rig.frame.previous_subject->reference, 0x3000001);
  std::vector<FieldUiEvent> want{{.kind = 13, .a = 0x2000005},
                                 {.kind = 13, .a = 0x3000001},
                                 {.kind = 13, .a = 0x3000001},
                                 {.kind = 12}};
  EXPECT_EQ(rig.events, want);
}

TEST(MenuCalls, ChatLinesPostWithAndWithoutASpeaker) {
  const std::vector<std::uint8_t> text{'h', 'i'};
  CallRig rig;
  post_chat_line(*rig.state, rig.frame, text);
  EXPECT_EQ(rig.state->chat_speakers(), std::vector<std::int32_t>{});
  ASSERT_EQ(rig.events.size(), 1u);
  EXPECT_EQ(rig.events[0].kind, 19u);
  EXPECT_EQ(rig.events[0].text, text);
  rig.frame.world.party[0] = chara(0x1000000);
  post_chat_line(*rig.state, rig.frame, text);
  EXPECT_EQ(rig.state->chat_speakers(), std::vector<std::int32_t>{0x1000000});
  EXPECT_EQ(rig.events.size(), 2u);
}

}  // namespace
}  // namespace tovel::fieldui
