// The calls the menus share to pause and resume the field, change the partner the menu is
// about and post the party's chat lines.
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/ctrl.h"
#include "tovel/fieldui/frame.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {
constexpr std::uint64_t kNoPartner = 12, kPartner = 13;
}

void goto_menu(FieldUiState& state, MenuId id) {
  MenuController& c = state.ctrl;
  c.requested = id;
  menu_list(c.lists, id).parent = static_cast<std::int16_t>(c.current);
  c.step = 0, c.sub_counter = 0;
  c.window_state = 3;
  c.sub_lists = {};
}

void open_child_menu(FieldUiState& state) {
  MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  const std::size_t at = list.cursor_row < 0 ? 0 : static_cast<std::size_t>(list.cursor_row);
  if (at >= list.items.size()) {
    c.requested = kNoMenu;
  } else {
    const auto child = static_cast<MenuId>(list.items[at]);
    c.requested = child;
    if (child != kNoMenu) {
      menu_list(c.lists, child).parent = static_cast<std::int16_t>(c.current);
      c.step = 0, c.sub_counter = 0;
    }
  }
  c.window_state = 3;
  c.sub_lists = {};
}

namespace {

void open_menu(FieldUiState& state, MenuId id, const FieldUiFrame& frame, bool quiet) {
  MenuController& c = state.ctrl;
  c.open_request = 0xFFFF;
  c.current = c.requested = id;
  menu_list(c.lists, id).parent = -1;
  if (!quiet) c.window_state = 1;
  c.allow_state = 3;
  c.step = 0, c.sub_counter = 0, c.top_disabled = 0;
  if (c.hold == 0) pause_field(state, frame);
  // The menus that open over another one open without the sound.
  const bool silent = id == 75 || id == 78 || id == 80 || id == 83 || id == 84 || id == 85;
  if (!quiet && !silent) frame.push({.kind = event_kind::kSound, .a = 16});
  c.sub_lists = {};
}

}  // namespace

void open_menu_now(FieldUiState& state, MenuId id, const FieldUiFrame& frame) { open_menu(state, id, frame, false); }
void open_menu_quiet(FieldUiState& state, MenuId id, const FieldUiFrame& frame) { open_menu(state, id, frame, true); }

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
  if (next != now) {
    frame.previous_subject = std::move(frame.subject);
    frame.subject = record;
  }
  if (record)
    frame.push({.kind = kPartner, .a = next});
  else
    frame.push({.kind = kNoPartner});
}

void post_chat_line(FieldUiState& state, const FieldUiFrame& frame, std::span<const std::uint8_t> text) {
  if (const auto& first = frame.world.party[0]) {
    const desktop::PlayerNames names =
        frame.context ? desktop::PlayerNames::from_save(*frame.context) : desktop::PlayerNames{};
    state.ctrl.chat.set(first->reference, text, frame.font ? frame.font : &state.font, names);
  }
  frame.push({.kind = event_kind::kChatText, .text = Bytes(text.begin(), text.end())});
}

}  // namespace tovel::fieldui
