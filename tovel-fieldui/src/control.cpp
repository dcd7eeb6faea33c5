// The control sequence: the short script an item's use leaves for the field UI. The world
// writes the steps; this plays them one a time over the following frames (sounds, waits,
// texts, a readable item's pages, the record book, menu changes) and, once the queue has
// run dry, leaves the menus the way the menu that began the use chose.
#include <utility>

#include <fmt/format.h>

#include "tovel/data/log.h"
#include "tovel/desktop/mail.h"
#include "tovel/fieldui/ctrl.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

namespace step = battle::item::step;

constexpr log::Target kControlLog{"tovel_fieldui::control"};

// The step states.
enum : std::uint32_t {
  kTakeNext = 0, kCountDown = 1, kMessage = 2, kRelease = 3, kPartyWait = 4, kCreatureWait = 5, kRideWait = 6,
  kMapWait = 7, kPages = 8, kBook = 9
};
// A timed wait lasts at least this many frames.
constexpr std::int32_t kMapWaitFrames = 20;

// The ways an ended control sequence leaves the menus, by the end mode the menu chose.
std::optional<MenuStep> end_sequence(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  c.queue = NoSequence{};
  const bool held = c.hold != 0;
  switch (c.end_mode) {
    case 0: {
      c.allow_state = 1;
      if (held) frame.push({event_kind::kResume});
      display_pass(state, frame);
      return MenuStep::make(3, 0, held ? 0 : 1);
    }
    case 1:
    case 3: {
      c.requested = kNoMenu;
      c.window_state = 3;
      c.cover_state = 3;
      if (c.hold == 1) frame.push({event_kind::kResume});
      display_pass(state, frame);
      if (c.end_mode == 3) return MenuStep::make(MenuStep::kFade, 3);
      MenuStep done = MenuStep::make(0);
      done.complete = c.hold == 1 ? 1 : 0;
      return done;
    }
    case 4: c.phase = 12; return std::nullopt;
    case 5: {
      const int layer = c.fade.fade_to(10, 0, 0x80000000u);
      frame.push({event_kind::kResume});
      display_pass(state, frame);
      return MenuStep::make(MenuStep::kFade, std::uint64_t(std::uint32_t(layer)) << 32 | 2);
    }
    default: return std::nullopt;
  }
}

// A held frame: drawn now, and the step runs again next frame.
std::optional<MenuStep> held(FieldUiState& state, FieldUiFrame& frame) {
  display_pass(state, frame);
  return MenuStep::make(14);
}

desktop::OptText line(const Bytes& text) {
  return text.empty() ? std::nullopt : desktop::OptText(desktop::TextBytes(text));
}

// The status line: the stat's name, the rise or fall word, the amount's digits and the
// full stop. A stat past the list leaves its name out.
Bytes status_line(const ControlTexts& texts, std::int32_t stat, std::int32_t amount) {
  Bytes out;
  const auto append = [&out](const Bytes& piece) { out.insert(out.end(), piece.begin(), piece.end()); };
  const std::size_t at = stat < 0 ? 0 : std::size_t(stat);
  if (at < texts.status_up.size()) append(texts.status_up[at]);
  const std::size_t word = amount < 0 ? 1 : 0;
  if (word < texts.status_up.size()) append(texts.status_up[word]);
  // The magnitude as unsigned, so the lowest amount keeps its digits.
  const std::uint32_t magnitude = amount < 0 ? 0u - std::uint32_t(amount) : std::uint32_t(amount);
  const std::string digits = fmt::format("{}", magnitude);
  out.insert(out.end(), digits.begin(), digits.end());
  append(texts.full_stop);
  return out;
}

// Command 10: one of the five information texts in the own box, held until answered.
void open_info(FieldUiState& state, const FieldUiFrame& frame, const battle::item::ItemInfo& info) {
  static const ControlTexts kNoTexts;
  const ControlTexts& texts = frame.personal ? frame.personal->control : kNoTexts;
  std::array<desktop::OptText, 4> lines{};
  Bytes composed;
  if (const auto* up = std::get_if<battle::item::StatusUp>(&info)) {
    composed = status_line(texts, up->stat, up->amount);
    lines[0] = line(composed);
  } else if (std::holds_alternative<battle::item::TrapDischarge>(info)) {
    lines[0] = line(texts.trap_discharge);
  } else if (std::holds_alternative<battle::item::ShowMap>(info)) {
    lines[0] = line(texts.show_map);
  } else if (std::holds_alternative<battle::item::EpitaphUnknown>(info)) {
    lines[0] = line(texts.epitaph_unknown);
  } else {
    for (std::size_t i = 0; i < 3; ++i) lines[i] = line(texts.install_warn[i]);
  }
  state.ctrl.box.say_hold(lines, frame_names(frame));
}

