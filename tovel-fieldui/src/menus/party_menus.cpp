// The party menus' phase machines: the top list with its greyed rows, the call with its
// question, the calling message and the member's answer, the farewell of one member and
// of the whole party. The host carries out the joins and leaves; the frame's copy of the
// party changes at once so the rest of the frame sees it.
#include <algorithm>
#include <array>

#include "tovel/data/fieldui.h"
#include "tovel/data/sjis.h"
#include "tovel/data/store.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/area_words.h"
#include "tovel/fieldui/menus/party_menus.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"
#include "item_flow.h"
#include "party_flow.h"
#include "town_menu.h"

namespace tovel::fieldui {

namespace {

namespace fm = field_menu;
using party_flow::back_to_parent;
using town_menu::Answer;

// These numbers are the handler slots that install_party_menus fills at the end of the file.
constexpr MenuId kPartyMenu = 9, kInviteMenu = 68, kRemoveMenu = 69, kDismissMenu = 70;
// Offsets into the save. kCallable and kAnswers are neighbouring 32-bit words with one bit per
// member. kStoryBytes starts a run of 18 single bytes, 8716 to 8733, that ends before those words.
constexpr std::size_t kCallable = 8736, kAnswers = 8740, kStoryBytes = 8716, kFaceFlag = 26481;
// The two event kinds take different operands: a join carries the member's number, a leave carries
// the party slot.
constexpr std::uint64_t kJoin = 51, kLeave = 64;
constexpr std::int32_t kPartyVoiceGroup = -30;
// The calling message stays 40 frames; the member answers after frame 50; a member who
// does not come is reported 42 frames after the call.
constexpr std::int16_t kCallShown = 40, kAnswerAfter = 50, kNoShowAfter = 40;

// Keeps a member number inside the 18 known members, so it can serve as an offset or index. An
// empty slot's -1 becomes 0.
std::int32_t clamp_id(std::int32_t m) { return std::clamp(m, 0, 17); }

// Slot 0 is counted too, so 1 means nobody else is along and 3 means the party is full.
std::int32_t filled_slots(const FieldUiFrame& frame) {
  return std::int32_t(std::ranges::count_if(frame.world.party, [](const auto& p) { return p.has_value(); }));
}

// Reads one member's bit from a 32-bit word of the save. With no save the answer is false, which
// makes nobody callable. The bit number is clamped because a shift by 32 or more is undefined.
bool party_save_bit(const FieldUiFrame& frame, std::size_t at, std::int32_t bit) {
  const SaveData* save = fm::frame_save(frame);
  return save && ((save->u32_at(at) >> std::clamp(bit, 0, 31)) & 1u) != 0;
}

// One byte per member. Zero against nonzero picks between the two tables of a pair in
// say_member_line.
std::uint8_t story_byte(const FieldUiFrame& frame, std::int32_t m) {
  return fm::save_byte(frame, kStoryBytes + std::size_t(clamp_id(m)));
}

const PartyTexts& texts_of(const FieldUiState& state) { return state.personal.menus.party_menus; }

void party_say(FieldUiState& state, const FieldUiFrame& frame, const Bytes& first, const Bytes& second, bool hold) {
  item_flow::say_lines(state, frame, first, second, hold);
}

// Builds a question around a name: the text before it, the name, the text after it. The result is
// a new buffer, so the stored texts stay as they are.
Bytes joined(const Bytes& a, std::span<const std::uint8_t> b, const Bytes& c) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  out.insert(out.end(), c.begin(), c.end());
  return out;
}

// The list window takes the two answers for a question.
void ask_answers(FieldUiState& state) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  // In these menus window_state 1 opens the window and 3 starts its closing; the phases then wait
  // until it reads 0 before they use the window again.
  c.window_state = 1;
  // Row 0 is yes, and question_answer depends on that. The width of 6 belongs to the answers
  // alone, so whichever phase follows the question has to set it back to 9.
  list.display = 11, list.width = 6, list.rows_shown = 2, list.cursor_row = 0;
  c.layers.texts[fm::kRowLayer] = state.personal.yes_no;
  c.sub_lists = {-1, -1};
}

