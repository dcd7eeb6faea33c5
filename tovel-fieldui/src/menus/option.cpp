// The option pages' updates. Every entry starts again from the save image; a page writes
// its value back at once and tells the area host what the running game must follow.
#include <algorithm>

#include "tovel/data/savedata.h"
#include "tovel/fieldui/menus/option.h"
#include "tovel/fieldui/state.h"
#include "item_flow.h"
#include "party_flow.h"

namespace tovel::fieldui {

namespace {

using namespace item_flow;
using party_flow::back_to_parent;

// kControllerStep is the kind of each step the controller page hands out through controller_step;
// the next line holds the kinds of the requests pushed on the frame.
constexpr std::uint8_t kControllerStep = 13;
constexpr std::uint64_t kChangeMode = 60, kDisplayOffset = 65, kVolumes = 66, kActuate = 67, kCameraType = 68;
constexpr MenuId kVibrationPage = 14, kDrainMoviePage = 18, kVoicePage = 19;
constexpr std::uint32_t kPadLeft = 0x8000, kPadRight = 0x2000;

// A frame without a pad reads as no buttons, so the callers need no null check.
std::uint32_t repeat(const FieldUiFrame& frame) { return frame.pad ? frame.pad->repeat : 0; }
bool cancelled(const FieldUiFrame& frame) { return (pressed(frame) & frame_cancel_mask(frame)) != 0; }
bool confirmed(const FieldUiFrame& frame) { return (pressed(frame) & frame_confirm_mask(frame)) != 0; }
MenuList& option_list(MenuController& c) { return menu_list(c.lists, c.current); }
const OptionTexts& option_texts(const FieldUiState& state) { return state.personal.option; }

void set_list_text(FieldUiState& state, const Bytes& text) { state.ctrl.layers.texts[kRowTextLayer] = text; }

// The step number comes back to controller_resume as b1 and picks its case: 0 opens the page, 1
// passes on to 2, and 2 leaves for the parent.
MenuStep controller_step(std::uint8_t step) { return MenuStep::make(kControllerStep, 0, step); }

// The byte a switch page edits and the info lines it shows.
struct SwitchPage {
  std::size_t at;
  const ChoiceInfo* lines;
};
// Menu 20 shares this handler and falls to the default. The lines pointer refers into
// state.personal.option, so the result is for use within the same update and not for keeping.
SwitchPage switch_page(const FieldUiState& state) {
  const OptionTexts& t = option_texts(state);
  switch (state.ctrl.current) {
    case kVibrationPage: return {option_at::kVibration, &t.vibration_lines};
    case kDrainMoviePage: return {option_at::kDrainMovie, &t.drain_movie_lines};
    case kVoicePage: return {option_at::kVoice, &t.voice_lines};
    default: return {option_at::kMessageWindow, &t.window_lines};
  }
}

// The voice page counts only 1 as on, the others count any nonzero byte: a byte of 2 is on for
// vibration but off for the voice.
bool switch_on(const FieldUiState& state, std::uint8_t byte) {
  return state.ctrl.current == kVoicePage ? byte == 1 : byte != 0;
}

// The chosen entry's first line; its second only on the drain movie's page of the first
// volume, whose explanation runs over two lines.
void say_switch_info(FieldUiState& state, const FieldUiFrame& frame, std::size_t entry, bool hold) {
  const auto& lines = (*switch_page(state).lines)[entry];
  const bool both = state.ctrl.current == kDrainMoviePage && state.personal.volume == 0;
  say_lines(state, frame, lines[0], both ? std::span<const std::uint8_t>(lines[1]) : std::span<const std::uint8_t>{},
            hold);
}

}  // namespace

void show_controller_help(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  // applied_type comes from a raw save byte and may lie outside the four help entries, so it is
  // clamped before it indexes: 7 shows entry 3, and 200, read as signed -56, shows entry 0.
  const auto& lines = option_texts(state).ctrl_help[std::size_t(std::clamp<std::int16_t>(c.option_words.applied_type, 0, 3))];
  std::array<desktop::OptText, 4> shown{};
  shown[0] = desktop::TextBytes(lines[0]);
  shown[1] = desktop::TextBytes(lines[1]);
  c.box.say(shown, frame_names(frame));
  c.box.position = {39.0f, 444.0f};
}

// Steps 0 and 1 prepare the page and return step 0; controller_resume then opens the window and
// sets step 2, where input is read. Cancelling goes to step 3, which waits for the window and
// returns step 1, and the resume chain ends at the parent.
std::optional<MenuStep> controller_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 0: {
      // The menu stays hidden until controller_resume raises menu_shown again, after the display
      // pass of step 1.
      c.levels.menu_shown = 0;
      c.window_state = 3;
      set_list_text(state, option_texts(state).ctrl_names);
      const std::int8_t type = std::int8_t(save_of(frame).u8_at(option_at::kControllerType));
      // The cursor and the applied type start equal. Moving the cursor changes only cursor_row;
      // applied_type, which the help and the highlight follow, changes on confirm.
      option_list(c).cursor_row = type;
      c.option_words.applied_type = type;
      c.step = 1;
      return std::nullopt;
    }
    case 1: display_pass(state, frame); return controller_step(0);
    case 2:
      cursor_step_grid(state, 0, 0, false, frame);
      // Cancel is tested first and wins when both are pressed. It undoes nothing, as a confirmed
      // type is already in the save.
      if (cancelled(frame)) {
        push_se(frame, 19);
        close_message(state);
        c.window_state = 3;
        c.step = 3;
      } else if (confirmed(frame)) {
        push_se(frame, 18);
        const std::int16_t type = option_list(c).cursor_row;
        // Must be set before show_controller_help below, which picks its text by applied_type. The
        // page stays at step 2, so another type can be confirmed right after.
        c.option_words.applied_type = type;
        save_of(frame).set_u8(option_at::kControllerType, std::uint8_t(type));
        frame.push({kCameraType, type});
        show_controller_help(state, frame);
      }
      return std::nullopt;
    case 3:
      // Nothing here brings window_state down to 0; the step only waits for it, so the display
      // pass comes after the close.
      if (c.window_state != 0) return std::nullopt;
      c.levels.menu_shown = 0;
      display_pass(state, frame);
      return controller_step(1);
    default: return std::nullopt;
  }
}

