// The step-list interpreter, the form change and the tween.
#include <array>

#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {

namespace {

constexpr std::int16_t kStepsStunFrames = 61;
// Defs nest a list or two; deeper than this is a broken def.
constexpr std::size_t kStepsDepth = 8;

// The body's system of the id, taken out of its list for the call and put back at its place.
void step_system(Boss& boss, std::uint8_t id, std::uint8_t phase, BattleCtx& ctx) {
  std::size_t at = boss.systems.size();
  for (std::size_t i = 0; i < boss.systems.size(); ++i) {
    if (boss.systems[i].first == id) {
      at = i;
      break;
    }
  }
  if (at == boss.systems.size()) tovel::fatal("a system the def names");
  auto taken = std::move(boss.systems[at]);
  boss.systems.erase(boss.systems.begin() + static_cast<std::ptrdiff_t>(at));
  BossSystem& system = taken.second;
  if (system.ops != nullptr && system.ops->step != nullptr) system.ops->step(system, phase, boss.part, boss.systems, ctx);
  boss.systems.insert(boss.systems.begin() + static_cast<std::ptrdiff_t>(at), std::move(taken));
}

void count_stun(BossPart& part) {
  if (part.stun == 0) {
    part.stun_counter = 0;
    return;
  }
  part.speed = 0;
  if (++part.stun_counter >= kStepsStunFrames) {
    part.stun_counter = 0;
    part.stun = 0;
  }
}

// One built-in step; a nested list is handed back for the caller to walk.
std::span<const BossStep> run_step(Boss& boss, const BossStep& step, BattleCtx& ctx) {
  BossPart& part = boss.part;
  switch (step.type) {
    case 0:
      part.pool.sweep();
      break;
    case 1:
      frame::aim(part, ctx);
      break;
    case 2:
      count_stun(part);
      break;
    case 3:
      part.report_state(ctx, static_cast<std::uint16_t>(ctx.situation->defeat_value));
      break;
    case 4:
      frame::move_part(part, ctx);
      break;
    case 5:
      part.view_follow(ctx);
      break;
    case 6:
      if (part.shown != 0) {
        part.motion_ended = part.motion.step() ? 1 : 0;
        part.update_view(ctx);
      }
      break;
    case 7:
      if (part.shown != 0) part.update_view(ctx);
      break;
    case 8:
      ctx.scene->at(ctx.current).event_mark = 0;
      break;
    case 9:
      part.take_hit(ctx);
      break;
    case 10:
      if (part.hold == 0) return {step.nested, step.nested_count};
      break;
    case 11:
      step_system(boss, step.kind, step.phase, ctx);
      break;
    default:
      // Every type past the system step moves the body, as type 4 does.
      frame::move_part(part, ctx);
      break;
  }
  return {};
}

}  // namespace

void Tween::set(std::uint32_t from, std::uint32_t to, std::uint32_t frames) {
  if ((frames & 0x80000000u) == 0 && ps2f::detail::exponent(frames) != 0) {
    start = from;
    end = to;
    step_size = ps2f::div(ps2f::sub(to, from), frames);
    active = 1;
    current = from;
    return;
  }
  current = to;
}

bool Tween::step() {
  if (active == 0) return true;
  current = ps2f::add(current, step_size);
  const std::int32_t c = ps2f::order_key(current), e = ps2f::order_key(end);
  const bool rising = e >= ps2f::order_key(start);
  if (rising ? c > e : c < e) {
    current = end;
    active = 0;
    return true;
  }
  step_size = ps2f::add(step_size, acceleration);
  return false;
}

namespace systems {

void run_steps(Boss& boss, std::span<const BossStep> list, BattleCtx& ctx) {
  // The nesting is walked with a stack of its own, each list once.
  std::array<std::span<const BossStep>, kStepsDepth> stack{};
  std::size_t depth = 0;
  stack[depth++] = list;
  while (depth > 0) {
    std::span<const BossStep>& top = stack[depth - 1];
    if (top.empty()) {
      --depth;
      continue;
    }
    const BossStep& step = top.front();
    top = top.subspan(1);
    const std::span<const BossStep> nested = run_step(boss, step, ctx);
    if (nested.empty()) continue;
    if (depth == kStepsDepth) tovel::fatal("a step list nested past its def");
    stack[depth++] = nested;
  }
}

void run_first_list(Boss& boss, BattleCtx& ctx) {
  if (boss.def != nullptr) run_steps(boss, boss.def->first_steps, ctx);
}

void run_second_list(Boss& boss, BattleCtx& ctx) {
  if (boss.def != nullptr) run_steps(boss, boss.def->second_steps, ctx);
}

void run_hit_list(Boss& boss, BattleCtx& ctx) {
  if (boss.def != nullptr) run_steps(boss, boss.def->reaction_steps, ctx);
}

void change_form(Boss& boss, BattleCtx& ctx) {
  if (boss.def == nullptr) return;
  for (const BossStep& entry : boss.def->form_steps) {
    if (entry.type != 11) continue;
    BossSystem* system = nullptr;
    for (auto& [id, s] : boss.systems) {
      if (id == entry.kind) {
        system = &s;
        break;
      }
    }
    if (system == nullptr) tovel::fatal("a system the def names");
    if (system->ops == nullptr || system->ops->change_form == nullptr) continue;
    Box<Boss> next = system->ops->change_form(*system, boss.part, ctx);
    if (!next) continue;
    // The new form replaces the body whole; the old one goes with it.
    Boss replacement = std::move(*next);
    boss = std::move(replacement);
    return;
  }
}

}  // namespace systems

}  // namespace tovel::battle