// A question's answer: none while nothing is pressed; else the answers' window and the
// question close, and true for yes.
std::optional<bool> question_answer(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  // The cursor is stepped before the button is read, so a confirm is judged by where the cursor
  // stands after this frame's movement.
  cursor_step_grid(state, 0, 0, false, frame);
  const Answer a = town_menu::pad_answer(frame);
  if (a == Answer::None) return std::nullopt;
  c.window_state = 3;
  c.sub_lists = {-1, -1};
  item_flow::close_message(state);
  // Cancel counts as no wherever the cursor stands; yes needs a confirm on row 0.
  const bool yes = a == Answer::Confirm && menu_list(c.lists, c.current).cursor_row == 0;
  // After a no this transition is left out, because the member list is about to be shown again.
  if (yes) c.window_transition = 3;
  return yes;
}

// After a no, the list comes back once the answers' window has closed.
void back_to_list(MenuController& c, MenuList& list) {
  // Called each frame of the no phase and does nothing until the window is closed. It goes to step
  // 1 instead of 0, so the entry checks are not repeated and the saved cursor survives.
  if (c.window_state == 0) list.width = 9, c.sub_lists = {-1, -1}, c.step = 1;
}

bool box_answered(FieldUiState& state, const FieldUiFrame& frame) { return step_own_box(state, frame) != 0; }

// A slot's member leaves: the frame's copy first, then the host's kind 64.
void leave_slot(FieldUiFrame& frame, std::int32_t slot) {
  // Slot 0 cannot leave by this path, and a slot number outside the party is ignored.
  if (slot != 1 && slot != 2) return;
  auto& id = frame.world.party_rows[std::size_t(slot)];
  // An empty slot sends no event, so a repeated call for the same slot has no second effect.
  if (id == -1) return;
  // The party is held twice in the frame, as cards and as member numbers. Both must be cleared
  // together: filled_slots counts the cards, while callable_member searches the numbers.
  frame.world.party[std::size_t(slot)].reset();
  id = -1;
  frame.push({kLeave, slot});
}

// The member's farewell: table 5 once its story has moved on, else 4.
void farewell(FieldUiState& state, const FieldUiFrame& frame, std::int32_t member, std::span<const std::uint8_t> name) {
  // The last argument, 2, picks the third of the member's three voice lines.
  say_member_line(state, frame, story_byte(frame, member) != 0 ? 5 : 4, member, name, 2);
}

}  // namespace

// A member can be called when the save's bit is set and no party slot already holds that number.
// Both the count and the row lookup of the call menu use this test, so they agree on the rows.
bool callable_member(const FieldUiFrame& frame, std::int32_t m) {
  if (!party_save_bit(frame, kCallable, m)) return false;
  return std::ranges::find(frame.world.party_rows, m) == frame.world.party_rows.end();
}

// Turns a list row into a party slot by counting the filled slots after slot 0. With slot 1 empty
// and slot 2 filled, row 0 gives slot 2. A row past the last member, or a negative one, gives
// nothing. The card pointer points into the frame and is invalid once that slot is reset.
std::optional<PartyMemberRow> party_member_row(const FieldUiFrame& frame, std::int32_t n) {
  std::int32_t seen = 0;
  for (std::int32_t slot = 1; slot <= 2; ++slot) {
    const auto& card = frame.world.party[std::size_t(slot)];
    if (!card) continue;
    if (seen++ == n) return PartyMemberRow{slot, &*card};
  }
  return std::nullopt;
}

// Shows a warning in the box and holds it there; the caller then waits in its own step 10 for the
// answer. With lines equal to 2 the third text is left out, and any other value shows three.
void show_party_warning(FieldUiState& state, const FieldUiFrame& frame, std::int32_t entry, std::int32_t lines) {
  const auto& w = party_flow::help_entry(texts_of(state).warnings, entry);
  std::array<desktop::OptText, 4> t{fm::opt_text(w[0]), fm::opt_text(w[1]), std::nullopt, std::nullopt};
  if (lines != 2) t[2] = fm::opt_text(w[2]);
  state.ctrl.box.say_hold(t, frame_names(frame));
}