std::optional<MenuStep> controller_resume(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  MenuController& c = state.ctrl;
  switch (step.b1()) {
    case 0:
      c.window_state = 1;
      c.levels.menu_shown = 1;
      show_controller_help(state, frame);
      c.step = 2;
      return std::nullopt;
    // Runs the display pass once more and returns step 2, which lands in the default case and goes
    // back to the parent.
    case 1: display_pass(state, frame); return controller_step(2);
    default: back_to_parent(state); return std::nullopt;
  }
}

std::optional<MenuStep> switch_option_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const SwitchPage page = switch_page(state);
  MenuList& list = option_list(c);
  // Setup does not return: it sets step 1 and falls through, so input is already read on the entry
  // frame.
  if (c.step == 0) {
    const bool on = switch_on(state, save_of(frame).u8_at(page.at));
    set_list_text(state, c.current == kVoicePage ? option_texts(state).voice_names : option_texts(state).on_off_names);
    // Row 0 is on and row 1 is off, on the voice page too; the confirm below and the draw rely on
    // the same order.
    list.cursor_row = on ? 0 : 1;
    list.width = 6, list.rows_shown = 2;
    say_switch_info(state, frame, on ? 0 : 1, true);
    c.levels.menu_shown = 1;
    c.step = 1;
  }
  if (c.step != 1) return std::nullopt;
  cursor_step_grid(state, 0, 0, false, frame);
  if (cancelled(frame)) {
    push_se(frame, 19);
    close_message(state);
    back_to_parent(state);
  } else if (confirmed(frame)) {
    push_se(frame, 18);
    // Confirming stores a plain 1 or 0, so a vibration byte of 2 that showed as on becomes 1 when
    // row 0 is confirmed.
    const std::uint8_t byte = list.cursor_row == 0 ? 1 : 0;
    save_of(frame).set_u8(page.at, byte);
    // Vibration alone sends a request from this handler; the other switches change just their save
    // byte.
    if (c.current == kVibrationPage) frame.push({kActuate, byte});
    say_switch_info(state, frame, list.cursor_row == 0 ? 0 : 1, false);
    c.sub_lists = {-1, -1};
  }
  return std::nullopt;
}

std::optional<MenuStep> screen_position_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = option_list(c);
  SaveData& save = save_of(frame);
  if (c.step == 0) {
    c.cover_state = 1;
    // The list values are the saved offsets shifted to start at 0: x from -48..48 to 0..96, y from
    // -16..16 to 0..32. A saved x of -15 becomes 33.
    list.value_x = std::int16_t(save.i16_at(option_at::kScreenX) + 48);
    list.value_y = std::int16_t(save.i16_at(option_at::kScreenY) + 16);
    c.levels.menu_shown = 1;
    c.step = 1, c.sub_counter = 0;
    return std::nullopt;
  }
  if (c.step != 1) return std::nullopt;
  // Runs 0 to 29 and wraps; screen_position_draw takes the pulse of the guide marks from it.
  c.sub_counter = std::int16_t((c.sub_counter + 1) % 30);
  adjust_values(state, 0, 96, 0, 32, 3, 3, 1, frame);
  const std::int32_t x = list.value_x - 48, y = list.value_y - 16;
  // The offset is sent and saved on each frame of step 1, moved or not, and before the cancel
  // test, so leaving keeps the last position.
  frame.push({kDisplayOffset, x, y});
  // A negative offset is stored as its 16-bit pattern: -15 is written as 65521 and i16_at reads it
  // back as -15.
  save.set_u16(option_at::kScreenX, std::uint16_t(x));
  save.set_u16(option_at::kScreenY, std::uint16_t(y));
  if (cancelled(frame)) {
    push_se(frame, 19);
    back_to_parent(state);
  }
  return std::nullopt;
}