// Command 34: the pages of a readable item, its second list for the parody. An item
// without pages shows none and the list ends after its delays.
PageList item_pages(const FieldUiFrame& frame, const step::Epitaph& epitaph) {
  PageList list;
  if (!frame.personal) return list;
  for (const ControlTexts::ItemPages& row : frame.personal->control.item_pages) {
    if (row.item != epitaph.item) continue;
    const std::vector<Message>& pages = epitaph.parody ? row.second : row.first;
    list.pages.assign(pages.begin(), pages.end());
    break;
  }
  return list;
}

// The page list's frame; always held.
void page_step(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  PageList& list = *c.pages;
  switch (list.phase) {
    case 0:
      if (list.delay > 0) {
        --list.delay;
      } else if (list.index < list.pages.size()) {
        const std::array<Bytes, 3>& page = list.pages[list.index];
        c.box.say_hold({line(page[0]), line(page[1]), line(page[2]), std::nullopt}, frame_names(frame));
        list.phase = 1, list.delay = 5;
      } else {
        c.box.close();
        list.phase = 3, list.delay = 8;
      }
      break;
    case 1:
      if (list.delay > 1)
        --list.delay;
      else
        list.phase = 2;
      break;
    case 2:
      if (frame.pad && (frame.pad->pressed & frame_confirm_mask(frame)) != 0) {
        ++list.index;
        list.phase = 0, list.delay = 0;
      }
      break;
    default:
      if (list.delay > 1) {
        --list.delay;
      } else {
        c.pages.reset();
        c.control_state = kTakeNext;
      }
      break;
  }
}

enum class Act { Next, Held };

// Carries out one command; Held when the step waits on it this frame.
Act run_command(FieldUiState& state, FieldUiFrame& frame, const ControlCommand& command) {
  MenuController& c = state.ctrl;
  const auto pass_on = [&frame, &command] { frame.push(item_step_event(command)); };
  return std::visit(
      [&]<class T>(const T& s) -> Act {
        if constexpr (std::is_same_v<T, step::Se>) {
          push_se(frame, s.code);
        } else if constexpr (std::is_same_v<T, step::SeNote>) {
          frame.push({3, s.a, s.b});
        } else if constexpr (std::is_same_v<T, step::CloseMenuDisp>) {
          c.window_state = 3, c.allow_state = 1, c.cover_state = 3, c.window_offset = -24;
          if (c.hold == 1) {
            frame.push({event_kind::kResume});
            c.control_state = kRelease;
          }
          return Act::Held;
        } else if constexpr (std::is_same_v<T, step::Frames>) {
          c.control_state = kCountDown;
          c.control_wait = std::int32_t(s.count);
        } else if constexpr (std::is_same_v<T, step::OpenInfo>) {
          open_info(state, frame, s.info);
        } else if constexpr (std::is_same_v<T, step::PanelStatus>) {
          c.allow_state = std::int16_t(s.value);
        } else if constexpr (std::is_same_v<T, step::BgStatus>) {
          c.cover_state = std::int16_t(s.value);
        } else if constexpr (std::is_same_v<T, step::WaitMessage>) {
          c.control_state = kMessage;
        } else if constexpr (std::is_same_v<T, step::CloseMessage>) {
          c.box.close();
        } else if constexpr (std::is_same_v<T, step::CloseMessageInstant>) {
          // The box closes by itself unless a waiting opener takes it up again.
          c.box.hold = desktop::MessageBox::kHoldIssued;
        } else if constexpr (std::is_same_v<T, step::ClearCmndTarget>) {
          set_partner_record(frame, std::nullopt);
        } else if constexpr (std::is_same_v<T, step::SleepAllThread>) {
          frame.push({event_kind::kPause});
        } else if constexpr (std::is_same_v<T, step::WakeAllThread>) {
          frame.push({event_kind::kResume});
        } else if constexpr (std::is_same_v<T, step::StillOn>) {
          c.hold = 1;
          frame.push({event_kind::kHold, 1});
          frame.push({event_kind::kFade});
        } else if constexpr (std::is_same_v<T, step::StillOff>) {
          c.hold = 0;
          frame.push({event_kind::kHold, 0});
        } else if constexpr (std::is_same_v<T, step::ChangeMenu>) {
          goto_menu(state, MenuId(s.menu));
        } else if constexpr (std::is_same_v<T, step::WaitMap>) {
          pass_on();
          c.control_state = kMapWait;
          c.control_wait = 0;
        } else if constexpr (std::is_same_v<T, step::WaitParty>) {
          c.control_state = kPartyWait;
        } else if constexpr (std::is_same_v<T, step::Mogglesu>) {
          pass_on();
          c.control_state = kCreatureWait;
          return Act::Held;
        } else if constexpr (std::is_same_v<T, step::WaitRide>) {
          c.control_state = kRideWait;
        } else if constexpr (std::is_same_v<T, step::Epitaph>) {
          c.pages = item_pages(frame, s);
          c.control_state = kPages;
        } else if constexpr (std::is_same_v<T, step::BookStart>) {
          state.ctrl.book = state.handlers.open_book(state, static_cast<std::uint32_t>(s.book));
        } else if constexpr (std::is_same_v<T, step::CloseChat>) {
          for (std::size_t i = 0; i < 3; ++i) c.chat.slots[i] = ChatLine{};
        } else if constexpr (std::is_same_v<T, step::WaitBook>) {
          c.control_state = kBook;
        } else {
          // The world's own steps go back to it unread, in queue order.
          pass_on();
        }
        return Act::Next;
      },
      command.kind);
}

}  // namespace

