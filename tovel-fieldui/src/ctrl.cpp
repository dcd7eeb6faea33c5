#include "tovel/fieldui/ctrl.h"

#include <algorithm>
#include <atomic>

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

void ChatLines::set(std::int32_t, std::span<const std::uint8_t>) {
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) kCtrlLog.info("the party's chat lines are not ported yet");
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

void update_driver(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  c.batches.clear();
  // Nothing runs before the host has shown a party: the menus read the first view.
  if (!c.started) {
    if (!frame.world.party[0]) return;
    c.started = true;
  }
  if (std::holds_alternative<ItemUseMarker>(c.queue)) c.queue = std::deque<ControlCommand>{};
  if (c.pending) {
    const MenuStep step = *c.pending;
    c.pending.reset();
    c.pending = run_menu_step(state, frame, step);
  } else if (c.window_state == 0 && c.requested != c.current) {
    c.current = c.requested;
    c.sub_lists = {};
    if (c.current == kNoMenu) frame.push({event_kind::kMenuOpen, 0});
  }
  std::optional<MenuStep> step = menu_update_dispatch(state, frame);
  if (step) {
    c.pending = step;
    return;
  }
  if (!std::holds_alternative<ItemUseMarker>(c.queue)) display_pass(state, frame);
}

std::optional<MenuStep> menu_update_dispatch(FieldUiState&, FieldUiFrame&) { return std::nullopt; }

// Until the menus' drawing lands the pass only steps the screen fade, so fades end, and
// draws each layer's value as a screen rectangle.
void display_pass(FieldUiState& state, FieldUiFrame&) {
  for (const demo::FadeDraw& d : state.ctrl.fade.step())
    state.ctrl.batches.push_back(
        {.kind = DrawKind::ScreenRect, .from = d.from, .to = d.to, .step = d.counter, .steps = d.length});
}

std::optional<MenuStep> run_menu_step(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  if (step.kind() == MenuStep::kFade) return state.fade_step(frame, step);
  return std::nullopt;
}

std::optional<MenuStep> control_step(FieldUiState& state, FieldUiFrame& frame) {
  if (std::holds_alternative<NoSequence>(state.ctrl.queue)) return std::nullopt;
  return end_sequence(state, frame);
}

}  // namespace tovel::fieldui
