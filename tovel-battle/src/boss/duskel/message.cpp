// The messages that keep Duskel and his two brothers in step: the relay of every hit so
// that the three show one life and one protect gauge, the half-gauge switch to the second
// list, the recovery and the drain, and the group's acts once every brother asked.
#include "tovel/battle/boss/duskel/message.h"

#include <algorithm>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/boss/lookups.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/param.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/skill.h"
#include "tovel/battle/tables.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::duskel {

namespace {

using boss_detail::bits;

// The index is a place in the entries list, not a battle slot: callers here pass 0 or 1, and
// deliver has already made sure that two entries exist.
Slot brother_slot(const Brothers& b, std::size_t i) { return b.entries[i].word; }

// Runs fn as if another slot were acting. Part calls take their slot from ctx.current, so a
// brother's call has to run inside this swap. The old slot goes back afterwards, or the caller's
// later writes would land on the brother instead of Duskel.
template <class Fn>
void on_slot(BattleCtx& ctx, Slot slot, Fn&& fn) {
  const Slot kept = ctx.current;
  ctx.current = slot;
  fn();
  ctx.current = kept;
}

// Kinds count from 1 while the flags count from 0, so kind 7 reads raised[6]. Kind 0 would index
// far out of range, which is why deliver handles it before asking here.
bool all_raised(const Brothers& b, std::uint8_t kind) {
  return std::all_of(b.entries.begin(), b.entries.end(),
                     [&](const Brother& e) { return e.state.raised[static_cast<std::size_t>(kind - 1)] != 0; });
}

// Lowering the flags closes the round: the next act of this kind needs a fresh request from every
// brother.
void lower_all(Brothers& b, std::uint8_t kind) {
  for (Brother& e : b.entries) e.state.raised[static_cast<std::size_t>(kind - 1)] = 0;
}

// All three slots show the same life.
void write_hp(BattleCtx& ctx, const Brothers& b, std::int16_t hp) {
  ctx.scene->at(ctx.current).hp = hp;
  for (std::size_t i = 0; i < 2; ++i) ctx.scene->at(brother_slot(b, i)).hp = hp;
}

// A hit breaking through the tough group's guard: the gauge and its countdown are the
// sender's on all three.
void share_protect(BattleCtx& ctx, Brothers& b, std::size_t sender) {
  // The sender is 0 or 1, so 1 - sender names the brother who was not hit.
  const Slot from = brother_slot(b, sender);
  const Slot other = brother_slot(b, 1 - sender);
  const FoeStats* sent = ctx.scene->shared_param(from);
  // A negative countdown means there is nothing to share, and both gauges stay as they are.
  if (sent == nullptr || sent->protect_break < 0) return;
  const std::int16_t countdown = sent->protect_break, gauge = sent->protect;
  if (FoeStats* mine = ctx.scene->shared_param_write(ctx.current)) mine->protect_break = countdown;
  // Only a countdown of exactly 300 reaches the other brother, together with the note; any other
  // value is copied to ctx.current alone.
  if (countdown == 300) {
    ctx.notes.push_back(note::Protect{1, -1, Who::chara(other)});
    if (FoeStats* o = ctx.scene->shared_param_write(other)) {
      o->protect = 0;
      o->protect_break = 300;
    }
  }
  if (FoeStats* mine = ctx.scene->shared_param_write(ctx.current)) mine->protect = gauge;
  if (FoeStats* o = ctx.scene->shared_param_write(other)) o->protect = gauge;
}

// Called by relay_damage when the shared life runs out. It leaves the life itself alone: the
// caller writes the zero to all three slots afterwards.
void defeat_group(BossPart& part, Brothers& b, BrotherOwner& owner, BattleCtx& ctx) {
  // The flag is cleared along with the reset, so a pending camera is put back only once.
  if (b.camera_pending != 0) {
    b.camera_pending = 0;
    part.reset_camera(ctx.settings);
  }
  ctx.push_command(cmd::SlotDefeated{});
  part.defeat_situation = ctx.situation != nullptr ? ctx.situation->defeat_value : 0;
  part.defeated = 1;
  part.defeat_state = 1;
  for (std::size_t i = 0; i < 2; ++i) {
    // Each brother's hits are switched off in his own slot, hence the swap around the call.
    on_slot(ctx, brother_slot(b, i), [&] { b.entries[i].body.part.disable_hits(ctx); });
  }
  ctx.push_command(cmd::Kind8{1});
  ctx.push_command(cmd::DefeatFrames{30});
  owner.set_act(part, b, ctx, 14, 2, true);
}

// Works out one new life from the sender's life and the amount of his hit, then shows it on all
// three. The steps depend on their order: the gauge is shared first because the half-gauge test at
// the end reads it from ctx.current.
void relay_damage(BossPart& part, Brothers& b, std::size_t sender, BrotherOwner& owner, BattleCtx& ctx) {
  const Chara& from = ctx.scene->at(brother_slot(b, sender));
  if (ctx.party_all_down() || ctx.suppress != 0) return;
  // Taken as values before anything is written, since from refers to a slot that write_hp changes.
  const std::int32_t amount = from.affect_amount, hp = from.hp, max = from.max_hp;
  const std::uint16_t hit = from.affect_kind;
  // 1.
  std::int32_t left = hp - amount;
  if (part.tough != 0) {
    share_protect(ctx, b, sender);
    // A tough group takes a tenth of the hit and stays at half life or more. With max 6000, hp
    // 4000 and a hit of 3000, 3700 is left; from hp 3100 the sum gives 2800, so 3000 is kept.
    left = std::max(max / 2, hp - amount / 10);
  }
  // 2.
  if (left <= 0) {
    defeat_group(part, b, owner, ctx);
    left = 0;
  } else if (hit == 1) {
    // The low bit of the reaction word picks the act: even gives 2, odd gives 1. A hit of kind 3
    // costs life but starts no reaction.
    owner.set_act(part, b, ctx, static_cast<std::int16_t>(2 - (ctx.situation->reaction_word & 1)), 0, true);
  }
  // 3.
  write_hp(ctx, b, static_cast<std::int16_t>(left));
  // 4. Half the gauge switches the group to its second list, once.
  const FoeStats* mine = ctx.scene->shared_param(ctx.current);
  const std::int16_t gauge = mine != nullptr ? mine->protect : 0;
  const std::int16_t row_max =
      ctx.tables != nullptr && kGaugeRow < ctx.tables->bosses.size() ? ctx.tables->bosses[kGaugeRow].protect_max : 0;
  // With a row maximum of 200 a gauge of 99 returns here and 100 goes on. second_phase keeps later
  // hits from restarting the list.
  if (gauge < row_max / 2 || b.second_phase != 0) return;
  part.pattern_set = 2;
  part.pattern_position = 0;
  b.second_phase = 1;
  owner.start_super(part, ctx);
}

// Chooses by the sender's affect_kind, not by the message kind, which is 0 for everything that
// comes here. Kinds without a case change nothing.
void relay(BossPart& part, Brothers& b, std::size_t sender, BrotherOwner& owner, BattleCtx& ctx) {
  Chara& from = ctx.scene->at(brother_slot(b, sender));
  switch (from.affect_kind) {
    case 1:
    case 3:
      relay_damage(part, b, sender, owner, ctx);
      return;
    case 7:
    case 9: {
      // 5. Recovery shows twice, once for each brother who shares it.
      const std::int32_t amount = from.affect_amount;
      ctx.push_command(cmd::NumberShown{20, amount});
      ctx.push_command(cmd::NumberShown{20, amount});
      // The shown number is the full amount, while the life stops at the maximum: hp 5800 plus 500
      // with max 6000 gives 6000.
      write_hp(ctx, b, static_cast<std::int16_t>(std::min<std::int32_t>(from.hp + amount, from.max_hp)));
      return;
    }
    case 13:
      // 6.
      part.set_act(ctx, 11, 2, true);
      for (std::size_t i = 0; i < 2; ++i) {
        on_slot(ctx, brother_slot(b, i), [&] { b.entries[i].body.part.set_act(ctx, 11, 3, true); });
      }
      // Clearing the kind keeps a second relay from the same sender from running this again.
      from.affect_kind = 0;
      // From here on relay_damage takes hits in full, so the group can be defeated.
      part.tough = 0;
      return;
    case 21: {
      // 7.
      for (std::size_t i = 0; i < 2; ++i) boss::spawn_shared_part(ctx, brother_slot(b, i), 4, ctx.current);
      Chara& me = ctx.scene->at(ctx.current);
      me.hp = me.max_hp = 6000;
      // A gauge of -1 lies below half of any row maximum that is not negative, so it cannot
      // trigger the second list by itself.
      for (const Slot s : {ctx.current, brother_slot(b, 0), brother_slot(b, 1)}) {
        if (FoeStats* stats = ctx.scene->shared_param_write(s)) {
          stats->protect = -1;
          stats->protect_break = 0;
        }
      }
      return;
    }
    default:
      return;
  }
}

// Kind 5: the group gathers where Duskel aims, the third preset looking at it from above
// the point ahead.
void regroup(BossPart& part, BattleCtx& ctx) {
  ctx.scene->at(ctx.current).pos = part.target_pos;
  const ps2f::Vec4 ahead = boss_detail::turned(part.aim_image, part.move_heading);
  const ps2f::Vec4 raised = boss_detail::add_xyz(ahead, {0, 0, bits(100.0f), 0});
  // The raised point is taken through ctx.image first and wrapped last, so the stored eye is a
  // wrapped position.
  const ps2f::Vec4 eye = ctx.wrap(ctx.image(raised));
  const ps2f::Vec4 look = boss_detail::add_xyz(part.target_pos, {0, 0, bits(200.0f), 0});
  auto context = ctx.boss_camera_write();
  context->camera.presets[2].eye = eye;
  context->camera.presets[2].target = look;
}

// Kind 7: the second brother casts the joint spell on Duskel's target.
void joint_skill(Brothers& b, BattleCtx& ctx) {
  const std::optional<Slot> target = ctx.scene->at(ctx.current).target;
  // The *target further down relies on this test turning away an empty target. Returning early
  // still uses up the round, because deliver lowers the flags afterwards.
  if (!ctx.target_alive(target)) return;
  const std::int32_t skill = boss::pick_from_table(ctx, boss::SkillPick::duskel_tornade_skills);
  if (skill == -1) return;
  const Slot brother = brother_slot(b, 1);
  const std::optional<SkillStart> start =
      skill::start(ctx.tables->skills, *ctx.scene, brother, *target, skill, kPlainStart, false, ctx.random());
  // The command carries the brother's slot because ctx.current is still Duskel's. If the skill did
  // not start, nothing is sent.
  if (start) ctx.push_command(cmd::SkillStartedBy{boss::skill_started(*start, std::nullopt, skill, 1, *target), brother});
}

}  // namespace

