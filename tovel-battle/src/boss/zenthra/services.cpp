/*
 * Gives the acts shared curve arithmetic on raw PS2 float bits, two ways to strike or move the
 * whole party, the reaction to a hit taken, and a readiness test over the Mobbles. take_hit reads
 * the affect kind on the current slot and hands kinds 1 and 3 to take_damage_hit, the one path
 * that returns true. The party loops pass over empty entries and slots the scene does not contain
 * before touching a Chara.
 */
#include "tovel/battle/boss/zenthra/services.h"

#include <algorithm>
#include <array>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/zenthra/mobble.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::zenthra {
namespace {

using boss_detail::bits;

constexpr std::int16_t kFlinchAct = 2, kDownAct = 11, kDefeatAct = 14;
// Takes over from the plain 0.4 share below 1000 HP and from the doubled one below 500: a member
// with 600 HP is charged 400, not 240.
constexpr std::int32_t kLeastShare = 400;

// The block that keeps the slot's data: its own, or its holder's when it lends.
SharedParam* holding_block(Scene& scene, Chara& me) {
  FoeRecord* foe = me.foe();
  if (foe == nullptr) return nullptr;
  if (foe->shared.state != SharedState::Elsewhere) return &foe->shared;
  // One hop is followed and no more; a holder whose own state is Elsewhere ends in the fatal.
  FoeRecord* holder = scene.at(foe->shared.slot).foe();
  if (holder == nullptr || holder->shared.state == SharedState::Elsewhere) {
    tovel::fatal("a shared param written without Scene::lend");
  }
  return &holder->shared;
}

bool take_damage_hit(BossPart& part, BattleCtx& ctx, Chara& me, std::uint16_t kind) {
  const std::int32_t d = me.affect_amount;
  ctx.push_command(cmd::NumberShown{2, d});
  // A negative amount still shows its number, but costs no HP and starts no act.
  if (d < 0) return true;
  ctx.push_command(cmd::HitSpark{me.cause});
  const std::int32_t v = me.hp, m = me.max_hp;
  // A tough part takes a tenth and stops at half its maximum: 5200 of 10000 hit for 5000 gives
  // max(4700, 5000) = 5000.
  std::int32_t n = part.tough != 0 ? std::max(v - d / 10, m / 2) : v - d;
  if (n <= 0) {
    boss::clear_conditions(me);
    part.set_act(ctx, kDefeatAct, 2, true);
    n = 0;
  } else if (kind == 1) {
    // An even reaction word gives act 2, an odd one act 1; kind 3 lowers HP without a flinch.
    part.set_act(ctx, static_cast<std::int16_t>(kFlinchAct - (ctx.situation->reaction_word & 1)), 0, true);
  }
  ctx.scene->at(ctx.current).hp = static_cast<std::int16_t>(n);
  return true;
}

}  // namespace

std::uint32_t catmull_rom(std::uint32_t t, std::uint32_t p0, std::uint32_t p1, std::uint32_t p2, std::uint32_t p3) {
  using ps2f::add, ps2f::mul, ps2f::sub;
  const std::uint32_t b = mul(t, t), c = mul(b, t);
  // The weights are 0, 1, 0, 0 at t = 0 and 0, 0, 1, 0 at t = 1, so the curve runs from p1 to p2
  // and the outer points only bend it.
  const std::uint32_t w0 = sub(add(mul(bits(-0.5f), c), b), mul(bits(0.5f), t));
  const std::uint32_t w1 = add(ps2f::kOne, add(mul(bits(1.5f), c), mul(bits(-2.5f), b)));
  const std::uint32_t w2 = add(mul(bits(0.5f), t), add(mul(bits(-1.5f), c), mul(bits(2.0f), b)));
  const std::uint32_t w3 = sub(mul(bits(0.5f), c), mul(bits(0.5f), b));
  return add(add(add(mul(p0, w0), mul(p1, w1)), mul(p2, w2)), mul(p3, w3));
}

void scatter_party(BattleCtx& ctx, ps2f::Vec4& centre, std::uint32_t ring) {
  constexpr std::array<float, 3> kRadius{-150.0f, 15.0f, 15.0f};
  // A ring past the table gives radius 0, which puts everyone on the centre itself.
  const std::uint32_t radius = ring < kRadius.size() ? bits(kRadius[ring]) : 0u;
  for (const std::optional<Slot>& m : ctx.party->members) {
    if (!m || !ctx.scene->contains(*m)) continue;
    const std::uint32_t angle = boss_detail::random_angle(ctx.random());
    Chara& member = ctx.scene->at(*m);
    // Keeps each member at their own height. The centre is the caller's, so it comes back holding
    // the height of the last member placed.
    centre.z = member.pos.z;
    const ps2f::Mat4 turn = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), angle);
    member.pos = ps2f::Vec4::add(ps2f::Mat4::apply(turn, {0, radius, 0, ps2f::kOne}), centre);
  }
}

void hit_by_fraction(std::uint16_t& counter, BattleCtx& ctx, bool doubled, Slot chosen) {
  for (const std::optional<Slot>& m : ctx.party->members) {
    if (!m || !ctx.scene->contains(*m)) continue;
    const std::int32_t hp = ctx.scene->at(*m).hp;
    if (hp <= 0) continue;
    // 0.4 and 0.8 of an i16 come out whole the same in integers as in single precision.
    const std::int32_t share = doubled && *m == chosen ? hp * 8 / 10 : hp * 4 / 10;
    ctx.inflict(*m, 1, static_cast<std::uint16_t>(std::max(share, kLeastShare)));
  }
  // Set even when nobody was struck; hit_party_by_fraction throws it away.
  counter = 5;
}

void hit_party_by_fraction(std::int32_t doubled, std::int32_t chosen, BossPart& /*part*/, BattleCtx& ctx) {
  std::uint16_t counter = 0;
  hit_by_fraction(counter, ctx, doubled != 0, static_cast<Slot>(static_cast<std::uint32_t>(chosen)));
}

bool take_hit(BossPart& part, BattleCtx& ctx) {
  Chara& me = ctx.scene->at(ctx.current);
  const std::uint16_t kind = me.affect_kind;
  switch (kind) {
    case 1:
    case 3:
      return take_damage_hit(part, ctx, me, kind);
    case 5:
      part.stun = 1;
      return false;
    case 6:
      part.stun = 0;
      return false;
    case 7:
    case 9:
      ctx.push_command(cmd::NumberShown{20, me.affect_amount});
      // The sum is capped as an int before it is narrowed, so 30000 + 9999 cannot wrap an i16.
      me.hp = static_cast<std::int16_t>(std::min<std::int32_t>(me.hp + me.affect_amount, me.max_hp));
      return false;
    case 13:
      part.set_act(ctx, kDownAct, 2, true);
      // A later call that still found 13 here would set the act again.
      ctx.scene->at(ctx.current).affect_kind = 0;
      return false;
    case 21: {
      me.max_hp = static_cast<std::int16_t>(me.max_hp / 10);
      me.hp = me.max_hp;
      if (SharedParam* block = holding_block(*ctx.scene, me)) block->write().protect = -1;
      return false;
    }
    default:
      return false;
  }
}

bool parts_ready(std::span<const boss::LentPart> mobbles) {
  // An empty span counts as ready.
  return std::ranges::all_of(mobbles, [](const boss::LentPart& m) {
    const MobbleWords& r = record_of(m);
    return r.mode == kHome || r.mode == kHomeToo || r.mode_byte != 0;
  });
}

}  // namespace tovel::battle::zenthra
