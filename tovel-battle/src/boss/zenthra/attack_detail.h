#pragma once
// What Zenthra's ball, thunder, stars and attack acts share: draws from any source, the
// act's step and counter words, and the camera's settled test.
#include <bit>
#include <cstdint>
#include <vector>

#include "boss/boss_detail.h"
#include "boss/zenthra/fight_detail.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/camera.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/zenthra/core.h"
#include "tovel/battle/boss/zenthra/fight.h"
#include "tovel/battle/boss/zenthra/services.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::zenthra::attack {

using boss_detail::bits;
inline constexpr std::uint32_t kPi = boss_detail::kPiBits;

inline std::int32_t signed_draw(Rand& rand) { return static_cast<std::int32_t>(rand.next_u32()); }
// A draw times 2^-31 times k, in double precision, rounded to single.
inline std::uint32_t draw_times(Rand& rand, double k) {
  return bits(static_cast<float>(static_cast<double>(signed_draw(rand)) * 0x1p-31 * k));
}
inline std::uint32_t draw_times_bits(Rand& rand, std::uint32_t k) {
  return draw_times(rand, static_cast<double>(std::bit_cast<float>(k)));
}
// An angle brought into (-pi, pi] by one turn.
inline std::uint32_t wrap_angle(std::uint32_t a) {
  constexpr std::uint32_t kTwoPi = 0x40C90FDBu;
  if (ps2f::lt(kPi, a)) return ps2f::sub(a, kTwoPi);
  if (ps2f::le(a, ps2f::neg(kPi))) return ps2f::add(a, kTwoPi);
  return a;
}

inline void set_step(BossPart& part, std::uint16_t step) {
  part.act_timer = static_cast<std::int32_t>((static_cast<std::uint32_t>(part.act_timer) & 0xFFFF0000u) | step);
}
inline void set_counter(BossPart& part, std::uint16_t counter) {
  part.act_timer = static_cast<std::int32_t>((static_cast<std::uint32_t>(part.act_timer) & 0xFFFFu) |
                                             static_cast<std::uint32_t>(counter) << 16);
}
inline bool camera_on(const BossPart& part) { return part.view.camera_state != kNoCamera; }
// The camera inactive, or back in mode 0.
inline bool camera_settled(const BossPart& part) { return !camera_on(part) || part.view.mode == 0; }

// The fourth fight's final stage: the acts neither withdraw nor wait for the core.
inline bool final_flag(const ZenthraState& state) { return state.final_stage && state.final_stage->flag != 0; }
// The core held, in its mode word 0, and everything idle.
inline bool core_idle(const ZenthraSystems& systems) {
  boss::LentPart* core = systems.lent_core();
  return core != nullptr && core_of(*core).mode == 0 && core::all_idle(*core, systems.lent_mobbles());
}
inline bool core_withdrawn(const ZenthraSystems& systems) {
  boss::LentPart* core = systems.lent_core();
  return core != nullptr && core_of(*core).mode == 6;
}
// The core held, every Mobble home and the core's fade done.
inline bool core_back(const ZenthraSystems& systems) {
  boss::LentPart* core = systems.lent_core();
  return core != nullptr && parts_ready(systems.lent_mobbles()) && core_of(*core).fade_done != 0;
}
// The core's fade ended at once, as the final stage's attacks bring it back: its view,
// its mode and its ready byte restored, hittable unless stopped. Not the revive of its
// death, which would start its next cycle.
inline void revive_core(const ZenthraSystems& systems, BattleCtx& ctx) {
  boss::LentPart* core = systems.lent_core();
  if (core == nullptr) return;
  const Slot kept = ctx.current;
  ctx.current = systems.core_slot;
  restore_part(*core, ctx);
  ctx.current = kept;
}
inline void act_done(BossPart& part, BattleCtx& ctx) {
  part.set_act(ctx, 0, 1, true);
  busy_off(part);
}
// An attack's last step: in the final stage the core comes back at once; otherwise the
// act waits for the core to be back before it ends.
inline void end_with_core(BossPart& part, const ZenthraSystems& systems, BattleCtx& ctx, bool final) {
  if (final) {
    revive_core(systems, ctx);
  } else if (!core_back(systems)) {
    return;
  }
  act_done(part, ctx);
}
inline ps2f::Vec4 here(BattleCtx& ctx) { return ctx.scene->at(ctx.current).pos; }
// Party member i present, listed in the scene and with health left.
inline const Chara* living_member(BattleCtx& ctx, std::size_t i) {
  const std::optional<Slot>& m = ctx.party->members[i];
  if (!m || !ctx.scene->contains(*m) || ctx.scene->at(*m).hp < 1) return nullptr;
  return &ctx.scene->at(*m);
}
inline void shake_by(BossPart& part, const ZenthraState& state, BattleCtx& ctx) {
  part.view.shake(ctx, state.shake[0], state.shake[1], state.shake[2]);
}
inline void set_shake(ZenthraState& state, float x, float y, float z) { state.shake = {bits(x), bits(y), bits(z)}; }
inline void tint(BattleCtx& ctx, std::uint32_t colour) {
  ctx.push_command(cmd::Instruction::word(3, static_cast<std::int32_t>(colour)));
}
inline void sound_at(BattleCtx& ctx, const ps2f::Vec4& at, std::int32_t group, std::uint8_t number) {
  ctx.push_command(cmd::CueAtByte{at, group, number});
}

inline void put_vec(std::vector<std::uint32_t>& out, const ps2f::Vec4& v) { out.insert(out.end(), {v.x, v.y, v.z, v.w}); }

}  // namespace tovel::battle::zenthra::attack
