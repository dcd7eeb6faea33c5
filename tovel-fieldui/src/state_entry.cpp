// The entry points besides the frame: the world's menu requests, the event host's
// methods, the banner, drain results, the lists across areas and the fade continuation.
#include <algorithm>
#include <atomic>

#include "tovel/data/log.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/menus/leave.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

constexpr log::Target kStateLog{"tovel_fieldui::state"};

constexpr std::int32_t kTagKind1 = 0x1000000, kTagKind0 = 0x5000000;

// The menus that talk to the world's character that asked for them.
bool talks(std::uint16_t menu) {
  switch (menu) {
    case 21:
    case 23:
    case 27:
    case 44:
    case 45:
    case 46: return true;
    default: return false;
  }
}

}  // namespace

void FieldUiState::set_slot_mode(bool on) {
  // Only the change from on to off closes the slot; switching off twice does nothing more.
  if (slot_mode && !on) slot.close();
  slot_mode = on;
}

// Packs four yes or no answers, one to a byte, at bits 0, 8, 16 and 24. An idle controller with
// only the lock on gives 0x01000001. A pending request for menu 74 counts as not idle.
std::uint32_t FieldUiState::world_flags() const {
  std::uint32_t flags = 0;
  if (ctrl.idle() && ctrl.open_request != 74) flags |= 1u;
  if (ctrl.menu_ban != 0) flags |= 1u << 8;
  if (ctrl.ban_override != 0) flags |= 1u << 16;
  if (ctrl.lock_on != 0) flags |= 1u << 24;
  return flags;
}

// Requests are applied in order to single fields, so when several open a menu the last one wins.
// Whatever follows a kEnd entry is ignored.
void FieldUiState::world_requests(std::span<const WorldMenuRequest> requests, std::int32_t first_entry) {
  MenuController& c = ctrl;
  const auto target = [&c](std::int32_t kind, std::int32_t id) {
    c.talk_kind = kind;
    c.talk_id = id;
    // The low 24 bits hold the id and the tag sits above them: id 0x12 becomes 0x1000012 for kind
    // 1 and 0x5000012 otherwise. The mask keeps a large or negative id from spilling into the tag.
    c.talk_tagged = (id & 0xFFFFFF) | (kind == 1 ? kTagKind1 : kTagKind0);
  };
  for (const WorldMenuRequest& r : requests) {
    if (r.kind == WorldMenuRequest::kEnd) break;
    switch (r.kind) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4: {
        // Only kinds 0 and 3 name a new talk target, and only for the menus in talks(); the other
        // combinations leave the previous target standing.
        if (talks(r.menu)) {
          if (r.kind == 0) target(1, r.first_id);
          if (r.kind == 3) target(0, r.first_id);
        }
        c.open_request = r.menu;
        // Menu 40 gets 0, menu 21 gets 1 only when first_entry is 0, and the rest get 1.
        c.open_request_arg = r.menu == 40 ? 0 : r.menu == 21 ? (first_entry == 0 ? 1 : 0) : 1;
        c.host_open = 1;
        break;
      }
      case 5:
        target(0, r.second_id);
        c.open_request = 22;
        c.open_request_arg = 1;
        c.host_open = 1;
        break;
      case 6: {
        // The entry byte indexes a table of five menus; a byte past it opens nothing.
        static constexpr std::uint16_t kMenus[] = {24, 26, 24, 24, 25};
        // Only the low byte counts, so 0x0104 is entry 4 and opens menu 25.
        const std::uint16_t n = r.menu_or_arg & 0xFF;
        if (n >= std::size(kMenus)) {
          // The flag is static, so the warning is logged once per process, however many requests
          // or states run into it.
          static std::atomic<bool> told{false};
          if (!told.exchange(true)) kStateLog.warn("world menu request 6 with entry {}", n);
          break;
        }
        target(0, r.first_id);
        c.open_request = kMenus[n];
        c.open_request_arg = 1;
        c.host_open = 1;
        break;
      }
      case 9:
        c.open_request = r.menu_or_arg;
        c.open_request_arg = 0;
        c.host_open = 1;
        break;
      case 10: c.lock_on = 0; break;
      default: break;
    }
  }
}

std::optional<gs::GsFrame> FieldUiState::event_message_frame() {
  if (!slot_mode || !slot.box) return std::nullopt;
  // The codes go out as events before the frame is built, and clearing them keeps the next call
  // from sending them again.
  push_codes(slot.codes);
  slot.codes.clear();
  return desktop::message_frame(slot);
}

void FieldUiState::push_codes(std::span<const desktop::MenuCode> codes) {
  push_codes_as_events(events, codes);
}

void FieldUiState::flash() { ctrl.fade.flash(8, 0x3040c0c0u); }

void FieldUiState::set_drain_results(std::span<const std::int32_t> values, std::int64_t count) {
  const std::size_t n = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, 17));
  // Slots without a value read -1. The stored count is the clamped one, not the number copied: a
  // count of 5 with three values leaves two slots at -1 and drain_count at 5.
  ctrl.drain_results.fill(-1);
  std::copy_n(values.begin(), std::min(n, values.size()), ctrl.drain_results.begin());
  ctrl.drain_count = static_cast<std::int64_t>(n);
}

void FieldUiState::set_drain_side_effect(std::int32_t kind, std::int32_t value, std::uint8_t selector) {
  ctrl.drain.kind = kind;
  ctrl.drain.value = value;
  ctrl.drain.selector = selector;
  ctrl.drain.done = true;
}

