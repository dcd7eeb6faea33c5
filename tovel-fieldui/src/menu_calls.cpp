// The calls the menus share to pause and resume the field, change the partner the menu is
// about and post the party's chat lines.
#include <array>

#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/ctrl.h"
#include "tovel/fieldui/frame.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

// Menu changes are made by writing the controller and queueing events on the frame. Going to
// another menu or closing records a request and sets the window state to 3, without writing
// current here, while opening a menu writes current at once. The hold word ties both ends
// together: pause_field sets it, open_menu skips the pause when it is already set, and the closing
// calls decide from it whether to queue the resume event.
constexpr MenuId kLeaveMenu = 10;
constexpr std::int16_t kLeaveAction = 14;

}  // namespace

// hold is read before display_pass, which gets the whole state, so the resume event and the
// returned flag rest on the same value.
bool close_to_field(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  c.requested = kNoMenu;
  c.window_state = 3;
  c.cover_state = 3;
  const bool paused = c.hold == 1;
  if (paused) frame.push({.kind = event_kind::kResume});
  display_pass(state, frame);
  return paused;
}

void goto_menu(FieldUiState& state, MenuId id) {
  MenuController& c = state.ctrl;
  c.requested = id;
  // current still names the menu being left, because the switch is merely requested; that makes it
  // the parent of the target.
  menu_list(c.lists, id).parent = static_cast<std::int16_t>(c.current);
  c.step = 0, c.sub_counter = 0;
  c.window_state = 3;
  c.host_open = 0;
  c.member_equipment = 0;
  c.sub_lists = {};
}

// A returned step means leaving was locked and the menus are closing to the field; nullopt means
// the request written here stands.
std::optional<MenuStep> open_child_menu(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  // A negative cursor counts as row 0. With three items, -1 picks items[0], while row 3, or any
  // row of an empty list, requests kNoMenu.
  const std::size_t at = list.cursor_row < 0 ? 0 : static_cast<std::size_t>(list.cursor_row);
  if (at >= list.items.size()) {
    c.requested = kNoMenu;
  } else {
    const auto child = static_cast<MenuId>(list.items[at]);
    c.requested = child;
    if (child == kLeaveMenu && frame.context) {
      // Leaving is an action the world may lock: the try is noted either way.
      desktop::SaveContext& game = *frame.context;
      if (game.trigger_id() < 0) game.set_trigger_id(kLeaveAction);
      // Bit 14 of the mask (0x4000) locks leaving. close_to_field then writes kNoMenu over the
      // child requested above, and complete is 1 if the field was paused.
      if (game.lock_mask() >> kLeaveAction & 1) {
        MenuStep closed = MenuStep::make(0);
        closed.complete = close_to_field(state, frame) ? 1 : 0;
        return closed;
      }
    }
    // An item may itself be kNoMenu; it has no list to give a parent, and the step counters stay
    // as they are.
    if (child != kNoMenu) {
      menu_list(c.lists, child).parent = static_cast<std::int16_t>(c.current);
      c.step = 0, c.sub_counter = 0;
    }
  }
  c.window_state = 3;
  c.host_open = 0;
  c.sub_lists = {};
  return std::nullopt;
}

MenuStep close_menu(FieldUiState& state, FieldUiFrame& frame,
                    std::span<const std::uint8_t, MenuStep::kCloseBytes> bytes) {
  return MenuStep::close(close_to_field(state, frame), bytes);
}

namespace {

// A menu opened here has no parent (-1). Quiet drops both the sound and the change of window
// state, whereas the silent ids below drop the sound alone.
void open_menu(FieldUiState& state, MenuId id, const FieldUiFrame& frame, bool quiet) {
  MenuController& c = state.ctrl;
  c.open_request = 0xFFFF;
  c.current = c.requested = id;
  menu_list(c.lists, id).parent = -1;
  if (!quiet) c.window_state = 1;
  c.allow_state = 3;
  c.step = 0, c.sub_counter = 0, c.top_disabled = 0;
  // With hold already set, a menu opened over another does not queue the pause events a second
  // time.
  if (c.hold == 0) pause_field(state, frame);
  // The menus that open over another one open without the sound.
  const bool silent = id == 75 || id == 78 || id == 80 || id == 83 || id == 84 || id == 85;
  if (!quiet && !silent) frame.push({.kind = event_kind::kSound, .a = 16});
  c.sub_lists = {};
}

}  // namespace

