// The lessons. Each opens its help messages and waits for its button or a few frames;
// then only the lesson's row is taken, every other row plays the refusal.
#include "tovel/fieldui/menus/tutorial.h"

#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/chat.h"
#include "tovel/fieldui/menus/area_words.h"
#include "tovel/fieldui/menus/help.h"
#include "tovel/fieldui/menus/skill.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"

namespace tovel::fieldui {

namespace {

namespace fm = field_menu;

constexpr MenuId kSkillLessonId = 81, kMemberLessonId = 82, kPartyLessonId = 77, kChatLessonId = 83;
// A count, not an index: with the counter at 0, count_frames first answers true on the eleventh
// call, and the step it guards moves on then.
constexpr std::int16_t kWaitFrames = 11;
constexpr std::uint64_t kFocusCharacter = 14, kChatOrder = 47, kChatMember = 48, kChatLook = 49, kChatTurn = 50,
                        kInvite = 51;

// Without a save block this yields 0. As a button mask, 0 matches no press, so a step waiting on
// it stays where it is.
std::uint16_t save_u16(const FieldUiFrame& frame, std::size_t at) {
  const SaveData* save = fm::frame_save(frame);
  return save ? save->u16_at(at) : 0;
}

// One shared bit is enough: a mask naming two buttons is met by either of them.
bool pressed(const FieldUiFrame& frame, std::uint32_t mask) { return (fm::pressed_now(frame) & mask) != 0; }
bool tutorial_confirmed(const FieldUiFrame& frame) { return pressed(frame, frame_confirm_mask(frame)); }

// The lesson's row: kind 9, sound 18, the box closed and the child opened; any other
// row only the refusal.
std::optional<MenuStep> take_row(FieldUiState& state, FieldUiFrame& frame, std::int16_t expected) {
  // The callers move the cursor before coming here, so the row tested below is the one reached in
  // this very frame.
  if (!tutorial_confirmed(frame)) return std::nullopt;
  if (menu_list(state.ctrl.lists, state.ctrl.current).cursor_row != expected) {
    push_se(frame, 20);
    return std::nullopt;
  }
  frame.push({event_kind::kConfirm});
  push_se(frame, 18);
  state.ctrl.box.close();
  return open_child_menu(state, frame);
}

// Counts before it compares and never resets. The step before must zero sub_counter, or a value
// left by an earlier wait ends this one at once: a leftover 11 against 11 frames is true on the
// first call.
bool count_frames(MenuController& c, std::int16_t frames) { return ++c.sub_counter >= frames; }

// Closes the lesson to the field with step kind 5 (b2 5) for the gate's continuation.
MenuStep close_lesson(FieldUiState& state, FieldUiFrame& frame) {
  // The step goes back to the caller with complete set to what resume_field answered, so the
  // continuation can tell whether the field had something to resume.
  MenuController& c = state.ctrl;
  c.requested = kNoMenu;
  c.window_state = 3;
  c.cover_state = 3;
  MenuStep s = MenuStep::make(5);
  s.payload[2] = 5;
  s.complete = resume_field(state, frame) ? 1 : 0;
  return s;
}


// Unpacks the finished step for tutorial_chat_resume: complete becomes its flag and b1 its
// countdown. Both were put into the step when the chat row was confirmed.
std::optional<MenuStep> follow_chat(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  return tutorial_chat_resume(state, step.complete != 0, step.b1(), frame);
}

// The first two lessons wait for the lesson button.
std::optional<MenuStep> button_lesson(FieldUiState& state, FieldUiFrame& frame, std::uint16_t help_group,
                                      std::int32_t first_help, std::uint32_t disabled, std::int16_t expected,
                                      bool second_help) {
  // Three stages kept in c.step: 0 sets up and opens the first help, 1 waits for the lesson
  // button, and everything after is the row choice, repeated each frame until take_row gives a
  // step.
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 0:
      c.layers.texts[fm::kRowLayer] = current_menu_texts(state);
      frame.push({event_kind::kMenuOpen, 1});
      set_partner_record(frame, std::nullopt);
      c.window_state = 0;
      // With a single help text the mask applies from the start. With two it waits for the button
      // press in step 1, where the second text, first_help + 1, opens too.
      if (!second_help) c.top_disabled = disabled;
      open_help_text(state, frame, help_group, first_help);
      c.step = 1;
      return std::nullopt;
    case 1:
      if (!pressed(frame, save_u16(frame, kLessonButton))) return std::nullopt;
      push_se(frame, 16);
      c.cover_state = 1;
      c.window_state = 1;
      push_hold_events(state, frame);
      if (second_help) {
        c.top_disabled = disabled;
        frame.push({event_kind::kConfirm});
        open_help_text_keep(state, frame, help_group, first_help + 1);
      }
      c.step = 2;
      return std::nullopt;
    // The cursor must move first, since take_row judges and opens whatever row it stands on now.
    default: cursor_step_grid(state, 0, 0, false, frame); return take_row(state, frame, expected);
  }
}

// The party views present, in slot order.
std::vector<CharaView> present_party(const FieldUiFrame& frame) {
  // Gaps close up: with slots 0 and 2 filled the result has indices 0 and 1, so an index here is a
  // list row and not a party slot.
  std::vector<CharaView> views;
  for (const auto& v : frame.world.party)
    if (v) views.push_back(*v);
  return views;
}

}  // namespace

