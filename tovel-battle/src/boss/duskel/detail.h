#pragma once
// What Duskel's set-up, systems, acts and brothers share.
#include <cstdint>
#include <optional>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/duskel.h"
#include "tovel/battle/scene.h"

namespace tovel::battle::duskel::detail {

inline constexpr std::uint16_t kHeld = 3, kFree = 1;
inline constexpr std::uint32_t kReach = boss_detail::bits(999999.0f);

inline Chara& slot_of(BattleCtx& ctx, Slot slot) { return ctx.scene->at(slot); }
inline Chara& me(BattleCtx& ctx) { return ctx.scene->at(ctx.current); }

// Brother i of the view; fewer brothers stop the program.
Brother& brother_at(View& view, std::size_t i);
inline Slot brother_slot(View& view, std::size_t i) { return brother_at(view, i).word; }

// f run with the slot current, the current slot restored after.
template <class Fn>
void as_slot(BattleCtx& ctx, Slot slot, Fn&& fn) {
  const Slot kept = ctx.current;
  ctx.current = slot;
  fn();
  ctx.current = kept;
}

std::uint32_t wrap_angle(std::uint32_t a);
// One draw of the context's random source as a signed word.
std::int32_t draw(BattleCtx& ctx);
// A list run once from its start, its answer dropped.
void run_once(View& view, BossPart& part, BattleCtx& ctx, boss::PatternList list);
void fallback(View& view, BossPart& part, BattleCtx& ctx, std::int32_t wait);
void fallback_dash(View& view, BossPart& part, BattleCtx& ctx);
// The part's kind-4 and kind-5 systems among the others, or stop with the def's message.
BrothersState& brothers_among(BossSystems& others);
HaskState& hask_among(BossSystems& others);
DuskelState& own_among(BossSystems& others);
// The break countdown of the block the slot's values live in; 0 without one.
std::int16_t break_countdown(BattleCtx& ctx, Slot slot);
void raise_countdown(BattleCtx& ctx, Slot slot);
// A skill from the caster on the target, reported as command 26 when it starts.
void cast_by(BattleCtx& ctx, Slot caster, Slot target, std::int32_t skill);

}  // namespace tovel::battle::duskel::detail
