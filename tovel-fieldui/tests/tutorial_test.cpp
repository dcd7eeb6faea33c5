// The lessons a step at a time: a wrong row in every lesson, the chat lesson's columns,
// the member list's rows, the invitation's refused "no" and the chat lesson's
// continuation.
#include <gtest/gtest.h>

#include "menu_rig.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/tutorial.h"

namespace tovel::fieldui {
namespace tutorial_test {

using testing::MenuRig;
using testing::text_bytes;

// Builds a party view with kind_mask and shown both 1, so a test varies only the name and the
// reference.
CharaView member(std::int32_t reference, std::string_view name) {
  return CharaView{.name = text_bytes(name), .reference = reference, .kind_mask = 1, .shown = 1};
}

// The menu rig with the state these lessons read already filled in. Tests override single fields
// after construction and before the first step, so a new default here reaches every test in the
// file.
struct LessonRig : MenuRig {
  explicit LessonRig(MenuId id) : MenuRig(id) {
    // Row r holds menu r + 3, so a requested menu can't be mistaken for a row number.
    list().items = {3, 4, 5, 6, 7, 8, 9, 10};
    list().rows_shown = 8;
    list().item_count = 8;
    // Slot 0 stays as the base rig has it; the member list test counts it as a row too.
    input.party[1] = member(0x1000002, "Two");
    input.party[2] = member(0x1000003, "Three");
    save().set_u16(kLessonButton, 0x0010);
    save().set_u16(kChatLessonButton, 0x0080);
    // Two skills on the skill lesson's third page.
    save().set_u16(skill_slots_offset(0), 178);
    save().set_u16(skill_slots_offset(0) + 2, 179);
    // Slots are 16-bit words two bytes apart; 0xFFFF in the third keeps it from counting as a
    // skill.
    save().set_u16(skill_slots_offset(0) + 4, 0xFFFF);
  }
};

using Update = std::optional<MenuStep> (*)(FieldUiState&, FieldUiFrame&);

// Confirms on a choice the lesson does not take. Comparing the whole list of kinds, not just
// looking for the sound, catches a stray event beside the refusal.
TEST(Lessons, AWrongRowOnlyPlaysTheRefusal) {
  struct Case {
    const char* name;
    MenuId id;
    Update update;
    // The two skill cases miss by one coordinate each: row 1 in column 2 has the wrong row, row 0
    // in column 1 the wrong column.
    std::int16_t step, row, column;
  } kCases[] = {
      {"menu lesson", 75, &tutorial_menu_update, 2, 5, 0},
      {"list lesson", 76, &tutorial_list_update, 2, 1, 0},
      {"second menu lesson", 80, &tutorial_menu2_update, 2, 3, 0},
      {"skill lesson, right column wrong row", 81, &tutorial_skill_update, 2, 1, 2},
      {"skill lesson, wrong column", 81, &tutorial_skill_update, 2, 0, 1},
      {"chat lesson", 83, &tutorial_chat_update, 20, 2, 0},
      {"invitation's no", 77, &tutorial_party_update, 5, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LessonRig r(c.id);
    // The invitation is a choice of two rows, 0 for yes and 1 for no, so the rig's eight are cut
    // down.
    if (c.id == 77) r.list().rows_shown = 2;
    r.ctrl().step = c.step;
    r.list().cursor_row = c.row;
    r.list().cursor_column = c.column;
    r.list().extra_a = c.id == 81 ? 5 : 3;
    // Taken after the case's own values are written and before the step, so the checks compare
    // with the state the lesson was really in.
    struct Words {
      std::int16_t step;
      MenuId requested;
      std::int16_t window_state;
    } const before_words{r.ctrl().step, r.ctrl().requested, r.ctrl().window_state};
    EXPECT_FALSE(r.step(c.update, r.confirm()).has_value());
    EXPECT_EQ(r.kinds(), std::vector<std::uint64_t>{event_kind::kSound});
    EXPECT_EQ(r.sounds(), std::vector<std::int32_t>{20});
    EXPECT_EQ(r.ctrl().step, before_words.step);
    EXPECT_EQ(r.ctrl().requested, before_words.requested);
    EXPECT_EQ(r.ctrl().window_state, before_words.window_state);
  }
}

TEST(Lessons, TheLessonsRowOpensItsChild) {
  struct Case {
    MenuId id;
    Update update;
    std::int16_t row;
  } kCases[] = {{75, &tutorial_menu_update, 6}, {76, &tutorial_list_update, 0}, {80, &tutorial_menu2_update, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    LessonRig r(c.id);
    r.ctrl().step = 2;
    r.list().cursor_row = c.row;
    r.step(c.update, r.confirm());
    EXPECT_EQ(r.sounds(), std::vector<std::int32_t>{18});
    EXPECT_EQ(r.count_kind(event_kind::kConfirm), 1u);
    // With the rig's items, row 6 asks for menu 9 and row 0 for menu 3.
    EXPECT_EQ(r.ctrl().requested, MenuId(r.list().items[std::size_t(c.row)]));
  }
}

TEST(Lessons, TheFirstLessonWaitsForItsButton) {
  LessonRig r(75);
  r.step(&tutorial_menu_update);
  EXPECT_EQ(r.count_kind(event_kind::kVoice), 1u);  // help (2, 12)
  EXPECT_EQ(r.first_of(event_kind::kVoice)->b, 12);
  // Confirm is not this lesson's button, so the step stays at 1; the word stored in the save then
  // moves it to 2.
  r.step(&tutorial_menu_update, r.confirm());
  EXPECT_EQ(r.ctrl().step, 1);
  r.step(&tutorial_menu_update, r.save().u16_at(kLessonButton));
  EXPECT_EQ(r.ctrl().step, 2);
  // 191 is 255 less 64: of the low eight bits only bit 6 is clear, matching row 6, which opens the
  // child in menu 75.
  EXPECT_EQ(r.ctrl().top_disabled, 191u);
  EXPECT_EQ(r.ctrl().hold, 1);
  EXPECT_EQ(r.sounds(), std::vector<std::int32_t>{16});
  ASSERT_NE(r.first_of(event_kind::kVoice), nullptr);
  EXPECT_EQ(r.first_of(event_kind::kVoice)->b, 13);
}

TEST(Lessons, TheChatLessonsThirdColumnCountsThePartyMembers) {
  struct Case {
    const char* name;
    std::int16_t column;
    bool missing;
    std::int16_t items;
    std::uint32_t disabled;
  } kCases[] = {{"orders", 0, false, 7, 4093}, {"second column", 1, false, 4, 4095},
                {"third, full party", 2, false, 2, 4095}, {"third, member missing", 2, true, 1, 4095}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LessonRig r(83);
    if (c.missing) r.input.party[2].reset();
    r.ctrl().step = 20;
    // Starts one column to the left so that a single press enters the tested one. Column 0 is
    // entered from column 2, which covers the wrap.
    r.list().cursor_column = std::int16_t(c.column - 1 < 0 ? 2 : c.column - 1);
    // Row 5 exists only in the column of seven. With four, two or one items the cursor has to be
    // brought back inside the list.
    r.list().cursor_row = 5;
    r.step(&tutorial_chat_update, 0, 0x2008);  // right, into the column
    EXPECT_EQ(r.list().cursor_column, c.column);
    EXPECT_EQ(r.list().item_count, c.items);
    // 4093 is 4095 less 2, so of twelve bits only bit 1 is clear: the order row the next test
    // confirms. The other columns set all twelve.
    EXPECT_EQ(r.ctrl().top_disabled, c.disabled);
    EXPECT_LT(r.list().cursor_row, c.items);
    EXPECT_EQ(r.ctrl().levels.text, -24);
  }
}

TEST(Lessons, TheChatLessonsOrderRunsToTheReply) {
  LessonRig r(83);
  r.state->personal.order_names = {text_bytes("attack"), text_bytes("follow")};
  r.ctrl().step = 20;
  r.ctrl().hold = 1;
  // Row 1 picks the second order name, so the chat text must be "follow".
  r.list().cursor_row = 1;
  r.list().item_count = 7;
  const std::optional<MenuStep> s = r.step(&tutorial_chat_update, r.confirm());
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->kind(), 6);
  EXPECT_EQ(s->b1(), 4);
  EXPECT_EQ(s->complete, 1);
  ASSERT_NE(r.first_of(48), nullptr);
  EXPECT_EQ(r.first_of(48)->a, 0x1000002);
  ASSERT_NE(r.first_of(event_kind::kChatText), nullptr);
  EXPECT_EQ(*r.first_of(event_kind::kChatText)->text, text_bytes("follow"));
  // The continuation: the pause released once, four frames, then the reply.
  r.next();
  // The b1 of each returned step is handed back to the next call, so the continuation keeps its
  // place there between frames.
  std::optional<MenuStep> next = tutorial_chat_resume(*r.state, true, s->b1(), r.frame);
  EXPECT_EQ(r.ctrl().hold, 0);
  int frames = 0;
  while (next) {
    ++frames;
    r.next();
    next = tutorial_chat_resume(*r.state, next->complete != 0, next->b1(), r.frame);
  }
  // The count includes the call that returns nothing: after the resume above, three more ask for
  // another frame and the fourth ends the loop.
  EXPECT_EQ(frames, 4);
  ASSERT_NE(r.first_of(47), nullptr);
  EXPECT_EQ(r.first_of(47)->a, 0x1000002);
  EXPECT_EQ(r.first_of(47)->c, 0x1000000);
  EXPECT_EQ(r.ctrl().step, 21);
  std::optional<MenuStep> closed;
  // The bound of 20 makes a lesson that never closes fail the assertion below instead of hanging
  // the run.
  for (int i = 0; i < 20 && !closed; ++i) closed = r.step(&tutorial_chat_update);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(closed->kind(), 5);
  EXPECT_EQ(closed->payload[2], 5);
  EXPECT_EQ(r.count_kind(49), 1u);
  EXPECT_EQ(r.count_kind(50), 1u);
}

TEST(Lessons, TheMemberListHasARowForEachPartyView) {
  for (const bool third : {true, false}) {
    SCOPED_TRACE(third);
    LessonRig r(82);
    if (!third) r.input.party[2].reset();
    r.step(&tutorial_member_update);
    EXPECT_EQ(r.list().rows_shown, third ? 3 : 2);
    const Bytes& text = r.ctrl().layers.texts[5];
    EXPECT_EQ(text.size(), std::size_t(16 * r.list().rows_shown));
    // Each row takes 16 bytes, so slot 1's name starts at byte 16 and three rows fill 48.
    EXPECT_EQ(Bytes(text.begin() + 16, text.begin() + 19), text_bytes("Two"));
    const FieldUiEvent* partner = r.first_of(event_kind::kPartner);
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(partner->a, 0x1000000);
  }
}

TEST(Lessons, TheInvitationsYesRunsTheJoining) {
  LessonRig r(77);
  r.list().rows_shown = 2;
  r.ctrl().step = 5;
  r.ctrl().menu_words.invited = 2;
  r.list().cursor_row = 0;
  r.step(&tutorial_party_update, r.confirm());
  EXPECT_EQ(r.sounds(), std::vector<std::int32_t>{18});
  EXPECT_EQ(r.ctrl().step, 10);
  // The test sets the window state to 0 by hand; the next update then sends event 51 with the
  // invited number.
  r.ctrl().window_state = 0;
  r.step(&tutorial_party_update);
  ASSERT_NE(r.first_of(51), nullptr);
  EXPECT_EQ(r.first_of(51)->a, 2);
  // The joining is seen through the input: once 2 stands in the party rows, the lesson moves on to
  // step 12 and shows it in the same place.
  r.input.party_rows = {0, 2, -1};
  r.step(&tutorial_party_update);
  EXPECT_EQ(r.ctrl().step, 12);
  EXPECT_EQ(r.ctrl().menu_words.party_display[1], 2);
}

}  // namespace tutorial_test
}  // namespace tovel::fieldui