// Shows a member's line under the given name and plays the voice that goes with it. Rows 0 to 3
// answer a call and rows 4 and 5 are farewells. The voice number is three per member plus the
// variant, so member 4 leaving with variant 2 plays 4 * 3 + 2 = 14.
void say_member_line(FieldUiState& state, const FieldUiFrame& frame, std::int32_t row, std::int32_t member,
                     std::span<const std::uint8_t> name, std::int32_t variant) {
  const auto& tables = texts_of(state).member_lines;
  const std::int32_t m = clamp_id(member);
  const MemberLines* record = nullptr;
  // A record may be absent in three ways: no such table, a table too short for this member, or an
  // empty entry. In each case the box still opens, with flags 0 and no lines, so the phase that
  // waits for its answer can go on.
  if (row >= 0 && std::size_t(row) < tables.size() && std::size_t(m) < tables[std::size_t(row)].size() &&
      tables[std::size_t(row)][std::size_t(m)])
    record = &*tables[std::size_t(row)][std::size_t(m)];
  std::vector<desktop::TextBytes> choices;
  if (record)
    for (const Bytes& line : record->lines) choices.emplace_back(line);
  state.ctrl.box.ask(record ? std::uint32_t(record->flags) : 0, desktop::TextBytes(name), choices,
                     frame_names(frame));
  frame.push({event_kind::kVoice, kPartyVoiceGroup, member * 3 + variant});
}

// Step 0 sets the list up, step 1 reads the pad, and step 10 waits for the battle warning to be
// answered before going back to the parent menu.
std::optional<MenuStep> party_menu_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  // The battle test belongs to step 0 alone. It returns at once, so neither the list setup nor the
  // help line below runs behind the warning.
  if (c.step == 0 && frame.world.in_battle != 0) {
    list.display = 4;
    const auto& w = party_flow::help_entry(texts_of(state).warnings, 0);
    party_say(state, frame, w[0], {}, true);
    c.step = 10;
    return std::nullopt;
  }
  if (c.step == 0) {
    // Alone, only a call makes sense; with a full party, only sending away.
    const std::int32_t filled = filled_slots(frame);
    // Bits 0 to 2 grey rows 0 to 2, and higher bits are kept. Alone, 6 (binary 110) greys rows 1
    // and 2; a full party gets 1, which greys row 0. With two filled slots the bits are left
    // unchanged.
    std::uint32_t& grey = c.menu_words.grey_rows;
    if (filled < 2) grey = (grey & ~7u) | 6u;
    else if (filled == 3) grey = (grey & ~7u) | 1u;
    list.display = 7;
    c.layers.texts[fm::kRowLayer] = current_menu_texts(state);
    frame.push({event_kind::kMenuOpen, 1});
    set_partner_record(frame, std::nullopt);
    // The input branch is an else of this one, so the pad is first read on the next frame and the
    // press that opened the menu is not taken as a choice here.
    c.step = 1;
  } else if (c.step == 1) {
    cursor_step_grid(state, 0, 0, true, frame);
    switch (town_menu::pad_answer(frame)) {
      case Answer::Cancel: back_to_parent(state); break;
      case Answer::Confirm: {
        // When no child menu results, the list stays open and the next frame reads the pad again.
        if (auto step = open_child_menu(state, frame)) return step;
        break;
      }
      case Answer::None: break;
    }
  } else if (c.step == 10) {
    if (box_answered(state, frame)) {
      item_flow::close_message(state);
      back_to_parent(state);
    }
    return std::nullopt;
  }
  // The help line follows the cursor on each list frame, the setup frame included. A negative
  // cursor row is read as row 0.
  if (c.step == 0 || c.step == 1)
    party_flow::tell_help(state, frame,
                          party_flow::help_entry(texts_of(state).help, std::max<std::int32_t>(list.cursor_row, 0)));
  return std::nullopt;
}