void open_menu_now(FieldUiState& state, MenuId id, const FieldUiFrame& frame) { open_menu(state, id, frame, false); }
void open_menu_quiet(FieldUiState& state, MenuId id, const FieldUiFrame& frame) { open_menu(state, id, frame, true); }

// hold is not tested here, so a caller that may already have paused must check it first, as
// open_menu does.
void pause_field(FieldUiState& state, const FieldUiFrame& frame) {
  frame.push({.kind = event_kind::kPause});
  frame.push({.kind = event_kind::kHold, .a = 1});
  frame.push({.kind = event_kind::kFade});
  state.ctrl.hold = 1;
}

bool resume_field(FieldUiState& state, FieldUiFrame& frame) {
  const bool paused = state.ctrl.hold != 0;
  if (paused) frame.push({.kind = event_kind::kResume});
  display_pass(state, frame);
  return paused;
}

void set_partner_record(FieldUiFrame& frame, const std::optional<CharaView>& record) {
  const std::int32_t now = frame.subject ? frame.subject->reference : 0;
  const std::int32_t next = record ? record->reference : 0;
  // Reference 0 stands for no partner. Going from 5 to 7 keeps 5 as the previous subject; naming 7
  // again leaves both records alone, yet the event below is still queued.
  if (next != now) {
    frame.previous_subject = std::move(frame.subject);
    frame.subject = record;
  }
  if (record)
    frame.push({.kind = event_kind::kPartner, .a = next});
  else
    frame.push({.kind = event_kind::kNoPartner});
}

void push_codes_as_events(std::vector<FieldUiEvent>& events, std::span<const desktop::MenuCode> codes) {
  for (const desktop::MenuCode& code : codes) {
    // Code 255 ends the list, and codes other than sound and confirm are dropped.
    if (code.code == 255) break;
    if (code.code == desktop::kCodeSound) events.push_back({event_kind::kSound, static_cast<std::int32_t>(code.a)});
    if (code.code == desktop::kCodeConfirm) events.push_back({event_kind::kConfirm});
  }
}

void push_codes_as_events(const FieldUiFrame& frame, std::span<const desktop::MenuCode> codes) {
  push_codes_as_events(*frame.events, codes);
}

void push_event_21(const FieldUiFrame& frame, std::int32_t reference, std::int16_t value) {
  frame.push({.kind = event_kind::kTurn, .a = reference, .b = value});
}

void push_event_58(const FieldUiFrame& frame, std::span<const std::uint8_t, 16> record) {
  std::array<std::int32_t, 4> words{};
  // Four bytes make one word, lowest first: 01 02 03 04 gives 0x04030201. The shift is done
  // unsigned so that a high fourth byte can reach the sign bit.
  for (std::size_t i = 0; i < 16; ++i) words[i / 4] |= std::int32_t(std::uint32_t{record[i]} << (8 * (i % 4)));
  frame.push({.kind = event_kind::kRecord, .a = words[0], .b = words[1], .c = words[2], .d = words[3]});
}

// With no first party member the chat box is left alone, but the text event is still queued with
// its own copy of the bytes.
void post_chat_line(FieldUiState& state, const FieldUiFrame& frame, std::span<const std::uint8_t> text) {
  if (const auto& first = frame.world.party[0]) {
    const desktop::PlayerNames names =
        frame.context ? desktop::PlayerNames::from_save(*frame.context) : desktop::PlayerNames{};
    state.ctrl.chat.set(first->reference, text, frame.font ? frame.font : &state.font, names);
  }
  frame.push({.kind = event_kind::kChatText, .text = Bytes(text.begin(), text.end())});
}

}  // namespace tovel::fieldui
