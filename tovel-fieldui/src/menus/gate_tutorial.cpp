// The gate's tutorial: the top menu in which only the keyword row can be taken, and a
// keyword entry in which only the first word of each unscrolled list can be taken, each
// step explained by a help text. It warps nowhere: after the animation every menu closes
// and the story's script goes on.
#include "tovel/data/sjis.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/help.h"
#include "gate_flow.h"

namespace tovel::fieldui {

namespace {

using namespace gate_flow;

constexpr std::uint16_t kHelpGroup = 2;
constexpr std::int32_t kTutorialFlag = 0x2000, kTutorialId = 16;
constexpr std::uint32_t kFirstRowOnly = 254, kNoRow = 255;

// A help text's first three lines in the box at the gate's place (missing lines empty),
// announced with kind 10.
void tutorial_text(FieldUiState& state, FieldUiFrame& frame, std::int32_t index, bool hold) {
  const HelpRecord record = help_text_lookup(frame, kHelpGroup, index).value_or(HelpRecord{});
  std::array<Bytes, 3> lines;
  for (std::size_t i = 0; i < lines.size() && i < record.lines.size(); ++i) lines[i] = sjis::encode(record.lines[i]);
  const std::array<desktop::OptText, 4> shown{fm::opt_text(lines[0]), fm::opt_text(lines[1]), fm::opt_text(lines[2]),
                                              std::nullopt};
  if (hold) state.ctrl.box.say_hold(shown, frame_names(frame));
  else state.ctrl.box.say(shown, frame_names(frame));
  state.ctrl.box.position = {kBoxX, kBoxY};
  frame.push({event_kind::kVoice, kHelpGroup, index});
}

std::optional<CharaView> tutorial_character(const FieldUiFrame& frame) {
  for (const CharaView& v : frame.world.characters)
    if ((v.kind_mask & kTutorialFlag) != 0 && v.kind_number == kTutorialId) return v;
  return std::nullopt;
}

// Phases 4 and 6: the list of the next position.
void next_position(FieldUiState& state, FieldUiFrame& frame, std::int32_t position) {
  tutorial_text(state, frame, 40 + position, false);
  state.ctrl.top_disabled = kFirstRowOnly;
  show_position(state, frame, position);
}

}  // namespace

std::optional<MenuStep> gate_tutorial_menu_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 0: {
      const std::optional<CharaView> guide = tutorial_character(frame);
      if (!guide) {
        MenuStep done = MenuStep::make(0);
        done.complete = close_to_field(state, frame) ? 1 : 0;
        return done;
      }
      set_partner_record(frame, guide);
      frame.push({event_kind::kMenuOpen, 1});
      c.window_state = 0;
      open_help_text(state, frame, kHelpGroup, 30);
      c.step = 1;
      return std::nullopt;
    }
    case 1:
    case 3:
      if (step_own_box(state, frame) != 0) {
        open_help_text_keep(state, frame, kHelpGroup, c.step == 1 ? 31 : 33);
        ++c.step;
      }
      return std::nullopt;
    case 2:
      if (!confirmed(frame)) return std::nullopt;
      frame.push({event_kind::kConfirm});
      push_se(frame, 16);
      if (frame.subject) push_event_21(frame, frame.subject->reference, 11);
      frame.push({kFlash});
      c.window_state = 1;
      c.layers.texts[fm::kRowLayer] = current_menu_texts(state);
      c.top_disabled |= 0x1D;
      c.menu_words.panel = 0;
      open_help_text(state, frame, kHelpGroup, 32);
      c.step = 3;
      return std::nullopt;
    default:
      cursor_step_grid(state, 0, 0, true, frame);
      if (!confirmed(frame)) return std::nullopt;
      if (current_list(state).cursor_row != 1) {
        push_se(frame, 20);
        return std::nullopt;
      }
      frame.push({event_kind::kConfirm});
      push_se(frame, 18);
      set_partner_record(frame, std::nullopt);
      if (c.hold == 0) pause_field(state, frame);
      c.box.close();
      return open_child_menu(state, frame);
  }
}

std::optional<MenuStep> gate_tutorial_words_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  GateWords& g = c.gate;
  MenuList& list = current_list(state);
  switch (c.step) {
    case 0:
      list.display = 4;
      g.words = g.first_rows = {};
      c.cover_state = 1;
      c.window_state = 1;
      g.stage = 1;
      list.cursor_row = list.value_x = 0;
      list.rows_shown = kListRows;
      list.first_row = 0;
      gate_word_list_fill(state, frame, 0, false);
      c.top_disabled = kFirstRowOnly;
      c.sub_counter = 0;
      tutorial_text(state, frame, 35, true);
      c.step = 1;
      return std::nullopt;
    case 1:
    case 9: {
      if (step_own_box(state, frame) == 0) return std::nullopt;
      const std::int16_t last = c.step == 1 ? 4 : 12;
      const std::int32_t first = c.step == 1 ? 36 : 44;
      if (c.sub_counter < last) {
        tutorial_text(state, frame, first + c.sub_counter, false);
        ++c.sub_counter;
      } else {
        ++c.step;
      }
      return std::nullopt;
    }
    case 2:
      tutorial_text(state, frame, 40, false);
      gate_word_list_fill(state, frame, 0, true);
      c.step = 3;
      return std::nullopt;
    case 3:
    case 5:
    case 7:
      cursor_step_list(state, 0, 2, 0, frame);
      // A scrolled list has no row that may be taken.
      c.top_disabled = list.first_row == 0 ? kFirstRowOnly : kNoRow;
      if (!confirmed(frame)) return std::nullopt;
      // An empty list has no row to take, and the tutorial has no way back: confirming
      // goes on with the word unchanged, as the keyword entry does.
      if (list.item_count > 0 && (list.cursor_row != 0 || list.first_row != 0)) {
        push_se(frame, 20);
        return std::nullopt;
      }
      frame.push({event_kind::kConfirm});
      push_se(frame, 18);
      gate_take_word(state, frame);
      ++c.step;
      return std::nullopt;
    case 4:
    case 6:
      next_position(state, frame, c.step / 2 - 1);
      ++c.step;
      return std::nullopt;
    case 8:
      question_rows(state, frame, g.words);
      c.top_disabled = 2;
      c.sub_counter = 0;
      tutorial_text(state, frame, 43, false);
      c.step = 9;
      return std::nullopt;
    case 10:
      tutorial_text(state, frame, 56, false);
      c.sub_counter = 0;
      c.step = 11;
      return std::nullopt;
    case 11:
      if (c.sub_counter++ > 10) c.step = 12;
      return std::nullopt;
    case 12:
      cursor_step_grid(state, 0, 0, true, frame);
      if (!confirmed(frame)) return std::nullopt;
      if (list.cursor_row != 0) {
        push_se(frame, 20);
        return std::nullopt;
      }
      frame.push({event_kind::kConfirm});
      push_se(frame, 18);
      c.step = 13;
      return std::nullopt;
    case 13:
      c.box.close();
      gate_area_update(state, frame, g.words);
      c.sub_counter = 0;
      return step_aside(state, frame, 14);
    case 14: {
      if (!animation_tick(state, frame)) return std::nullopt;
      // The tutorial warps nowhere: the menus close and it holds until the script goes on.
      c.requested = kNoMenu;
      c.window_state = 3;
      c.cover_state = 3;
      c.step = 15;
      const bool paused = resume_field(state, frame);
      return gate_action(5, paused);
    }
    default: return std::nullopt;
  }
}

}  // namespace tovel::fieldui