std::optional<MenuStep> tutorial_menu_update(FieldUiState& state, FieldUiFrame& frame) {
  // The mask and the expected row belong together: 191 is binary 10111111, whose one clear bit
  // among the low eight is bit 6, the row take_row accepts. Change one and the other must follow.
  // The help texts are 12 and then 13.
  return button_lesson(state, frame, 2, 12, 191, 6, true);
}

std::optional<MenuStep> tutorial_menu2_update(FieldUiState& state, FieldUiFrame& frame) {
  // 254 is binary 11111110, leaving bit 0 clear for row 0. Only help 34 opens, so the mask is set
  // before the button is pressed.
  return button_lesson(state, frame, 3, 34, 254, 0, false);
}

std::optional<MenuStep> tutorial_list_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 0:
      c.layers.texts[fm::kRowLayer] = current_menu_texts(state);
      // Bits 1 and 2 are set and bit 0 is clear, in line with the expected row 0 below.
      c.top_disabled = 6;
      open_help_text(state, frame, 2, 14);
      c.sub_counter = 0;
      c.step = 1;
      return std::nullopt;
    case 1:
      if (count_frames(c, kWaitFrames)) c.step = 2;
      return std::nullopt;
    default: cursor_step_grid(state, 0, 0, false, frame); return take_row(state, frame, 0);
  }
}

// Unlike the lessons that end in take_row, this one opens no child: the right choice switches
// straight to the member lesson, and no path here returns a step.
std::optional<MenuStep> tutorial_skill_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  switch (c.step) {
    case 0:
      frame.push({event_kind::kMenuOpen, 1});
      set_partner_record(frame, std::nullopt);
      c.menu_words.sub_mode = 1;
      list.extra_a = 5;
      list.cursor_row = list.cursor_column = 0;
      c.cover_state = 1;
      open_help_text(state, frame, 3, 35);
      c.sub_counter = 0;
      c.step = 1;
      return std::nullopt;
    case 1:
      if (count_frames(c, kWaitFrames)) c.step = 2;
      return std::nullopt;
    default: {
      // Kept from before the cursor moves, so the text level is reset only in a frame where the
      // column really changed.
      const std::int16_t column = list.cursor_column;
      cursor_step_list(state, list.extra_a, 0, 0, frame);
      if (list.cursor_column != column) c.levels.text = -24;
      // Runs after the cursor step so that the list is built for the column now chosen, not the
      // one just left.
      skill_page_list(state, frame);
      if (!tutorial_confirmed(frame)) return std::nullopt;
      // Only the third column's first row passes; a confirm anywhere else plays the refusal and
      // the lesson goes on.
      if (list.cursor_column != 2 || list.cursor_row != 0) {
        push_se(frame, 20);
        return std::nullopt;
      }
      frame.push({event_kind::kConfirm});
      push_se(frame, 18);
      c.box.close();
      goto_menu(state, kMemberLessonId);
      return std::nullopt;
    }
  }
}