// Steps 0 to 6 check, list, choose and ask. Yes then leads either to 20 to 22, where the member
// does not come, or to 30 to 33, where the member joins and answers. Step 10 waits on a warning.
// One step runs per call, apart from the fall from 1 into 2.
std::optional<MenuStep> party_invite_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  PartyMenuWords& w = c.party_words;
  // The choice is made in step 2 and used many frames later, so it lives in the controller and not
  // in a local.
  std::int16_t& candidate = c.status_words.candidate;
  switch (c.step) {
    case 0: {
      list.display = 4;
      if (filled_slots(frame) == 3) {
        show_party_warning(state, frame, 2, 3);
        c.step = 10;
        break;
      }
      std::int16_t count = 0;
      // The count is taken once, on entry; a return to step 1 after a no uses it again.
      for (std::int32_t m = 0; m < 18; ++m) count += callable_member(frame, m);
      list.item_count = count;
      if (count == 0) {
        show_party_warning(state, frame, 3, 2);
        c.step = 10;
        break;
      }
      w.saved_cursor = 0;
      list.first_row = 0;
      c.step = 1;
      break;
    }
    case 1:
      list.cursor_row = w.saved_cursor;
      // At most eight rows are visible: 3 callable members give 3 rows, 12 give 8 and the list
      // scrolls.
      list.rows_shown = std::min<std::int16_t>(list.item_count, 8);
      list.display = 7;
      c.window_state = 1, c.window_transition = 1;
      c.levels.menu_shown = 1;
      c.step = 2;
      // The list takes input in the same frame in which it is opened.
      [[fallthrough]];
    case 2: {
      cursor_step_list(state, 1, 0, 0, frame);
      // The list holds rows, not member numbers, so the row under the cursor is found by counting
      // callable members again. If 0, 3 and 5 are callable, cursor row 1 gives member 3. The early
      // break leaves the loop once n is past the visible rows, such as n = 11 for first row 2 and
      // 8 rows.
      std::int32_t n = 0;
      for (std::int32_t m = 0; m < 18; ++m) {
        if (!callable_member(frame, m)) continue;
        if (n - list.first_row > list.rows_shown) break;
        if (n >= list.first_row && n == list.cursor_row) candidate = std::int16_t(m);
        ++n;
      }
      const Answer a = town_menu::pad_answer(frame);
      if (a == Answer::Cancel) {
        c.window_transition = 3;
        back_to_parent(state);
      } else if (a == Answer::Confirm) {
        c.window_state = 3, c.window_transition = 3;
        // Step 1 puts the cursor back here if the question is answered with no.
        w.saved_cursor = list.cursor_row;
        c.sub_lists = {-1, -1};
        c.step = 3;
      }
      break;
    }
    case 3:
      // The question reuses this list's window, so it has to wait until the list has finished
      // closing.
      if (c.window_state == 0) c.levels.menu_shown = 0, c.step = 4;
      break;
    case 4: {
      ask_answers(state);
      const auto& q = state.personal.party_in_info[0];
      party_say(state, frame, joined(q[0], pc_name_text(frame, candidate), q[1]), {}, true);
      c.step = 5;
      break;
    }
    case 5: {
      const std::optional<bool> yes = question_answer(state, frame);
      // This tests whether there is an answer yet, not whether it was yes; the value itself is
      // read on the next line.
      if (!yes) break;
      if (*yes) {
        const bool in_list = std::ranges::any_of(frame.world.members, [&](const auto& r) { return r.first == candidate; });
        // The member stays away if the answer bit is unset, or if the frame's member list already
        // holds five or more and this one is not among them. With four listed, a member with the
        // bit set joins; with five, it must already be listed.
        if (!party_save_bit(frame, kAnswers, candidate)) c.step = 20;
        else if (frame.world.members.size() >= 5) c.step = in_list ? 30 : 20;
        else c.step = 30;
      } else {
        c.step = 6;
      }
      break;
    }
    case 6:
      back_to_list(c, list);
      break;
    case 20:
    // Both outcomes share the calling message, and the increment at the end keeps them apart: 20
    // goes to 21, 30 goes to 31.
    case 30: {
      if (c.window_state != 0) break;
      list.width = 9;
      if (c.step == 30) {
        // The variant is -1 when the candidate is listed with flag 0, and otherwise 0. Step 32
        // uses it to choose the answer's text and voice.
        w.join_variant = 0;
        for (const auto& [id, flag] : frame.world.members)
          if (id == candidate && flag == 0) w.join_variant = -1;
      }
      const auto& call = state.personal.party_in_info[1];
      party_say(state, frame, call[0], call[1], true);
      c.sub_counter = 0;
      // The join is sent with the calling message, ahead of step 31, which looks for the candidate
      // among the party's slots.
      if (c.step == 30) frame.push({kJoin, candidate});
      ++c.step;
      break;
    }
    case 21:
      // The counter is compared before it is raised: the first visit tests 0 and the 42nd tests
      // 41, the first value above 40.
      if (c.sub_counter++ > kNoShowAfter) {
        const auto& n = party_flow::help_entry(texts_of(state).warnings, 4);
        std::array<desktop::OptText, 4> t{fm::opt_text(n[0]), fm::opt_text(n[1]), fm::opt_text(n[2]), std::nullopt};
        c.box.say(t, frame_names(frame));
        c.step = 22;
      }
      break;
    case 22:
      // Returns to the list rather than to the entry checks, so another member can be called at
      // once.
      if (box_answered(state, frame)) item_flow::close_message(state), c.sub_lists = {-1, -1}, c.step = 1;
      break;
    // Copies the new member into the controller's own party rows, in the slot where the frame has
    // it. Member 0 is entered as 18 while the save's face flag is zero. If no slot holds the
    // candidate, nothing is written and the sequence goes on.
    case 31: {
      for (std::size_t slot = 0; slot < 3; ++slot) {
        if (frame.world.party_rows[slot] != candidate) continue;
        const bool face_flag = fm::save_byte(frame, kFaceFlag) != 0;
        c.party_rows[slot] = candidate == 0 ? (face_flag ? 0 : 18) : candidate;
        break;
      }
      c.step = 32;
      if (c.sub_counter < kCallShown) ++c.sub_counter;
      break;
    }
    case 32:
      // The test is for equality so that the message is closed once. Step 31 has left the counter
      // at 1, so the 40th visit closes the message and the 51st brings the answer.
      if (c.sub_counter == kCallShown) item_flow::close_message(state);
      if (c.sub_counter > kAnswerAfter) {
        // The variant picks the pair of tables and the story byte picks within it: variant -1 with
        // a nonzero story byte gives 2 + 1 = row 3.
        const std::int32_t row = (w.join_variant != 0 ? 2 : 0) + (story_byte(frame, candidate) != 0 ? 1 : 0);
        say_member_line(state, frame, row, candidate, pc_name_text(frame, candidate), w.join_variant != 0 ? 1 : 0);
        c.step = 33;
      }
      ++c.sub_counter;
      break;
    case 10:
      if (box_answered(state, frame)) item_flow::close_message(state), back_to_parent(state);
      break;
    case 33:
      // After a successful call the menus close altogether, unlike the warning in step 10, which
      // goes back to the parent menu.
      if (box_answered(state, frame)) return party_flow::close_all(state, frame, party_flow::kPartyClose);
      break;
    default: break;
  }
  return std::nullopt;
}