std::optional<MenuStep> sound_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  std::array<std::int32_t, 4>& w = c.option_words.values;
  SaveData& save = save_of(frame);
  if (c.step == 0) {
    c.levels.menu_shown = 1;
    option_list(c).rows_shown = 4;
    // Volumes are edited in steps of 8, so 0..32 stands for 0..256. The division drops the rest: a
    // saved 100 becomes 12 and is written back as 96 once any row changes. The sound output is
    // kept unscaled.
    w = {save.i16_at(option_at::kMainVolume) / 8, save.i16_at(option_at::kBgmVolume) / 8,
         save.i16_at(option_at::kSeVolume) / 8, save.i16_at(option_at::kSoundOutput)};
    c.step = 1;
    return std::nullopt;
  }
  if (c.step != 1) return std::nullopt;
  cursor_step_grid(state, 0, 0, false, frame);
  // The row indexes the four values, so it is clamped first.
  const std::size_t r = std::size_t(std::clamp<std::int16_t>(option_list(c).cursor_row, 0, 3));
  // Rows 0 to 2 are volumes with 32 steps; row 3 is the output, which is 0 or 1.
  const std::int32_t limit = r < 3 ? 32 : 1;
  bool changed = false;
  if ((repeat(frame) & kPadLeft) != 0) {
    if (w[r] > 0) {
      --w[r], changed = true;
      push_se(frame, 17);
    } else {
      w[r] = 0;
    }
  } else if ((repeat(frame) & kPadRight) != 0) {
    if (w[r] < limit) {
      ++w[r], changed = true;
      push_se(frame, 17);
    } else {
      // At the limit there is no sound and no write, as changed stays false.
      w[r] = limit;
    }
  }
  if (cancelled(frame)) {
    push_se(frame, 19);
    back_to_parent(state);
  }
  // Runs after the cancel test, so a step made on the very frame that cancels is still saved and
  // sent; back_to_parent leaves option_words alone. All four values go out together, whichever row
  // changed.
  if (changed) {
    save.set_u16(option_at::kMainVolume, std::uint16_t(w[0] * 8));
    save.set_u16(option_at::kBgmVolume, std::uint16_t(w[1] * 8));
    save.set_u16(option_at::kSeVolume, std::uint16_t(w[2] * 8));
    save.set_u16(option_at::kSoundOutput, std::uint16_t(w[3]));
    frame.push({.kind = kVolumes, .a = w[0] * 8, .b = w[1] * 8, .c = w[2] * 8, .d = w[3]});
  }
  return std::nullopt;
}

// Asks twice before the mode change: step 1 is the first question, step 2 waits for its window to
// close, step 3 is the second question, and step 4 follows the request.
std::optional<MenuStep> reset_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = option_list(c);
  switch (c.step) {
    case 0:
      c.cover_state = 1;
      set_list_text(state, state.personal.yes_no);
      // The cursor starts on row 1, which goes back, so a hasty confirm resets nothing. Step 2
      // puts it there again for the second question.
      list.cursor_row = 1;
      c.sub_counter = 0;
      say_lines(state, frame, option_texts(state).reset_line, {}, true);
      c.step = 1;
      return std::nullopt;
    // Both questions share this input; only a confirm on row 0 tells them apart, through c.step.
    case 1:
    case 3:
      cursor_step_grid(state, 0, 0, false, frame);
      if (cancelled(frame)) {
        push_se(frame, 19);
        close_message(state);
        back_to_parent(state);
      } else if (confirmed(frame)) {
        push_se(frame, 18);
        close_message(state);
        if (list.cursor_row != 0) {
          back_to_parent(state);
        } else if (c.step == 1) {
          c.window_state = 3;
          c.step = 2;
        } else {
          frame.push({kChangeMode, 1, 7});
          // Step 4 has no case of its own, so the page reads no more input and the request is
          // pushed once.
          c.step = 4;
        }
      }
      return std::nullopt;
    case 2:
      if (c.window_state != 0) return std::nullopt;
      c.window_state = 1;
      say_lines(state, frame, option_texts(state).reset_lines[0], option_texts(state).reset_lines[1], true);
      list.cursor_row = 1;
      c.sub_counter = 0;
      c.step = 3;
      return std::nullopt;
    default: return std::nullopt;
  }
}

void install_option_menus(MenuHandlers& handlers) {
  handlers.slot(13) = {&controller_update, &controller_draw};
  for (const MenuId id : {MenuId{14}, MenuId{18}, MenuId{19}, MenuId{20}})
    handlers.slot(id) = {&switch_option_update, &switch_option_draw};
  handlers.slot(15) = {&screen_position_update, &screen_position_draw};
  handlers.slot(16) = {&sound_update, &sound_draw};
  // Only the update is set here; the slot's draw stays as it was.
  handlers.slot(17).update = &reset_update;
  handlers.at(Continuation::Option) = &controller_resume;
}

}  // namespace tovel::fieldui
