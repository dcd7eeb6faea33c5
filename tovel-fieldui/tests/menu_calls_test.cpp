// The shared menu calls: the field's pause and resume events, the partner record and its
// saved copy, and a posted chat line's balloon and event.
#include <gtest/gtest.h>

#include "fieldui_fixture.h"
#include "tovel/fieldui/ctrl.h"
#include "tovel/fieldui/frame.h"

namespace tovel::fieldui {
namespace {

// The frame writes its events through a pointer to this rig's own vector, so the rig has to stay
// where it was built.
struct CallRig {
  std::unique_ptr<FieldUiState> state = testing::small_state();
  std::vector<FieldUiEvent> events;
  FieldUiFrame frame;
  CallRig() {
    // Makes ids 0 to 92 valid indices, enough for every menu the tests open or chain to.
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
  // Compared as a whole event, so the fields not named here must have their default values too.
  EXPECT_EQ(rig.events[1], (FieldUiEvent{.kind = 8, .a = 1}));
  EXPECT_EQ(rig.events[2].kind, 23u);
  EXPECT_EQ(rig.state->ctrl.hold, 1);
  rig.events.clear();
  // The return value tells whether there was a hold to resume from.
  EXPECT_TRUE(resume_field(*rig.state, rig.frame));
  EXPECT_EQ(testing::kinds_but_dim(rig.events).front(), 6u);
  // Cleared by hand so that the second resume finds nothing held; it then returns false and sends
  // no kind 6.
  rig.state->ctrl.hold = 0;
  rig.events.clear();
  EXPECT_FALSE(resume_field(*rig.state, rig.frame));
  for (const auto& e : rig.events) EXPECT_NE(e.kind, 6u);
}

TEST(MenuCalls, PartnerChangesKeepTheSavedCopy) {
  CallRig rig;
  set_partner_record(rig.frame, chara(0x2000005));
  EXPECT_EQ(rig.frame.subject->reference, 0x2000005);
  // The first partner replaces nobody, so there is no saved copy yet.
  EXPECT_FALSE(rig.frame.previous_subject);
  set_partner_record(rig.frame, chara(0x3000001));
  EXPECT_EQ(rig.frame.subject->reference, 0x3000001);
  EXPECT_EQ(rig.frame.previous_subject->reference, 0x2000005);
  // The same character again: kind 13 again, the saved copy stays.
  set_partner_record(rig.frame, chara(0x3000001));
  EXPECT_EQ(rig.frame.previous_subject->reference, 0x2000005);
  set_partner_record(rig.frame, std::nullopt);
  EXPECT_FALSE(rig.frame.subject);
  // Clearing the partner also moves the last one into the saved copy, so it can still be read
  // after the subject is gone.
  EXPECT_EQ(rig.frame.previous_subject->reference, 0x3000001);
  // Each record set sends kind 13 with its reference, the repeated one included; clearing sends
  // kind 12 without a reference.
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
  // With no one in party slot 0 the line gets no balloon, yet the event still goes out.
  EXPECT_EQ(rig.state->chat_speakers(), std::vector<std::int32_t>{});
  ASSERT_EQ(rig.events.size(), 1u);
  EXPECT_EQ(rig.events[0].kind, 19u);
  EXPECT_EQ(rig.events[0].text, text);
  rig.frame.world.party[0] = chara(0x1000000);
  post_chat_line(*rig.state, rig.frame, text);
  EXPECT_EQ(rig.state->chat_speakers(), std::vector<std::int32_t>{0x1000000});
  // The events were not cleared between the two posts, so the second line adds one.
  EXPECT_EQ(rig.events.size(), 2u);
}

}  // namespace
}  // namespace tovel::fieldui

namespace tovel::fieldui {
namespace {

TEST(MenuCalls, MenusChainAndOpen) {
  CallRig rig;
  MenuController& c = rig.state->ctrl;
  c.current = c.requested = 3;
  c.window_state = 2;
  goto_menu(*rig.state, 12);
  EXPECT_EQ(c.requested, 12);
  // The menu that was current becomes the parent, which is what a later way back relies on.
  EXPECT_EQ(c.lists[12].parent, 3);
  EXPECT_EQ(c.window_state, 3);
  struct Case {
    const char* name;
    std::int16_t cursor;
    MenuId want;
  } kCases[] = {{"the child under the cursor", 1, 22}, {"a negative cursor reads row 0", -4, 21},
                {"past the children: none", 2, kNoMenu}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    // The call before has changed the request and the window state, so both are set back for each
    // case.
    c.current = c.requested = 3;
    c.window_state = 2;
    c.lists[3].items = {21, 22};
    c.lists[3].cursor_row = k.cursor;
    open_child_menu(*rig.state, rig.frame);
    EXPECT_EQ(c.requested, k.want);
    EXPECT_EQ(c.window_state, 3);
    if (k.want != kNoMenu) {
      EXPECT_EQ(c.lists[k.want].parent, 3);
    }
  }
  struct Open {
    MenuId id;
    bool quiet;
    std::vector<std::uint64_t> kinds;
    std::int16_t window;
  } kOpens[] = {{30, false, {5, 8, 23, 2}, 1}, {75, false, {5, 8, 23}, 1}, {30, true, {5, 8, 23}, 0}};
  // Kind 2 comes last and only for menu 30 opened the plain way; menu 75 and the quiet opening go
  // without it. The quiet opening also leaves the window state at 0.
  for (const auto& o : kOpens) {
    SCOPED_TRACE(::testing::Message() << "open " << o.id << (o.quiet ? " quietly" : ""));
    CallRig fresh;
    MenuController& f = fresh.state->ctrl;
    // A request is left waiting so that the check for 0xFFFF shows that opening takes it back,
    // even when another menu is opened.
    f.open_request = 30;
    (o.quiet ? open_menu_quiet : open_menu_now)(*fresh.state, o.id, fresh.frame);
    EXPECT_EQ(f.current, o.id);
    EXPECT_EQ(f.requested, o.id);
    EXPECT_EQ(f.open_request, 0xFFFF);
    // A menu opened directly has no parent, unlike one reached through goto_menu.
    EXPECT_EQ(f.lists[o.id].parent, -1);
    EXPECT_EQ(f.window_state, o.window);
    EXPECT_EQ(f.allow_state, 3);
    std::vector<std::uint64_t> kinds;
    for (const auto& e : fresh.events) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, o.kinds);
  }
}

}  // namespace
}  // namespace tovel::fieldui
