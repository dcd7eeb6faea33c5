#include "tovel/battle/enemy_ai/motion_ai.h"

#include <utility>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/enemy_ai/action.h"
#include "tovel/battle/enemy_ai/target.h"
#include "tovel/battle/enemy_ai/think.h"

namespace tovel::battle::enemy_ai {

ps2f::Vec4 WorldField::wrap_offset(const ps2f::Vec4& point) const {
  return world_ != nullptr ? world_->near_point(point) : point;
}

ps2f::Vec4 WorldField::wrap_into(const ps2f::Vec4& offset) const {
  return world_ != nullptr ? world_->wrap_point(offset) : offset;
}

FoeEvent foe_event_of(const MotionRequest& r) {
  FoeEvent e{.kind = r.kind};
  switch (r.kind) {
    case MotionRequest::kPerform:
      // The foe step marks the target of a request that names one.
      e.flags = r.target ? 1u : 0u;
      e.target = r.target.value_or(0);
      break;
    case MotionRequest::kLevel: e.words[0] = static_cast<std::int32_t>(r.value); break;
    case MotionRequest::kSlain: e.row = static_cast<std::int32_t>(r.value); break;
    case MotionRequest::kAction: e.words = {r.skill.tag, r.skill.list, r.skill.index, 0, 0, 0}; break;
    case MotionRequest::kVanish: e.real = r.value; break;
    default: break;
  }
  return e;
}

FoeLaunch launch_of(const TakenAction& taken) {
  return {static_cast<std::uint32_t>(taken.outcome), static_cast<std::uint32_t>(taken.value),
          static_cast<std::uint32_t>(taken.action_value)};
}

FoeStrike strike_of(const CheckedAction& checked) {
  FoeStrike out{.target = checked.target, .tag = checked.skill.tag};
  if (checked.skill.tag == SkillRef::kTable) {
    out.attack = (std::uint64_t{static_cast<std::uint32_t>(checked.skill.index)} << 32) | 1u;
  } else if (checked.skill.tag == SkillRef::kOwn) {
    out.attack = std::uint64_t{checked.skill.list} << 8;
  }
  return out;
}

EnemyCx MotionAi::context(FoeMotionCx& cx) {
  EnemyCx ecx{.player = settings.player,
              .field = nullptr,
              .cooldown_bonus = settings.cooldown_bonus,
              .hold = settings.hold,
              .keep_timer = settings.keep_timer,
              .requests = std::exchange(spare_, {}),
              .tables = cx.tables,
              .scene = cx.scene,
              .states = cx.states,
              .rand = cx.rand};
  ecx.requests.clear();
  return ecx;
}

void MotionAi::hand_over(FoeMotionCx& cx, EnemyCx& ecx) {
  for (const MotionRequest& r : ecx.requests) enemy_motion::push(cx, foe_event_of(r));
  ecx.requests.clear();
  spare_ = std::move(ecx.requests);
}

template <class F>
decltype(auto) MotionAi::call(FoeMotionCx& cx, F&& f) {
  const WorldField field(cx.world);
  EnemyCx ecx = context(cx);
  ecx.field = &field;
  // The requests go to the step however the call leaves.
  struct HandOver {
    MotionAi* ai;
    FoeMotionCx* cx;
    EnemyCx* ecx;
    ~HandOver() { ai->hand_over(*cx, *ecx); }
  } hand{this, &cx, &ecx};
  return std::forward<F>(f)(ecx);
}

void MotionAi::track(FoeMotionCx& cx, Slot slot) {
  call(cx, [slot](EnemyCx& e) { enemy_ai::track(e, slot); });
}

void MotionAi::think(FoeMotionCx& cx, Slot slot) {
  call(cx, [slot](EnemyCx& e) { enemy_ai::think(e, slot); });
}

void MotionAi::think_leashed(FoeMotionCx& cx, Slot slot) {
  call(cx, [slot](EnemyCx& e) { enemy_ai::think_leashed(e, slot); });
}

void MotionAi::post_step(FoeMotionCx& cx, Slot slot) {
  call(cx, [slot](EnemyCx& e) { enemy_ai::post_step(e, slot); });
}

void MotionAi::request_state(FoeMotionCx& cx, Slot slot, std::uint16_t state) {
  call(cx, [slot, state](EnemyCx& e) { enemy_ai::request_state(e, slot, state); });
}

bool MotionAi::choose_action(FoeMotionCx& cx, Slot slot) {
  return call(cx, [slot](EnemyCx& e) { return enemy_ai::choose_action(e, slot); });
}

bool MotionAi::update(FoeMotionCx& cx, Slot slot) {
  return call(cx, [slot](EnemyCx& e) { return enemy_ai::update(e, slot); });
}

std::uint32_t MotionAi::reacquire(FoeMotionCx& cx, Slot slot) {
  return call(cx, [slot](EnemyCx& e) { return enemy_ai::reacquire(e, slot); });
}

FoeLaunch MotionAi::take_action(FoeMotionCx& cx, Slot slot) {
  return launch_of(call(cx, [slot](EnemyCx& e) { return enemy_ai::take_action(e, slot); }));
}

FoeStrike MotionAi::check_action(FoeMotionCx& cx, Slot slot) {
  return strike_of(call(cx, [slot](EnemyCx& e) { return enemy_ai::check_action(e, slot); }));
}

}  // namespace tovel::battle::enemy_ai