void FieldUiState::start_banner(std::int32_t kind, std::int32_t a, std::int32_t b) {
  Banner fresh;
  if (kind == 1) {
    fresh.style_a = 33, fresh.style_b = 0;
  } else if (kind == 2) {
    // This pair looks the same as kind 1. A kind other than 1 or 2 keeps the default styles, yet
    // still replaces a banner that is running.
    if (a == 4 && b == 0)
      fresh.style_a = 33, fresh.style_b = 0;
    else
      fresh.style_a = 0, fresh.style_b = 5;
  }
  banner = std::move(fresh);
}

std::vector<std::int32_t> FieldUiState::chat_speakers() const {
  std::vector<std::int32_t> ids;
  // One id per line still showing, in slot order, so a speaker with two lines appears twice.
  for (const ChatLine& line : ctrl.chat.slots)
    if (line.timer > 0) ids.push_back(line.speaker);
  return ids;
}

void FieldUiState::restore_lists(const MenuListSnapshot& snapshot) {
  restore_menu_lists(ctrl.lists, snapshot.lists);
  ctrl.book_words = snapshot.words;
}

void FieldUiState::menu_ban(bool on) {
  // Sets both bans together; target_forbid can change the target ban alone afterwards.
  ctrl.menu_ban = ctrl.target_ban = on ? 1 : 0;
  ctrl.allow_state = ctrl.dim_state = on ? 0 : 1;
}

void FieldUiState::open_menu(std::uint16_t id) {
  ctrl.open_request = id;
  ctrl.open_request_arg = 1;
  ctrl.host_open = 1;
}

void FieldUiState::item_get_menu() {
  ctrl.open_request = 29;
  ctrl.open_request_arg = 0;
  ctrl.host_open = 1;
}

void FieldUiState::target_forbid(std::int16_t value) { ctrl.target_ban = value; }
void FieldUiState::noise(std::int16_t value) { ctrl.noise = value; }
void FieldUiState::play_pass_done() { ctrl.noise = 1; }

// A small state machine carried in the step's word: the low byte is the state, the next its
// argument, the high 32 bits the layer. The default state leads to 1, which starts the layer, then
// 2, which waits for it; 3 ends the hold and 4 leaves. Returning a step asks to be called again,
// and nullopt ends the chain.
std::optional<MenuStep> FieldUiState::fade_step(FieldUiFrame& frame, const MenuStep& step) {
  const std::uint64_t w = step.word();
  const std::uint8_t sub = w & 0xFF;
  const std::uint8_t argument = (w >> 8) & 0xFF;
  const std::uint32_t n = static_cast<std::uint32_t>(w >> 32);
  // The shift binds before the or, so layer 1 and state 2 give 0x100000002. The argument byte is
  // not carried over.
  const auto again = [n](std::uint8_t next) { return MenuStep::make(MenuStep::kFade, std::uint64_t{n} << 32 | next); };
  const auto finish = [this]() -> std::optional<MenuStep> {
    ctrl.phase = 12;
    ctrl.sub_phase = 5;
    ctrl.step = 1;
    return std::nullopt;
  };
  switch (sub) {
    case 1: {
      frame.push({event_kind::kPause});
      frame.push({event_kind::kHold, 1});
      frame.push({event_kind::kFade});
      ctrl.hold = 1;
      // A layer number out of range skips the fade, but the pause and hold above have already gone
      // out.
      if (n >= ctrl.fade.layers.size()) return finish();
      demo::FadeLayer& layer = ctrl.fade.layers[n];
      layer.counter = 0;
      layer.length = 10;
      layer.flags = demo::FadeLayer::kActive;
      display_pass(*this, frame);
      return again(2);
    }
    case 2: {
      if (n >= ctrl.fade.layers.size()) return finish();
      demo::FadeLayer& layer = ctrl.fade.layers[n];
      if (layer.counter < layer.length) {
        display_pass(*this, frame);
        // The same step goes back unchanged, so the next call lands here again until the counter
        // reaches the length.
        return step;
      }
      layer.flags = 0;
      return finish();
    }
    case 3:
      // close_key_item passes 1 here only when a hold was on, so a hold that was never taken is
      // not released.
      if (step.b1() != 0) {
        ctrl.hold = 0;
        frame.push({event_kind::kHold, 0});
        frame.push({event_kind::kResume});
      }
      ctrl.host_open = 0;
      return std::nullopt;
    case 4:
      // A leave code the host hands back: its second byte is the way of leaving.
      ctrl.leave_way = argument;
      return leave_finish(*this, frame, step, argument);
    default:
      ctrl.hold = 0;
      frame.push({event_kind::kHold, 0});
      display_pass(*this, frame);
      return again(1);
  }
}

void FieldUiState::say_key_item(std::span<const Bytes> pieces, const desktop::SaveContext& context) {
  std::array<desktop::OptText, 4> texts{};
  // At most two pieces are used; the remaining texts stay empty.
  for (std::size_t i = 0; i < 2 && i < pieces.size(); ++i) texts[i] = desktop::TextBytes(pieces[i]);
  ctrl.box.say_hold(texts, desktop::PlayerNames::from_save(context));
}

std::optional<MenuStep> FieldUiState::close_key_item(FieldUiFrame& frame) {
  const bool held = ctrl.hold != 0;
  ctrl.requested = kNoMenu;
  ctrl.window_state = 3;
  ctrl.cover_state = 3;
  if (held) frame.push({event_kind::kResume});
  display_pass(*this, frame);
  return MenuStep::make(MenuStep::kFade, 3, held ? 1 : 0);
}

}  // namespace tovel::fieldui
