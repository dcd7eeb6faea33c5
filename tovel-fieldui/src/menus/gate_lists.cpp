// The gate's three lists: the Word List of the server's story areas with their notes,
// the history of the addresses warped to, and the other open Root Towns with their
// own question and town warp.
#include <algorithm>

#include "tovel/data/savedata.h"
#include "tovel/fieldui/menu_texts.h"
#include "gate_flow.h"

namespace tovel::fieldui {

namespace {

using namespace gate_flow;

// Offset of the save byte that decides between two towns at the warp: nonzero, with volume_num at
// least 2, sends town 4 as town 5.
constexpr std::size_t kLaterTownByte = 25899;
// Action 2 with the bit that refreshes the list's help once it is back on the top menu.
constexpr std::uint32_t kBackWithHelp = 2u | 1u << 16;

// Waits for the box's answer, then back to the top menu.
std::optional<MenuStep> message_back(FieldUiState& state, FieldUiFrame& frame) {
  // Zero means the box is still waiting, so the step stays and this runs again on the next frame.
  if (step_own_box(state, frame) == 0) return std::nullopt;
  frame.push({event_kind::kResume});
  display_pass(state, frame);
  return gate_action(2u | (state.ctrl.current == kTownMenu ? 0x100u : 0u), false);
}

// Opens a list over two frames, steps 0 and 1. An empty list shows its warning and goes to step
// 10, which falls to the default branch and waits for the box. A declined question comes back at
// step 1, not 0, so the scroll position and the chosen row survive.
std::optional<MenuStep> list_open(FieldUiState& state, FieldUiFrame& frame, std::size_t count, bool reset) {
  MenuController& c = state.ctrl;
  MenuList& list = current_list(state);
  switch (c.step) {
    case 0:
      c.cover_state = 1;
      list.display = 4;
      if (count == 0) {
        say_hold_line(state, frame, state.personal.list_warning);
        c.step = 10;
      } else {
        list.value_x = list.first_row = 0;
        c.step = 1;
      }
      return std::nullopt;
    case 1:
      // value_x holds 0 on a first opening and the row last taken after a declined question, so
      // the cursor returns to that entry.
      list.cursor_row = list.value_x;
      // A short list shows just its own entries: 3 entries give 3 rows, while a longer list stops
      // at kListRows.
      list.rows_shown = std::int16_t(std::min<std::size_t>(count, kListRows));
      list.display = 4;
      list.width = 23;
      c.window_state = 1;
      c.gate.stage = 1;
      if (reset) reset_records(c);
      c.step = 2;
      return std::nullopt;
    default: return message_back(state, frame);
  }
}

// A list's cancel: back to the top menu, which shows the list's help again.
MenuStep back_with_help(FieldUiState& state, FieldUiFrame& frame) {
  push_se(frame, 19);
  frame.push({event_kind::kResume});
  display_pass(state, frame);
  return gate_action(kBackWithHelp, false);
}

// A list's confirm: the window closes for the question of the entry's value.
void take_entry(FieldUiState& state, FieldUiFrame& frame, std::int16_t value) {
  MenuController& c = state.ctrl;
  push_se(frame, 18);
  reset_records(c);
  c.window_state = 3;
  // value_x carries the choice past the closing of the window. The Word List and the history store
  // a row index here, the town list the town's own number.
  current_list(state).value_x = value;
  c.step = 3;
}

// Choosing an entry: cancel goes back, confirm closes the window for the question.
std::optional<MenuStep> choose_entry(FieldUiState& state, FieldUiFrame& frame, bool note) {
  cursor_step_list(state, 0, 2, 0, frame);
  if (cancelled(frame)) return back_with_help(state, frame);
  if (confirmed(frame)) take_entry(state, frame, current_list(state).cursor_row);
  if (note) gate_word_list_note(state, frame);
  return std::nullopt;
}

// The warp question of an entry, once the list's window has closed.
void ask_entry(FieldUiState& state, FieldUiFrame& frame, const Triple& words) {
  MenuController& c = state.ctrl;
  // The words are kept because list_warp sends them several steps later, when the entry itself is
  // no longer looked up.
  c.gate.words = words;
  c.window_state = 1;
  // The warp check and the question's area box read the area the entry makes.
  question_rows(state, frame, words);
  gate_ask_warp(state, frame, words, true);
  c.step = 4;
}

// Handles steps 4 and 5. A negative answer means none yet, 0 goes on to the warp check at step 6,
// and another answer closes the question's window and waits in step 5 until the list can reopen at
// step 1.
std::optional<MenuStep> ask_step(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.step == 5) {
    if (c.window_state == 0) {
      // list_open resets the records for the Word List alone, so the history has to do it here
      // before its list reopens.
      if (c.current == kHistoryMenu) reset_records(c);
      c.step = 1;
    }
    return std::nullopt;
  }
  const std::int32_t answer = answer_step(state, frame);
  if (answer < 0) return std::nullopt;
  c.box.close();
  reset_records(c);
  if (answer == 0) {
    c.step = 6;
  } else {
    c.window_state = 3;
    c.step = 5;
  }
  return std::nullopt;
}

// A warp from a list: the counter grows, the history stays as it is.
void list_warp(FieldUiState& state, FieldUiFrame& frame) {
  GateWords& g = state.ctrl.gate;
  // This runs on each frame of step 7. The warped flag keeps the counter and the warp event to one
  // time, however long the step lasts after the animation.
  if (g.warped || !gate_warp_animation(state, frame)) return;
  if (SaveData* save = fm::frame_save(frame)) gate_count_warp(*save);
  frame.push({kWarpToWords, g.words[0], g.words[1], g.words[2]});
  g.warped = true;
}

// Runs the Word List and the history through the same steps: 0, 1 and 10 open, 2 chooses, 3 to 5
// ask, 6 checks, 7 warps and 30 to 32 refuse. The word_list flag picks the note, the record reset
// and the way an entry becomes three words.
template <typename List>
std::optional<MenuStep> list_menu(FieldUiState& state, FieldUiFrame& frame, const List& entries, bool word_list) {
  MenuController& c = state.ctrl;
  MenuList& list = current_list(state);
  // item_count is 16 bits signed, so the size is capped before the cast to keep it from turning
  // negative.
  list.item_count = std::int16_t(std::min<std::size_t>(entries.size(), 0x7FFF));
  switch (c.step) {
    case 0:
    case 1:
    case 10: return list_open(state, frame, entries.size(), word_list);
    case 2: return choose_entry(state, frame, word_list);
    case 3: {
      // The question reuses the window, so it has to wait until the list's window has finished
      // closing.
      if (c.window_state != 0) return std::nullopt;
      // A value outside the list (it shrank) reads as area 0 or address 0.
      const std::size_t at = std::size_t(std::max<std::int16_t>(list.value_x, 0));
      const std::int32_t value = at < entries.size() ? std::int32_t(entries[at]) : 0;
      ask_entry(state, frame,
                word_list ? gate_area_triple(state.personal.area_words, value) : gate_split_address(value));
      return std::nullopt;
    }
    case 4:
    case 5: return ask_step(state, frame);
    case 6: return gate_check_warp(state, frame, 7);
    case 7: list_warp(state, frame); return std::nullopt;
    case 30:
    case 31:
    case 32: return gate_refusal_step(state, frame);
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<MenuStep> gate_word_list_update(FieldUiState& state, FieldUiFrame& frame) {
  // The entries are built anew on each call, so an index kept in value_x is checked again when it
  // is used. Without a save the list is empty and step 0 shows the warning.
  const SaveData* save = fm::frame_save(frame);
  const std::vector<std::int16_t> entries = save ? gate_word_list(*save, gate_server(frame)) : std::vector<std::int16_t>{};
  return list_menu(state, frame, entries, true);
}

std::optional<MenuStep> gate_history_update(FieldUiState& state, FieldUiFrame& frame) {
  const SaveData* save = fm::frame_save(frame);
  const std::vector<std::int32_t> entries = save ? gate_history(*save, gate_server(frame)) : std::vector<std::int32_t>{};
  return list_menu(state, frame, entries, false);
}

// Keeps its own step numbers, since its rows are a grid of names and its question is put together
// here. Steps 0 to 2 open and choose, 3 to 6 ask and return, and 10 plays the animation and sends
// the warp.
std::optional<MenuStep> gate_town_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = current_list(state);
  const PersonalData& p = state.personal;
  const SaveData* save = fm::frame_save(frame);
  const std::vector<std::int32_t> towns =
      save ? gate_towns(*save, frame.world.town_index) : std::vector<std::int32_t>{};
  switch (c.step) {
    case 0: {
      if (frame.context) {
        desktop::SaveContext& game = *frame.context;
        // A trigger already set is kept; only a negative one is replaced. The lock is tested
        // before anything is drawn, so a locked town action leaves without opening the window.
        if (game.trigger_id() < 0) game.set_trigger_id(kTownAction);
        if ((game.lock_mask() >> kTownAction & 1) != 0) return gate_leave(state, frame);
      }
      c.cover_state = 1;
      Bytes rows;
      // The names are added in the order of towns, which lets the cursor row serve as the index
      // into towns at the confirm.
      for (const std::int32_t t : towns) append_menu_text(rows, entry(p.gate_town_names, t), 16);
      list.rows_shown = std::int16_t(towns.size());
      if (towns.empty()) {
        say_hold_line(state, frame, p.town_gate_warning);
        c.step = 1;
        return std::nullopt;
      }
      list.display = 8;
      c.window_state = 1;
      c.gate.stage = 1;
      c.layers.texts[fm::kRowLayer] = std::move(rows);
      c.step = 2;
      return std::nullopt;
    }
    case 1: return message_back(state, frame);
    case 2:
      cursor_step_grid(state, 0, 0, true, frame);
      if (cancelled(frame)) return back_with_help(state, frame);
      if (confirmed(frame)) {
        const std::int32_t row = list.cursor_row;
        take_entry(state, frame, std::int16_t(row >= 0 && std::size_t(row) < towns.size() ? towns[std::size_t(row)] : 0));
      }
      gate_town_help(state, frame);
      return std::nullopt;
    case 3:
      if (c.window_state == 0) c.step = 4;
      return std::nullopt;
    case 4: {
      c.window_state = 1;
      list.display = 11;
      list.width = 6;
      list.rows_shown = 2;
      // The yes and no rows use the same MenuList as the towns, so the town's row is put aside
      // here and brought back in step 6.
      c.menu_words.saved_cursor = list.cursor_row;
      list.cursor_row = 0;
      c.layers.texts[fm::kRowLayer] = p.yes_no;
      Bytes question = p.warp_label;
      const Bytes& name = entry(p.gate_town_names, list.value_x);
      question.insert(question.end(), name.begin(), name.end());
      question.insert(question.end(), p.full_stop.begin(), p.full_stop.end());
      say_hold_line(state, frame, question);
      reset_records(c);
      c.step = 5;
      return std::nullopt;
    }
    case 5: {
      const std::int32_t answer = answer_step(state, frame);
      if (answer < 0) return std::nullopt;
      c.box.close();
      reset_records(c);
      if (answer == 0) {
        frame.push({event_kind::kResume});
        display_pass(state, frame);
        return gate_action(3, false);
      }
      c.window_state = 3;
      c.step = 6;
      return std::nullopt;
    }
    case 6:
      if (c.window_state == 0) {
        // Step 0 sets display and rows_shown again but neither the width nor the cursor, so these
        // two are restored before it runs.
        list.width = 9;
        list.cursor_row = c.menu_words.saved_cursor;
        reset_records(c);
        c.step = 0;
      }
      return std::nullopt;
    case 10: {
      GateWords& g = c.gate;
      if (g.warped || !gate_warp_animation(state, frame)) return std::nullopt;
      std::int32_t town = list.value_x;
      // With volume 2, a value of 4 and the save byte nonzero, the event carries 5; with the byte
      // zero or no save it carries 4.
      if (volume_num(state) >= 2 && town == 4 && save && save->u8_at(kLaterTownByte) != 0) town = 5;
      frame.push({kWarpToTown, 0, std::int16_t(town)});
      g.warped = true;
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

}  // namespace tovel::fieldui