// Lists the members in slots 1 and 2, asks about the chosen one, lets it say farewell and then
// removes it. The slot is remembered in w.selected, since rows and slots differ when slot 1 is
// empty.
std::optional<MenuStep> party_remove_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  PartyMenuWords& w = c.party_words;
  // The clamp keeps the array index valid for the two reads below. leave_slot gets the raw value
  // and does its own range test.
  const auto selected_slot = [&] { return std::size_t(std::clamp<std::int32_t>(w.selected, 0, 2)); };
  switch (c.step) {
    case 0:
      list.display = 4;
      if (filled_slots(frame) < 2) {
        show_party_warning(state, frame, 1, 2);
        c.step = 10;
      } else {
        w.saved_cursor = 0;
        c.step = 1;
      }
      break;
    case 1: {
      c.window_state = 1, c.window_transition = 1;
      Bytes rows;
      // The loop ends at the first row without a member, so n is both the next row to ask for and
      // the final number of rows. The names are rebuilt on each return to this step.
      std::int16_t n = 0;
      for (; auto row = party_member_row(frame, n); ++n) append_menu_text(rows, row->card->name, 16);
      c.layers.texts[fm::kRowLayer] = std::move(rows);
      list.display = 7;
      list.cursor_row = w.saved_cursor;
      list.rows_shown = n;
      c.step = 2;
      break;
    }
    case 2: {
      cursor_step_grid(state, 0, 0, false, frame);
      const Answer a = town_menu::pad_answer(frame);
      if (a == Answer::Cancel) {
        c.window_transition = 3;
        back_to_parent(state);
      } else if (a == Answer::Confirm) {
        // The slot is stored instead of the row, because the later steps read the party by slot.
        if (list.cursor_row >= 0)
          if (auto row = party_member_row(frame, list.cursor_row)) w.selected = std::int16_t(row->slot);
        w.saved_cursor = list.cursor_row;
        c.window_state = 3, c.window_transition = 3;
        c.sub_lists = {-1, -1};
        c.step = 3;
      }
      break;
    }
    case 3:
      if (c.window_state == 0) c.step = 4;
      break;
    case 4: {
      ask_answers(state);
      const auto& q = texts_of(state).remove_question;
      // An empty slot gives an empty name, so the question can still be put together.
      const auto& card = frame.world.party[selected_slot()];
      party_say(state, frame, joined(q[0], card ? std::span<const std::uint8_t>(card->name) : std::span<const std::uint8_t>{}, q[1]),
                {}, true);
      c.step = 5;
      break;
    }
    case 5:
      // The condition is true once there is an answer; the answer itself then picks the farewell
      // or the way back to the list.
      if (const std::optional<bool> yes = question_answer(state, frame)) c.step = *yes ? 20 : 6;
      break;
    case 6:
      back_to_list(c, list);
      break;
    case 20:
      if (c.window_state == 0) {
        list.width = 9;
        // The wait for the closed window comes first, so the farewell does not start over the
        // answers. The member's number is read while the slot is still filled.
        const std::int32_t member = frame.world.party_rows[selected_slot()];
        farewell(state, frame, member, pc_name_text(frame, member));
        c.step = 21;
      }
      break;
    case 21:
      if (box_answered(state, frame)) {
        // The member is removed after the farewell has been answered, and the menus close in the
        // same frame.
        leave_slot(frame, w.selected);
        return party_flow::close_all(state, frame, party_flow::kPartyClose);
      }
      break;
    case 10:
      if (box_answered(state, frame)) item_flow::close_message(state), back_to_parent(state);
      break;
    default: break;
  }
  return std::nullopt;
}

