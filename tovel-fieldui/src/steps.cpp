// Carrying out the work a menu left for the next frame: a step completes (the hold
// released, the host's open request cleared, the sub-lists maybe cleared, the kind's
// follow-up) or continues the work of its menu, whose answer replaces the pending step.
#include <array>
#include <atomic>

#include "tovel/data/log.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

constexpr log::Target kStepLog{"tovel_fieldui::steps"};

// Each continuation not yet built says so once.
std::optional<MenuStep> missing(Continuation which, std::uint8_t kind) {
  static std::array<std::atomic<bool>, std::size_t(Continuation::kCount)> told{};
  if (!told[std::size_t(which)].exchange(true)) kStepLog.info("menu step {} has no continuation yet", kind);
  return std::nullopt;
}

std::optional<MenuStep> complete(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step,
                                 std::optional<Continuation> follow);

// The continuation's answer; a missing one completes the step instead.
std::optional<MenuStep> call(FieldUiState& state, FieldUiFrame& frame, Continuation which, const MenuStep& step) {
  if (const ContinuationFn fn = state.handlers.at(which)) return fn(state, frame, step);
  missing(which, step.kind());
  return complete(state, frame, step, std::nullopt);
}

void release_step_hold(FieldUiState& state, FieldUiFrame& frame) {
  state.ctrl.hold = 0;
  frame.push({event_kind::kHold, 0});
}

// The step's completion and then its follow-up, if any.
std::optional<MenuStep> complete(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step,
                                 std::optional<Continuation> follow) {
  MenuController& c = state.ctrl;
  if (step.complete == 1) release_step_hold(state, frame);
  c.host_open = 0;
  if (step.reset == 1) c.sub_lists = {};
  if (!follow) return std::nullopt;
  // A follow-up's own answer is the menu's next step.
  if (const ContinuationFn fn = state.handlers.at(*follow)) return fn(state, frame, step);
  return missing(*follow, step.kind());
}

// The talk record of a step of kind 9, routed by its tag.
std::optional<MenuStep> talk_route(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step,
                                   std::uint8_t tag) {
  switch (tag) {
    case 1: state.ctrl.box.close(); return call(state, frame, Continuation::Merchant, step);
    case 2: return call(state, frame, Continuation::Talk, step);
    case 3: return call(state, frame, Continuation::TradeFinish, step);
    case 4: return call(state, frame, Continuation::Shop, step);
    case 5: return call(state, frame, Continuation::RecordReturn, step);
    case 6: return call(state, frame, Continuation::Breeder, step);
    case 7: return call(state, frame, Continuation::CreatureAnswer, step);
    case 8: return call(state, frame, Continuation::Registry, step);
    default: return std::nullopt;
  }
}

std::optional<MenuStep> talk_record(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  const std::uint8_t tag = step.payload[0];
  if (tag != 0) return talk_route(state, frame, step, tag);
  // Tag 0: the release first, then its action, which names one of the other tags.
  if (step.payload[1] != 0) release_step_hold(state, frame);
  state.ctrl.host_open = 0;
  if (step.reset == 1) state.ctrl.sub_lists = {};
  const std::uint8_t action = step.payload[8];
  if (action == 0) return std::nullopt;
  if (action == 1) {
    state.ctrl.box.close();
    return std::nullopt;
  }
  // The routed work reads its argument where its own tag's record keeps it.
  MenuStep routed = step;
  routed.payload[0] = static_cast<std::uint8_t>(action - 1);
  routed.payload[1] = step.payload[9];
  return talk_route(state, frame, routed, routed.payload[0]);
}

std::optional<MenuStep> carry_out(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  MenuController& c = state.ctrl;
  const std::uint8_t b2 = step.payload[2];
  switch (step.kind()) {
    case 0: return complete(state, frame, step, std::nullopt);
    case 1: return complete(state, frame, step, Continuation::TopHelp);
    case 2: return complete(state, frame, step, Continuation::TopEntry5);
    case 3: return call(state, frame, Continuation::Target, step);
    case 4: {
      const bool orders = c.current == 71 || c.current == 73;
      return complete(state, frame, step, orders ? Continuation::OrdersChatClose : Continuation::ChatClose);
    }
    case 5:
      if (b2 == 4 || b2 == 5) return complete(state, frame, step, Continuation::Gate);
      return call(state, frame, Continuation::Gate, step);
    case 6: return call(state, frame, Continuation::ChatTutorial, step);
    case 7: {
      auto next = complete(state, frame, step, std::nullopt);
      if (step.b1() != 0) c.allow_state = 3;
      return next;
    }
    case 8: return complete(state, frame, step, Continuation::GetItem);
    case 9: return talk_record(state, frame, step);
    case 10: return state.fade_step(frame, step);
    case 11: return call(state, frame, Continuation::Murk, step);
    case 12: return call(state, frame, Continuation::Drain, step);
    case 13: return call(state, frame, Continuation::Option, step);
    case 14: return control_step(state, frame);
    case 15: return call(state, frame, Continuation::SceneWait, step);
    case 16: return complete(state, frame, step, Continuation::Fountain);
    default: return complete(state, frame, step, std::nullopt);
  }
}

}  // namespace

std::optional<MenuStep> run_menu_step(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  std::optional<MenuStep> next = carry_out(state, frame, step);
  // Work that leaves nothing pending is drawn now; the menu's own handler runs again
  // from the next frame. A step handed on has drawn its frame already.
  if (!next) display_pass(state, frame);
  return next;
}

}  // namespace tovel::fieldui
