#include "tovel/fieldui/ctrl.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/log.h"
#include "tovel/data/rng.h"
#include "tovel/fieldui/menus/personal.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

constexpr log::Target kCtrlLog{"tovel_fieldui::ctrl"};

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

}  // namespace

std::uint32_t field_rand(RandomSource& source) {
  if (auto* boxed = std::get_if<std::unique_ptr<Rand>>(&source)) return (*boxed)->next_u32() & 0x7FFFFFFFu;
  return lcg64_next(std::get<std::uint64_t>(source));
}

DisplayRequest noise_burst_request(RandomSource& source) {
  const std::int32_t r1 = std::int32_t(field_rand(source) % 10);
  const std::int32_t r2 = std::int32_t(field_rand(source) % 10);
  const std::int32_t r3 = std::int32_t(field_rand(source) % 10);
  return {0, 10 + r1, 15 + r2, 4 + r3};
}

std::int32_t MenuController::open_menu_id() const {
  if (current == requested) return current == kNoMenu ? -1 : std::int32_t{current};
  return static_cast<std::int32_t>(lists.size()) - 1;
}

MenuController make_menu_controller(const PersonalData& personal, RandomSource random) {
  MenuController c;
  c.lists = personal.menu_templates;
  c.random = std::move(random);
  return c;
}

void transfer_menu_controller(MenuController& fresh, MenuController& old) {
  fresh.lists = std::move(old.lists);
  fresh.book_words = std::move(old.book_words);
  // A reset keeps the open book, and the card access the host installs once at area
  // entry: saving must still work after the world re-enters its field state.
  fresh.book = std::move(old.book);
  fresh.card = std::move(old.card);
  fresh.card_setting_a = old.card_setting_a;
  fresh.card_setting_b = old.card_setting_b;
}

namespace {

// A change is pending while the current id is not the requested one, or is the last
// record's (a switch in progress).
bool change_pending(const MenuController& c) {
  return c.current != c.requested || std::int32_t{c.current} == static_cast<std::int32_t>(c.lists.size()) - 1;
}

std::optional<MenuStep> run_slot(FieldUiState& state, FieldUiFrame& frame, MenuId id) {
  const UpdateHandler update = state.handlers.slot(id).update;
  if (!update) return unknown_menu(state, frame, id);
  return update(state, frame);
}

}  // namespace

MenuList& menu_list(std::vector<MenuList>& lists, MenuId id) {
  return const_cast<MenuList&>(menu_list(std::as_const(lists), id));
}

const MenuList& menu_list(const std::vector<MenuList>& lists, MenuId id) {
  if (lists.empty()) fatal("min > max. min = 0, max = -1");
  if (lists.size() - 1 > 0x7FFF) fatal(fmt::format("{} menu lists do not fit a 15-bit index", lists.size()));
  const auto signed_id = static_cast<std::int16_t>(id);
  if (signed_id < 0) return lists.front();
  return lists[std::min<std::size_t>(static_cast<std::size_t>(signed_id), lists.size() - 1)];
}

MenuSlot& MenuHandlers::slot(MenuId id) {
  if (id >= menus.size()) fatal(fmt::format("menu id {} has no handler slot", id));
  return menus[id];
}

void update_driver(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  c.batches.clear();
  c.display_requests.clear();
  // Nothing runs before the host has shown a party: the menus read the first view. The
  // frame that first shows one only notes it.
  if (!c.started) {
    if (frame.world.party[0]) c.started = true;
    return;
  }
  if (std::holds_alternative<ItemUseMarker>(c.queue)) c.queue = std::deque<ControlCommand>{};
  if (c.pending) {
    const MenuStep step = *c.pending;
    c.pending.reset();
    c.pending = run_menu_step(state, frame, step);
    return;
  }
  // The menus' open request is carried out here once the top menu lands.
  if (change_pending(c)) {
    if (c.window_state == 0 && c.current != c.requested) {
      c.current = c.requested;
      if (c.current != kNoMenu) {
        c.window_state = 1;
        c.levels.menu_shown = 1;
        c.top_disabled = 0;
      } else {
        if (c.menu_ban == 0 || c.ban_override != 0) c.allow_state = 1;
        frame.push({event_kind::kMenuOpen, 0});
      }
    }
    c.sub_lists = {};
  }
  std::optional<MenuStep> step = menu_update_dispatch(state, frame);
  if (step) {
    c.pending = step;
    return;
  }
  if (!std::holds_alternative<ItemUseMarker>(c.queue)) display_pass(state, frame);
}

std::optional<MenuStep> menu_update_dispatch(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (change_pending(c)) return std::nullopt;
  const MenuId id = c.current;
  if (id >= 3 && id < kMenuIds) {
    // Id 84 advances its work two steps a frame; the first result is dropped.
    if (id == 84) run_slot(state, frame, id);
    return run_slot(state, frame, id);
  }
  if (id == kNoMenu) return std::nullopt;
  if (id <= 2 || id == 12) return run_slot(state, frame, id);
  return unknown_menu(state, frame, id);
}

std::optional<MenuStep> unknown_menu(FieldUiState& state, FieldUiFrame& frame, MenuId id) {
  MenuController& c = state.ctrl;
  frame.push({event_kind::kUnknownMenu, id});
  c.requested = kNoMenu;
  c.window_state = 3;
  c.cover_state = 3;
  const bool held = c.hold == 1;
  if (held) frame.push({event_kind::kResume});
  display_pass(state, frame);
  MenuStep done = MenuStep::make(0);
  done.complete = held ? 1 : 0;
  return done;
}

void menu_draw_dispatch(FieldUiState& state, FieldUiFrame& frame) {
  const MenuId id = state.ctrl.current;
  if (id < 3 || id >= kMenuIds || !menu_draws(id)) return;
  if (const DrawHandler draw = state.handlers.slot(id).draw) draw(state, frame);
}

void display_pass(FieldUiState& state, FieldUiFrame& frame) { fieldui_disp(state, frame); }

void push_item_use(FieldUiState& state, FieldUiFrame& frame, std::int32_t user, std::int32_t item,
                   std::uint8_t end_mode) {
  frame.push({event_kind::kItemUse, user, item});
  state.ctrl.queue = ItemUseMarker{};
  state.ctrl.end_mode = end_mode;
}

void push_key_item_use(FieldUiState& state, FieldUiFrame& frame, std::int32_t user, std::int32_t item,
                       std::int32_t third, std::uint8_t end_mode) {
  frame.push({.kind = event_kind::kKeyItemUse, .a = user, .b = item, .c = third});
  state.ctrl.queue = ItemUseMarker{};
  state.ctrl.end_mode = end_mode;
}

std::optional<MenuStep> control_step(FieldUiState& state, FieldUiFrame& frame) {
  if (std::holds_alternative<NoSequence>(state.ctrl.queue)) return std::nullopt;
  if (state.handlers.control) return state.handlers.control(state, frame);
  return end_sequence(state, frame);
}

}  // namespace tovel::fieldui