// Asks one question for the whole party, then walks slots 1 and 2 with a farewell and a leave for
// each filled one. Steps 21 and 22 alternate until the slot number reaches 3.
std::optional<MenuStep> party_dismiss_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  PartyMenuWords& w = c.party_words;
  switch (c.step) {
    case 0:
      list.display = 4;
      if (filled_slots(frame) < 2) {
        show_party_warning(state, frame, 1, 2);
        c.step = 10;
        break;
      }
      c.window_transition = 1;
      list.display = 11;
      party_say(state, frame, texts_of(state).dismiss_question[0], {}, true);
      c.layers.texts[fm::kRowLayer] = state.personal.yes_no;
      list.cursor_row = 0;
      c.step = 1;
      c.sub_counter = 0;
      break;
    case 1: {
      cursor_step_grid(state, 0, 0, false, frame);
      const Answer a = town_menu::pad_answer(frame);
      if (a == Answer::None) break;
      item_flow::close_message(state);
      // There is no list to return to here, so a no, by cancel or by the second row, goes straight
      // back to the parent menu.
      if (a == Answer::Cancel || list.cursor_row != 0) {
        c.window_transition = 3;
        back_to_parent(state);
      } else {
        c.window_state = 3, c.window_transition = 3;
        c.sub_lists = {-1, -1};
        c.step = 20;
      }
      break;
    }
    case 20:
      // From here saved_cursor is a slot number. It starts at 1, which keeps slot 0 out of the
      // dismissal.
      if (c.window_state == 0) list.width = 9, w.saved_cursor = 1, c.step = 21;
      break;
    case 21: {
      // The saved cursor counts the slots now; an empty one is passed over next frame.
      const std::int16_t slot = w.saved_cursor;
      // The end of the walk. With slot 1 empty and slot 2 filled, the values run 1, 2, then 3
      // after the farewell, and the menus close.
      if (slot >= 3 || slot < 0) return party_flow::close_all(state, frame, party_flow::kPartyClose);
      const auto& card = frame.world.party[std::size_t(slot)];
      if (!card) {
        ++w.saved_cursor;
        break;
      }
      farewell(state, frame, card->member, card->name);
      c.step = 22;
      break;
    }
    case 22:
      if (box_answered(state, frame)) {
        // The leave needs the current slot number, so it must come before the increment.
        leave_slot(frame, w.saved_cursor);
        ++w.saved_cursor;
        c.step = 21;
      }
      break;
    case 10:
      if (box_answered(state, frame)) item_flow::close_message(state), back_to_parent(state);
      break;
    default: break;
  }
  return std::nullopt;
}