std::optional<MenuStep> tutorial_member_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  // The party and its name rows are rebuilt on every call, whatever the step, so the rows shown
  // and the lookup below follow the same compacted list.
  const std::vector<CharaView> party = present_party(frame);
  Bytes names;
  for (const CharaView& v : party) append_menu_text(names, v.name, 16);
  c.layers.texts[fm::kRowLayer] = std::move(names);
  list.rows_shown = std::int16_t(party.size());
  // Reads the cursor when called, not when defined, so in step 2 it answers for the row after the
  // move. An empty party or a row out of range gives no record.
  const auto under_cursor = [&]() -> std::optional<CharaView> {
    if (list.cursor_row < 0 || std::size_t(list.cursor_row) >= party.size()) return std::nullopt;
    return party[std::size_t(list.cursor_row)];
  };
  switch (c.step) {
    case 0:
      c.cover_state = 3;
      list.display = 6;
      list.cursor_row = 0;
      frame.push({event_kind::kMenuOpen, 1});
      set_partner_record(frame, under_cursor());
      open_help_text(state, frame, 3, 36);
      c.sub_lists = {};
      c.sub_counter = 0;
      c.step = 1;
      return std::nullopt;
    case 1:
      if (count_frames(c, kWaitFrames)) c.step = 2;
      return std::nullopt;
    case 2:
      cursor_step_grid(state, 0, 0, false, frame);
      frame.push({event_kind::kMenuOpen, 1});
      set_partner_record(frame, under_cursor());
      // No row is refused here: any member may be confirmed. The closing work waits for step 3, on
      // the next call.
      if (tutorial_confirmed(frame)) {
        frame.push({event_kind::kConfirm});
        c.box.close();
        c.step = 3;
      }
      return std::nullopt;
    default:
      // Without a subject the event still goes out, with reference 0.
      frame.push({.kind = kFocusCharacter, .a = frame.subject ? frame.subject->reference : 0, .b = 150});
      return close_lesson(state, frame);
  }
}

// Steps run 0, 1, 2, 20, and then 21. The last is not set here: confirming in step 20 returns a
// step of kind 6, and tutorial_chat_resume moves the lesson on to 21.
std::optional<MenuStep> tutorial_chat_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  switch (c.step) {
    case 0:
      open_help_text(state, frame, 3, 45);
      c.step = 1;
      return std::nullopt;
    case 1:
      if (!pressed(frame, save_u16(frame, kChatLessonButton))) return std::nullopt;
      frame.push({event_kind::kConfirm});
      push_se(frame, 16);
      push_hold_events(state, frame);
      frame.push({event_kind::kMenuOpen, 1});
      set_partner_record(frame, std::nullopt);
      c.cover_state = 1;
      c.window_state = 1;
      list.display = 9, list.width = 12;
      list.cursor_row = list.cursor_column = 0;
      list.extra_a = 3;
      list.rows_shown = 7, list.item_count = 7;
      c.menu_words.sub_mode = 2;
      // 4093 is binary 111111111101: only bit 1 of the twelve is clear, the row accepted in step
      // 20.
      c.top_disabled = 4093;
      open_help_text_keep(state, frame, 3, 46);
      c.sub_counter = 0;
      c.step = 2;
      return std::nullopt;
    case 2:
      if (count_frames(c, kWaitFrames)) c.step = 20;
      return std::nullopt;
    case 20: {
      const std::int16_t column = list.cursor_column;
      cursor_step_list(state, 3, 0, 0, frame);
      if (list.cursor_column != column) c.levels.text = -24;
      // The right row lies in the first column, so the other columns get 4095, all twelve bits
      // set, and their own item counts: four in the second, and in the last two, or one while any
      // party slot is empty.
      if (list.cursor_column == 0) {
        c.top_disabled = 4093;
        list.item_count = 7;
      } else {
        c.top_disabled = 4095;
        const bool missing = !frame.world.party[0] || !frame.world.party[1] || !frame.world.party[2];
        list.item_count = list.cursor_column == 1 ? 4 : missing ? 1 : 2;
      }
      // A shorter column can leave the cursor below its end: coming from row 6 of the seven to the
      // column of four, it lands on row 3.
      list.cursor_row = std::min<std::int16_t>(list.cursor_row, std::int16_t(list.item_count - 1));
      if (!tutorial_confirmed(frame)) return std::nullopt;
      if (list.cursor_column != 0 || list.cursor_row != 1) {
        push_se(frame, 20);
        return std::nullopt;
      }
      frame.push({event_kind::kConfirm});
      push_se(frame, 18);
      if (const auto& second = frame.world.party[1]) frame.push({.kind = kChatMember, .a = second->reference});
      const TextList& orders = state.personal.order_names;
      // The line posted is entry 1 of the order names, the same number as the accepted row; a
      // shorter table posts an empty line.
      post_chat_line(state, frame, orders.size() > 1 ? std::span<const std::uint8_t>(orders[1]) : std::span<const std::uint8_t>{});
      set_partner_record(frame, std::nullopt);
      c.box.close();
      c.window_state = 3;
      c.allow_state = 3;
      c.cover_state = 3;
      const bool paused = resume_field(state, frame);
      // A paused field gets one more pass of the countdown than a running one, 4 against 3.
      MenuStep s = MenuStep::make(6, 0, paused ? 4 : 3);
      s.complete = paused ? 1 : 0;
      return s;
    }
    case 21:
      if (!count_frames(c, kWaitFrames)) return std::nullopt;
      if (const auto& second = frame.world.party[1]) {
        frame.push({.kind = kChatLook, .a = second->reference, .b = 1});
        frame.push({.kind = kChatTurn, .a = second->reference, .b = 0});
      }
      return close_lesson(state, frame);
    default: return std::nullopt;
  }
}

