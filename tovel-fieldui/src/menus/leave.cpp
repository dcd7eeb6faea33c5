// The leave menus. The question opens on "stay", so a confirm without a move goes back;
// the first answer fades to black over 20 frames and leaves once the fade has run (at
// once when no fade layer was free). The leave code goes to the host as a fade step of
// sub-kind 4 with the way in its second byte; the host's hand-back finishes it.
#include "tovel/fieldui/menus/leave.h"

#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/state.h"
#include "item_flow.h"

namespace tovel::fieldui {

namespace {

using namespace item_flow;

constexpr std::uint32_t kBlack = 0x80000000u;
constexpr std::int16_t kFadeFrames = 20;
constexpr std::int16_t kQuietFrames = 120;
// What the running world does on a leave: the gate-out's two steps, the log-out, and the
// quiet leave's second step.
constexpr std::uint64_t kGateOut = 26, kGateReturn = 29, kLogout = 60, kQuietLeave = 61;

// Only c.requested names the parent; the switch is made elsewhere. The step and counter are shared
// by whichever menu is current, so they are zeroed for the next one to start at its step 0.
void to_parent(FieldUiState& state) {
  MenuController& c = state.ctrl;
  c.requested = static_cast<MenuId>(menu_list(c.lists, c.current).parent);
  c.window_state = 3;
  c.step = 0, c.sub_counter = 0;
  c.sub_lists = {-1, -1};
}

// The complete flag carries whether the world was held; leave_finish reads it back and lifts the
// hold only when it is set. The way starts at bit 8, so a way of 2 would add 0x200 to the code.
MenuStep leave_code(bool held, LeaveWay way) {
  MenuStep step = MenuStep::make(MenuStep::kFade, std::uint64_t{kLeaveCode} | std::uint64_t(way) << 8);
  step.complete = held ? 1 : 0;
  return step;
}

MenuStep leave_field(FieldUiState& state, FieldUiFrame& frame, LeaveWay way) {
  return leave_code(close_to_field(state, frame), way);
}

// A leave_fade outside 0 to 3 names no layer and counts as finished, so step 2 does not wait on a
// fade that never started. With a length of 20, counter 19 is still fading and 20 is not.
bool fading(const FieldUiState& state) {
  const std::int32_t n = state.ctrl.item_words.leave_fade;
  if (n < 0 || n > 3) return false;
  const demo::FadeLayer& layer = state.ctrl.fade.layers[std::size_t(n)];
  return layer.counter < layer.length;
}

void say_question(FieldUiState& state, const FieldUiFrame& frame, std::span<const std::uint8_t> text) {
  std::array<desktop::OptText, 4> texts{};
  texts[0] = desktop::TextBytes(text);
  state.ctrl.box.say_hold(texts, frame_names(frame));
}

// Step 0 asks, 1 reads the answer, 2 waits out the fade and sends the leave code, 10 holds the
// battle warning. Steps 1 and 2 are reached by increments in open_leave_question and
// leave_question_step, so renumbering them affects those too.
std::optional<MenuStep> question_menu(FieldUiState& state, FieldUiFrame& frame, LeaveWay way) {
  MenuController& c = state.ctrl;
  const PersonalMenus& m = state.personal.menus;
  switch (c.step) {
    case 0:
      // Only the gate is refused during battle; a log-out still gets its question.
      if (way == LeaveWay::Gate && frame.world.in_battle != 0) {
        menu_list(c.lists, c.current).display = 4;
        say_question(state, frame, m.in_battle_warn);
        c.step = 10;
      } else {
        open_leave_question(state, frame, way == LeaveWay::Gate ? m.gateout_info : m.logout_info);
      }
      break;
    case 1: return leave_question_step(state, frame);
    case 2:
      if (fading(state)) break;
      return leave_field(state, frame, way);
    case 10:
      if (way != LeaveWay::Gate) break;
      if (step_own_box(state, frame) != 0) {
        close_message(state);
        to_parent(state);
      }
      break;
    default: break;
  }
  return std::nullopt;
}

}  // namespace

void open_leave_question(FieldUiState& state, const FieldUiFrame& frame, std::span<const std::uint8_t> question) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  list.display = 11;
  say_question(state, frame, question);
  c.layers.texts[kRowTextLayer] = state.personal.yes_no;
  list.cursor_row = 1;
  c.sub_counter = 0;
  // The step is raised, not set, so a caller must keep its answer step right after the asking one.
  ++c.step;
}