std::uint32_t frame_confirm_mask(const FieldUiFrame& frame) {
  return frame.context && frame.context->save ? desktop::confirm_mask(*frame.context) : 0;
}

std::uint32_t frame_cancel_mask(const FieldUiFrame& frame) {
  return frame.context && frame.context->save ? desktop::cancel_mask(*frame.context) : 0;
}

const desktop::PlayerNames& frame_names(const FieldUiFrame& frame) {
  desktop::PlayerNames& names = frame.names;
  if (frame.context == nullptr || !frame.context->save) {
    names.character_name.clear(), names.user_name.clear();
    return names;
  }
  const auto character = frame.context->save->character_name();
  const auto user = frame.context->save->user_name();
  names.character_name.assign(character.begin(), character.end());
  names.user_name.assign(user.begin(), user.end());
  return names;
}

std::uint32_t step_own_box(FieldUiState& state, const FieldUiFrame& frame) {
  std::vector<desktop::MenuCode> codes;
  const std::uint32_t pressed = frame.pad ? frame.pad->pressed : 0, repeat = frame.pad ? frame.pad->repeat : 0;
  const std::uint32_t answer = state.ctrl.box.step(pressed, repeat, frame_confirm_mask(frame), codes);
  push_codes_as_events(frame, codes);
  return answer;
}

void push_item_use(FieldUiState& state, FieldUiFrame& frame, std::int32_t user, std::int32_t item,
                   std::uint8_t end_mode) {
  frame.push({event_kind::kItemUse, user, item});
  MenuController& c = state.ctrl;
  c.pages.reset();
  c.queue = ItemUseMarker{};
  c.control_state = kTakeNext;
  c.end_mode = end_mode;
}

void push_key_item_use(FieldUiState& state, FieldUiFrame& frame, std::int32_t user, std::int32_t item,
                       std::int32_t third, std::uint8_t end_mode) {
  frame.push({.kind = event_kind::kKeyItemUse, .a = user, .b = item, .c = third});
  MenuController& c = state.ctrl;
  c.pages.reset();
  c.queue = ItemUseMarker{};
  c.control_state = kTakeNext;
  c.end_mode = end_mode;
}

std::optional<MenuStep> control_step(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (std::holds_alternative<NoSequence>(c.queue)) return std::nullopt;
  if (state.handlers.control) return state.handlers.control(state, frame);
  // Every pass of the loop either holds, ends or takes a command off the queue, so a
  // frame ends after at most the queue's length of commands.
  for (;;) {
    switch (c.control_state) {
      case kTakeNext: break;
      case kMessage:
        if (step_own_box(state, frame) == 0) return held(state, frame);
        if (std::holds_alternative<NoSequence>(c.queue)) return std::nullopt;
        c.control_state = kTakeNext;
        break;
      case kRelease:
        c.control_state = kTakeNext;
        c.hold = 0;
        frame.push({event_kind::kHold, 0});
        break;
      // The held waits draw the frame, and with it the party's chat balloons where the
      // speakers now stand.
      case kPartyWait:
        if (frame.world.world_hold || frame.world.party_down) return held(state, frame);
        c.control_state = kTakeNext;
        break;
      case kCreatureWait:
        if (frame.world.creature_call_pending) return held(state, frame);
        c.control_state = kTakeNext;
        break;
      case kRideWait:
        if (frame.world.riding) return held(state, frame);
        c.control_state = kTakeNext;
        break;
      case kMapWait:
        if (frame.world.host_operation_pending || c.control_wait < kMapWaitFrames) {
          ++c.control_wait;
          return held(state, frame);
        }
        c.control_state = kTakeNext;
        break;
      case kPages:
        if (!c.pages) c.pages.emplace();
        page_step(state, frame);
        return held(state, frame);
      case kBook:
        if (c.book) {
          if (c.book->phase() == 1) return held(state, frame);
          // While its cover stream plays the book covers the field: held, nothing drawn.
          if (c.book->phase() == 2) return MenuStep::make(14);
          c.book.reset();
          if (std::holds_alternative<NoSequence>(c.queue)) return std::nullopt;
        }
        c.control_state = kTakeNext;
        break;
      default:
        if (c.control_wait > 0) {
          --c.control_wait;
          return held(state, frame);
        }
        c.control_state = kTakeNext;
        break;
    }
    auto* queue = std::get_if<std::deque<ControlCommand>>(&c.queue);
    if (!queue || queue->empty()) return end_sequence(state, frame);
    const ControlCommand command = std::move(queue->front());
    queue->pop_front();
    if (run_command(state, frame, command) == Act::Held) return held(state, frame);
  }
}

}  // namespace tovel::fieldui