// Encodes the party menus' texts. The lists keep their source order, because the menus above pick
// help, warnings and member lines by index.
PartyTexts party_texts(const FieldUi& f) {
  auto enc = [](std::string_view s) { return sjis::encode(s); };
  // A short row leaves its missing places empty, and entries after the third are dropped.
  auto three = [&](const fieldui::Texts& row) {
    std::array<Bytes, 3> out{};
    for (std::size_t i = 0; i < 3 && i < row.size(); ++i) out[i] = enc(row[i]);
    return out;
  };
  auto two = [&](const fieldui::Texts& row) {
    return std::array<Bytes, 2>{row.size() > 0 ? enc(row[0]) : Bytes{}, row.size() > 1 ? enc(row[1]) : Bytes{}};
  };
  PartyTexts t;
  for (const fieldui::Texts& row : f.party_help) t.help.push_back(three(row));
  for (const fieldui::Texts& row : f.party_warn) t.warnings.push_back(three(row));
  const std::span<const fieldui::Texts> out(f.party_out_info);
  // The result is not used. The reach for entry 1 comes ahead of the two plain span indexings
  // below, which do no bounds check of their own.
  store::element(out, 1);
  t.remove_question = two(out[0]);
  t.dismiss_question = two(out[1]);
  // The position in this array is the row that say_member_line takes, so the order must not
  // change.
  const std::array<const MsgRecords*, 6> tables{&f.spc_msg0, &f.spc_msg1, &f.spc_msg2,
                                                &f.spc_msg3, &f.spc_msg4, &f.spc_msg5};
  for (std::size_t i = 0; i < tables.size(); ++i)
    for (const std::optional<qrEvMsgData>& r : *tables[i]) {
      if (!r) {
        // An absent record still takes up a place; without it, the members after it would be found
        // under the wrong numbers.
        t.member_lines[i].emplace_back();
        continue;
      }
      // The record's value becomes the flags handed to the box. Empty lines are then cut from the
      // end but kept in the middle, so "a", "", "b", "" becomes three lines.
      MemberLines lines{std::int32_t(r->value), {}};
      if (r->str)
        for (const std::string_view s : *r->str) lines.lines.push_back(enc(s));
      while (!lines.lines.empty() && lines.lines.back().empty()) lines.lines.pop_back();
      t.member_lines[i].push_back(std::move(lines));
    }
  return t;
}

void install_party_menus(MenuHandlers& handlers) {
  handlers.slot(kPartyMenu).update = &party_menu_update;
  handlers.slot(kInviteMenu).update = &party_invite_update;
  handlers.slot(kRemoveMenu).update = &party_remove_update;
  handlers.slot(kDismissMenu).update = &party_dismiss_update;
}

}  // namespace tovel::fieldui
