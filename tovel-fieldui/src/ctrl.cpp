#include "tovel/fieldui/ctrl.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/rng.h"
#include "tovel/fieldui/menus/personal.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

MenuController::MenuController() { drain_results.fill(-1); }
MenuController::MenuController(MenuController&&) = default;
MenuController& MenuController::operator=(MenuController&&) = default;
MenuController::~MenuController() = default;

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

MenuController build_core(const PersonalData& personal, RandomSource random) {
  MenuController c;
  c.lists = personal.menu_templates;
  c.random = std::move(random);
  // The field panel fades back in two frames after a rebuild.
  c.levels.panel = -48;
  return c;
}

void reset_keep(MenuController& fresh, MenuController& old) {
  merge_menu_lists(fresh.lists, old.lists);
  fresh.book_words = std::move(old.book_words);
  // A reset keeps the open book, and the card access the host installs once at area
  // entry: saving must still work after the world re-enters its field state.
  fresh.book = std::move(old.book);
  fresh.ui_open = old.ui_open;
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

namespace {

// The deferred open: bit 12 opens without the sound and leaves the window to the menu.
void open_deferred(FieldUiState& state, const FieldUiFrame& frame) {
  const std::uint16_t request = state.ctrl.open_request;
  if (static_cast<std::int16_t>(request) < 0) return;
  const auto id = static_cast<MenuId>(request & 0x0FFF);
  if (request & 0x1000)
    open_menu_quiet(state, id, frame);
  else
    open_menu_now(state, id, frame);
}

// The switch to the requested menu once the window has closed. Closing to the field
// brings the field panel back unless menus are banned, or a flag race holds it away.
void switch_menu(MenuController& c, const FieldUiFrame& frame) {
  if (c.window_state == 0 && c.current != c.requested) {
    c.current = c.requested;
    if (c.current != kNoMenu) {
      c.window_state = 1;
      c.levels.menu_shown = 1;
      c.top_disabled = 0;
    } else {
      frame.push({event_kind::kMenuOpen, 0});
      const bool banned = c.menu_ban != 0 && c.ban_override == 0;
      const bool race_holds = c.race_flag != 0 && c.race_hold == 0;
      if (!banned && !race_holds) c.allow_state = 1;
    }
  }
  c.sub_lists = {};
}

}  // namespace

DrawList update_driver(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  // 1. Last frame's draw items are gone whatever this frame does.
  c.batches.clear();
  c.display_requests.clear();
  c.scene_draws.clear();
  // 2. Nothing runs before the host has shown a party: the menus read the first view. The
  // frame that first shows one only notes it.
  if (!c.started) {
    if (frame.world.party[0]) c.started = true;
    return std::exchange(c.batches, {});
  }
  // 3.
  c.display_made = true;
  // 4.
  if (std::holds_alternative<ItemUseMarker>(c.queue)) c.queue = std::deque<ControlCommand>{};
  // 5. A pending step is the whole frame: its own answer becomes the next pending one.
  if (c.pending) {
    const MenuStep step = *c.pending;
    c.pending.reset();
    c.pending = run_menu_step(state, frame, step);
    return std::exchange(c.batches, {});
  }
  // 6-7.
  open_deferred(state, frame);
  if (change_pending(c)) switch_menu(c, frame);
  // 8. A step the menu hands on skips this frame's display pass; the pass of a frame that
  // waits for an item use's commands is left to the use's resumption.
  if (std::optional<MenuStep> step = menu_update_dispatch(state, frame))
    c.pending = step;
  else if (!std::holds_alternative<ItemUseMarker>(c.queue))
    display_pass(state, frame);
  // 9.
  return std::exchange(c.batches, {});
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
  frame.push({event_kind::kUnknownMenu, id});
  MenuStep done = MenuStep::make(0);
  done.complete = close_to_field(state, frame) ? 1 : 0;
  return done;
}

void menu_draw_dispatch(FieldUiState& state, FieldUiFrame& frame) {
  const MenuId id = state.ctrl.current;
  if (id < 3 || id >= kMenuIds || !menu_draws(id)) return;
  if (const DrawHandler draw = state.handlers.slot(id).draw) draw(state, frame);
}

void display_pass(FieldUiState& state, FieldUiFrame& frame) {
  if (state.ctrl.display_made) fieldui_disp(state, frame);
}

MenuListSnapshot menu_snapshot(const FieldUiState& state) { return {state.ctrl.lists, state.ctrl.book_words}; }

void shake_member_panel(FieldUiState& state, std::int32_t slot, std::uint8_t amount) {
  if (slot < 0 || slot > 2) fatal(fmt::format("party panel slot {} is not 0 to 2", slot));
  state.ctrl.panel_shake[std::size_t(slot)] = amount;
  state.ctrl.panel_flash[std::size_t(slot)] = 4;
}

}  // namespace tovel::fieldui