// The return is empty on every path; the outcome is left in the shared state, as to_parent for
// staying or the next step for leaving. Cancel is tested first, so it wins when both buttons come
// in one frame.
std::optional<MenuStep> leave_question_step(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  cursor_step_grid(state, 0, 0, false, frame);
  if ((pressed(frame) & frame_cancel_mask(frame)) != 0) {
    push_se(frame, 19);
    close_message(state);
    to_parent(state);
  } else if ((pressed(frame) & frame_confirm_mask(frame)) != 0) {
    push_se(frame, 18);
    close_message(state);
    if (menu_list(c.lists, c.current).cursor_row == 1) {
      to_parent(state);
    } else {
      c.window_state = 3;
      c.item_words.leave_fade = c.fade.fade_to(kFadeFrames, 0, kBlack);
      c.sub_lists = {-1, -1};
      ++c.step;
    }
  }
  return std::nullopt;
}

std::optional<MenuStep> leave_finish(FieldUiState& state, FieldUiFrame& frame, const MenuStep& returned,
                                     std::uint8_t way) {
  MenuController& c = state.ctrl;
  if (returned.complete != 0) {
    c.hold = 0;
    frame.push({event_kind::kHold, 0});
  }
  switch (LeaveWay(way)) {
    case LeaveWay::Gate:
      c.host_open = 0;
      frame.push({kGateOut});
      frame.push({kGateReturn, 0, std::max(frame.world.return_value, 0)});
      break;
    case LeaveWay::Logout:
      c.host_open = 0;
      frame.push({kLogout, 4, 7});
      break;
    // The first quiet code ends nothing: host_open stays as it is, and the step goes from 0 to 1,
    // where quiet_leave_update counts from zero.
    case LeaveWay::QuietFirst:
      c.sub_counter = 0;
      ++c.step;
      break;
    case LeaveWay::QuietSecond:
      c.host_open = 0;
      frame.push({kQuietLeave});
      break;
  }
  return std::nullopt;
}

std::optional<MenuStep> gate_out_update(FieldUiState& state, FieldUiFrame& frame) {
  return question_menu(state, frame, LeaveWay::Gate);
}

std::optional<MenuStep> logout_update(FieldUiState& state, FieldUiFrame& frame) {
  return question_menu(state, frame, LeaveWay::Logout);
}

std::optional<MenuStep> quiet_leave_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 0:
      c.window_state = 3;
      c.cover_state = 3;
      // With a hold on, the step stays 0 until the hand-back reaches leave_finish, which clears
      // the hold and raises it to 1. Without one the count starts directly.
      if (c.hold == 1) {
        frame.push({event_kind::kResume});
        display_pass(state, frame);
        return leave_code(true, LeaveWay::QuietFirst);
      }
      c.step = 1, c.sub_counter = 0;
      break;
    case 1: {
      const std::int16_t old = c.sub_counter++;
      // Old counts 0 to 120 wait, so the busy flags are first tested on the 122nd call. Setting
      // the counter back to 120 stops it growing while the world is busy and repeats the test on
      // every second call.
      if (old <= kQuietFrames) break;
      c.sub_counter = kQuietFrames;
      if (frame.world.busy[0] == 0 && frame.world.busy[1] == 0) return leave_field(state, frame, LeaveWay::QuietSecond);
      break;
    }
    default: break;
  }
  return std::nullopt;
}

std::optional<MenuStep> wait_cancel_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.step == 0) {
    c.levels.menu_shown = 4;
    // The first call reads no buttons, so a cancel pressed in that frame does not close the menu.
    c.step = 1;
  } else if (c.step == 1 && (pressed(frame) & frame_cancel_mask(frame)) != 0) {
    push_se(frame, 19);
    to_parent(state);
  }
  return std::nullopt;
}

}  // namespace tovel::fieldui