// Called once per pass. From a count of 3 it runs display_pass and hands back 2, then 1, then 0;
// the call that receives 0 sends the order event and starts step 21.
std::optional<MenuStep> tutorial_chat_resume(FieldUiState& state, bool flag, std::uint8_t count,
                                             FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  // Releases the hold before any pass is shown; hold and the event must agree, so both are set to
  // 0 together.
  if (flag) {
    c.hold = 0;
    frame.push({event_kind::kHold, 0});
  }
  if (count > 0) {
    display_pass(state, frame);
    return MenuStep::make(6, 0, std::uint8_t(count - 1));
  }
  const auto& first = frame.world.party[0];
  const auto& second = frame.world.party[1];
  if (first && second)
    frame.push({.kind = kChatOrder, .a = second->reference, .b = 5, .c = first->reference, .d = 155});
  // Step 2 left the counter at its limit; without this reset the wait in step 21 would be over on
  // its first call.
  c.sub_counter = 0;
  c.step = 21;
  return std::nullopt;
}

// The steps run 0 to 5, then 10 to 16. Several of them wait for something set elsewhere: a
// window_state of 0, or the invited member turning up in the world's party rows.
std::optional<MenuStep> tutorial_party_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  FieldMenuWords& w = c.menu_words;
  switch (c.step) {
    case 0:
      list.first_row = 0, list.item_count = 1, list.cursor_row = 0;
      list.display = 7, list.width = 9, list.rows_shown = 1;
      c.window_state = 1;
      c.sub_counter = 0;
      w.sub_mode = 1;
      w.invited = 2;
      open_help_text(state, frame, 2, 15);
      c.step = 1;
      return std::nullopt;
    case 1:
      if (step_own_box(state, frame) == 0) return std::nullopt;
      // The counter picks the text: answers to the box open 16, 17 and 18 in turn. The third also
      // moves on to step 2, so text 18 stays up during the choice until the confirm closes it.
      open_help_text_keep(state, frame, 2, 16 + c.sub_counter);
      if (++c.sub_counter == 3) c.step = 2;
      return std::nullopt;
    case 2:
      cursor_step_list(state, 1, 0, 0, frame);
      if (!tutorial_confirmed(frame)) return std::nullopt;
      frame.push({event_kind::kConfirm});
      c.box.close();
      push_se(frame, 18);
      c.window_state = 3;
      c.allow_state = 3;
      // Saved now because step 4 puts the cursor back to row 0 for the yes and no rows.
      w.saved_cursor = list.cursor_row;
      c.step = 3;
      return std::nullopt;
    case 3:
      // The list's mode and layout may change only once the window has reached state 0; step 10
      // waits the same way before setting the width back to 9.
      if (c.window_state == 0) {
        w.sub_mode = 0;
        c.step = 4;
      }
      return std::nullopt;
    case 4: {
      c.window_state = 1;
      list.display = 11, list.width = 6, list.rows_shown = 2, list.cursor_row = 0;
      // Bit 1 is set, matching step 5, which refuses every row but 0.
      c.top_disabled = 2;
      c.layers.texts[fm::kRowLayer] = state.personal.yes_no;
      const TwoLines& info = state.personal.party_in_info[0];
      // The name goes between the two halves of the text: the first line, the invited member's
      // name, then the second line.
      Bytes question = info[0];
      const Bytes name = pc_name_text(frame, w.invited);
      question.insert(question.end(), name.begin(), name.end());
      question.insert(question.end(), info[1].begin(), info[1].end());
      c.box.say_hold({fm::opt_text(question), std::nullopt, std::nullopt, std::nullopt}, frame_names(frame));
      c.sub_lists = {};
      c.step = 5;
      return std::nullopt;
    }
    case 5:
      cursor_step_grid(state, 0, 0, false, frame);
      if (!tutorial_confirmed(frame)) return std::nullopt;
      if (list.cursor_row != 0) {
        push_se(frame, 20);
        return std::nullopt;
      }
      c.box.close();
      push_se(frame, 18);
      c.window_state = 3;
      c.step = 10;
      return std::nullopt;
    case 10: {
      if (c.window_state != 0) return std::nullopt;
      list.width = 9;
      const TwoLines& joining = state.personal.party_in_info[1];
      c.box.say_hold({fm::opt_text(joining[0]), fm::opt_text(joining[1]), std::nullopt, std::nullopt},
                     frame_names(frame));
      c.sub_counter = 0;
      // Sent once, on the way out of this step; step 11 then only watches for the result.
      frame.push({.kind = kInvite, .a = w.invited});
      c.step = 11;
      return std::nullopt;
    }
    case 11:
      for (std::size_t i = 0; i < 3; ++i) {
        if (frame.world.party_rows[i] != w.invited) continue;
        w.party_display[i] = w.invited;
        c.step = 12;
        break;
      }
      // Held at 30 while the member has not joined, because step 12 closes the box only on exactly
      // 30. The joining text thus stays up for at least thirty calls, and a long wait cannot run
      // past the closing value.
      if (c.sub_counter < 30) ++c.sub_counter;
      return std::nullopt;
    case 12:
      if (c.sub_counter == 30) c.box.close();
      // Help 19 opens at 41, eleven calls after the box closed at 30.
      if (c.sub_counter > 40) {
        open_help_text(state, frame, 2, 19);
        c.step = 13;
      }
      ++c.sub_counter;
      return std::nullopt;
    case 13: {
      if (step_own_box(state, frame) == 0) return std::nullopt;
      c.cover_state = 3;
      // With the field on hold the lesson ends here, resuming it and returning a step of kind 5;
      // otherwise the timed steps 14 to 16 follow and end with kind 0.
      if (c.hold == 1) {
        frame.push({event_kind::kResume});
        display_pass(state, frame);
        MenuStep s = MenuStep::make(5);
        s.payload[2] = 1, s.payload[3] = 0, s.payload[4] = 14, s.payload[5] = 0;
        return s;
      }
      c.sub_counter = 0;
      c.step = 14;
      return std::nullopt;
    }
    case 14:
      // Three waits share one counter, 8, 61 and 8 calls, so it is zeroed between them.
      // allow_state is 1 for the middle one and goes to 3 after it.
      if (count_frames(c, 8)) {
        c.sub_counter = 0;
        c.allow_state = 1;
        c.step = 15;
      }
      return std::nullopt;
    case 15:
      if (count_frames(c, 61)) {
        c.allow_state = 3;
        c.sub_counter = 0;
        c.step = 16;
      }
      return std::nullopt;
    case 16: {
      if (!count_frames(c, 8)) return std::nullopt;
      c.requested = kNoMenu;
      c.window_state = 3;
      c.cover_state = 3;
      MenuStep s = MenuStep::make(0);
      s.complete = resume_field(state, frame) ? 1 : 0;
      return s;
    }
    default: return std::nullopt;
  }
}

// Most lessons set only the update entry and leave the rest of their slot alone; the chat lesson
// replaces its whole slot to pair its update with chat_draw.
void install_tutorial_menus(MenuHandlers& handlers) {
  handlers.slot(75).update = &tutorial_menu_update;
  handlers.slot(76).update = &tutorial_list_update;
  // The party window (the status menus) draws this lesson.
  handlers.slot(kPartyLessonId).update = &tutorial_party_update;
  handlers.slot(80).update = &tutorial_menu2_update;
  handlers.slot(kSkillLessonId).update = &tutorial_skill_update;
  handlers.slot(kMemberLessonId).update = &tutorial_member_update;
  handlers.slot(kChatLessonId) = {&tutorial_chat_update, &chat_draw};
  // This ties the kind 6 step of the chat lesson to tutorial_chat_resume, the only place that sets
  // step 21.
  handlers.at(Continuation::ChatTutorial) = &follow_chat;
}

}  // namespace tovel::fieldui
