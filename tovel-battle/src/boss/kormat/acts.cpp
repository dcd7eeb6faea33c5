// Kormat's act machine: the idle and settling acts, the beam, the drain and the vanish.
// His other attacks are not built yet: each says so once and settles, so his pattern goes
// on to its next code.
#include <array>
#include <atomic>
#include <cstring>
#include <type_traits>

#include "boss/kormat/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/kormat/eff.h"
#include "tovel/data/log.h"

namespace tovel::battle::kormat {

namespace {

using namespace detail;

const log::Target kActsLog{"tovel_battle::kormat"};

// Acts 1 and 2: back to act 0 with no lock and no clip started.
void settle(BossPart& part) {
  part.act_lock = 0;
  part.act = 0;
  part.act_timer = 0;
}

void not_built(BossPart& part) {
  static std::array<std::atomic<bool>, 27> told{};
  if (!told[static_cast<std::size_t>(part.act)].exchange(true)) {
    kActsLog.warn("Kormat's act {} is not built yet", part.act);
  }
  settle(part);
}

constexpr std::uint8_t kBeamType = 22;

// choose(m): the target the mode picks, kept as his; whether it is good.
bool choose(BossPart& part, BattleCtx& ctx, std::int32_t mode) {
  part.retarget(ctx, mode);
  return ctx.target_alive(me(ctx).target);
}

// The act counter rises; its value before.
std::uint16_t count(BossPart& part) { return boss::count_up(part); }

// Act 3: the beam over the target at frame 30, the target held while it falls, then the
// pattern goes on. Without a target or a free pool entry there is no beam to wait for.
void beam(KormatState& state, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count(part);
  if (part.act_step() == 0) {
    if (c == 0) {
      if (!choose(part, ctx, 0)) {
        (void)pattern_step(state, part, ctx, boss::kWaitForGood, 0);
        return;
      }
      part.track_target(ctx);
      ctx.push_command(cmd::CueByte{245, 57});
    } else if (c == 30) {
      state.beam = boss::ObjectRef{};
      if (const std::optional<Slot> t = me(ctx).target) {
        auto object = std::make_unique<eff::KormatObject>();
        object->beam = eff::make_beam(ctx, *t);
        PoolBlueprint blueprint;
        static_assert(std::is_trivially_copyable_v<eff::KormatBeam> && sizeof(eff::KormatBeam) > sizeof blueprint.bytes);
        std::memcpy(blueprint.bytes.data(), &object->beam, blueprint.bytes.size());
        blueprint.bytes[0] = kBeamType;
        const ps2f::Vec4 at = ctx.scene->at(*t).pos;
        state.beam = boss::ObjectRef::to(part.pool.spawn(ctx, 8, blueprint, std::move(object), at, {0, 0, 0, ps2f::kOne}));
      }
      boss::set_stage(part, 1);
    }
    return;
  }
  if (ctx.target_alive(me(ctx).target)) ctx.inflict(*me(ctx).target, 5, 0);
  if (state.beam.live(part.pool)) return;
  (void)restart_pattern(state, part, ctx);
}

// Act 14: still, off the lists, the remains, then held.
void vanish(KormatState& state, BossPart& part, BattleCtx& ctx) {
  part.speed = 0;
  part.act_vector = {0, 0, 0, ps2f::kOne};
  boss::vanish(part, ctx, state.vanish);
}

}  // namespace

void run_act(KormatState& state, BossPart& part, BossSystems& /*others*/, BattleCtx& ctx) {
  Owner owner(state);
  switch (part.act) {
    case 0:
    case 12: boss::idle_turn(part, owner, ctx, false); return;
    case 1:
    case 2: settle(part); return;
    case 11: enter_drained(part, state, ctx); return;
    case 3: beam(state, part, ctx); return;
    case 14: vanish(state, part, ctx); return;
    case 4:
    case 5:
    case 6:
    case 7:
    case 13:
    case 16:
    case 17:
    case 18:
    case 20:
    case 21:
    case 22:
    case 23:
    case 25: not_built(part); return;
    case 26: return;
    default: part.set_act(ctx, 0, 0, true); return;
  }
}

}  // namespace tovel::battle::kormat