namespace message {

// Entry point for the brothers' messages, run with ctx.current on Duskel's slot. Kinds 0 and 3 act
// at once; the others up to 7 do nothing until every brother has raised that kind, then act once
// and lower the flags.
void deliver(BossPart& part, Brothers& brothers, std::size_t sender, std::uint8_t kind, BrotherOwner& owner,
             BattleCtx& ctx) {
  // The code below indexes entries 0 and 1 and computes 1 - sender, which would wrap around for a
  // sender above 1.
  if (brothers.entries.size() < 2 || sender > 1) {
    tovel::fatal("index out of bounds: a message past Duskel's brothers");
  }
  if (kind == 0) {
    relay(part, brothers, sender, owner, ctx);
    return;
  }
  if (kind == 3) {
    ctx.inflict(brother_slot(brothers, 1 - sender), 5, 0);
    return;
  }
  // The upper limit is tested first so that a larger kind never indexes the raised flags.
  if (kind > 7 || !all_raised(brothers, kind)) return;
  switch (kind) {
    case 1:
    case 2:
      part.defeated = 0;
      part.defeat_state = -1;
      owner.recover(part, brothers, ctx);
      if (kind == 2) owner.restart_pattern(part, ctx);
      break;
    case 4:
      part.hold = 1;
      break;
    case 5:
      regroup(part, ctx);
      break;
    case 6:
      ctx.boss_camera_write()->camera.selector = 2;
      part.defeated = 0;
      part.defeat_state = -1;
      owner.recover(part, brothers, ctx);
      ctx.push_command(cmd::Kind11{});
      owner.restart_pattern(part, ctx);
      break;
    case 7:
      joint_skill(brothers, ctx);
      break;
    default:
      break;
  }
  lower_all(brothers, kind);
}

}  // namespace message
}  // namespace tovel::battle::duskel
