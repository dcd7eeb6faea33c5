// Brannoch's prediction (act 3), curse (act 6), random skill (act 24) and spell (act 25):
// each takes him out of the fight on a camera of his own, lays its skill or condition on
// the party, and gives the camera and the hits back when it is over.
#include <array>
#include <cstdlib>
#include <optional>

#include "boss/boss_detail.h"
#include "boss/brannoch/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/brannoch.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::brannoch::detail {

namespace {

using boss_detail::bits;
using ps2f::Vec4;

constexpr std::int32_t kNoTargetWait[] = {2, -1, 0, 0, -1};
// Indexed by the prediction, 0 to 3; the last two cues stand out of order, so prediction 2 opens
// with 67 and 3 with 66.
constexpr std::array<std::int32_t, 4> kPredictionOpening = {64, 65, 67, 66};
constexpr std::int32_t kCurseCue = 68, kCurseCondition = 13;

// No target: the wait list; else the target tracked.
bool take_target(BrannochState& s, BossPart& part, BattleCtx& ctx) {
  // On false the pattern has already been given the wait list, so the caller must return at once
  // and change nothing more.
  part.retarget(ctx, 0);
  if (!ctx.target_alive(me(ctx).target)) {
    (void)pattern_step(s, part, ctx, kNoTargetWait, 0);
    return false;
  }
  part.track_target(ctx);
  return true;
}

void end_act(BrannochState& s, BossPart& part, BattleCtx& ctx) {
  hold_off(part, ctx);
  camera_back(ctx);
  ctx.push_command(cmd::Kind11{});
  (void)restart_pattern(s, part, ctx);
}

// The camera of acts 24 and 25: at the target 200.0 up, from 1000.0 along its heading.
void aim_at_target(BossPart& part, BattleCtx& ctx) {
  Vec4 look = part.target_pos;
  // The height is replaced by 200.0, not added to the target's own; prediction's step 3 adds it.
  look.z = bits(200.0f);
  aim_camera(ctx, look, {0, 0, part.target_heading, 0}, {bits(1000.0f), 0, 0, ps2f::kOne});
}

template <class List>
std::int32_t entry(const List& list, std::int32_t i) {
  return boss::word_at(list, i);
}

}  // namespace

std::optional<std::uint16_t> spell_frames(std::int32_t skill) {
  switch (skill) {
    case 203:
    case 219: return 150;
    case 227: return 60;
    case 259: return 90;
    default: return std::nullopt;
  }
}

// The count rises once per call before the step is looked at. Steps that pass act_counter() on let
// it run through, and those that pass 0 start a wait of their own, so each c below is read against
// the last reset.
void prediction(BrannochState& s, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = boss::count_up(part);
  const Combat& lists = ctx.combat_tables();
  switch (part.act_step()) {
    case 0:
      if (c == 0) {
        if (!take_target(s, part, ctx)) return;
        hold_on(part, ctx, 0);
        const Vec4 at = me(ctx).pos;
        // The eye stands 1500.0 out along the target heading and 50.0 up from his own place; the
        // sum is made on the image and wrapped afterwards.
        const Vec4 eye = ctx.wrap(boss_detail::add_xyz(
            ctx.image(at), boss_detail::turned({bits(1500.0f), 0, bits(50.0f), ps2f::kOne}, part.target_heading)));
        camera_script(ctx, eye, {at.x, at.y, bits(300.0f), at.w});
        // The mask keeps the value in 0 to 3, the range of kPredictionOpening: a word of 6 gives
        // 2, and so cue 67.
        s.prediction = ctx.situation->reaction_word & 3;
        ctx.push_command(cmd::Kind11{kPredictionOpening[static_cast<std::size_t>(s.prediction)]});
      }
      if (c >= 45) {
        ctx.push_command(cmd::Kind12{});
        tint_start(s, part, ctx, 30000);
        boss::set_stage(part, 1, 0);
      }
      return;
    case 1:
      if (c < 15) return;
      ctx.push_command(cmd::Kind40{});
      boss::set_stage(part, 2, part.act_counter());
      return;
    case 2: {
      const auto& texts = lists.brannoch_pred_texts;
      const auto p = static_cast<std::size_t>(s.prediction);
      // Covers both a list too short for p and an entry left empty; either way the name is reset,
      // and step 3 passes on its first frame.
      if (p < texts.size() && texts[p]) {
        s.text_clip.set(std::string(*texts[p]), ctx.anim_lookup);
      } else {
        s.text_clip.name.reset();
      }
      ctx.push_command(cmd::Kind39{-40, entry(lists.brannoch_pred_voices, s.prediction)});
      boss::set_stage(part, 3, part.act_counter());
      return;
    }
    case 3: {
      // A prediction without a text has no clip to wait for: a clip that never plays
      // would hold him, and the party with him, for good.
      const bool ended = !s.text_clip.name || s.text_clip.step();
      ctx.push_command(cmd::AnimLayer{s.text_clip.name.value_or(std::string()), 254});
      if (!ended) return;
      const std::optional<Slot> t = part.choose_target(ctx, 0, kReach);
      if (ctx.target_alive(t)) {
        me(ctx).target = t;
        part.track_target(ctx);
        aim_camera(ctx, boss_detail::add_xyz(part.target_pos, {0, 0, bits(200.0f), 0}), {0, 0, part.target_heading, 0},
                   {bits(1500.0f), 0, bits(100.0f), ps2f::kOne});
      }
      boss::set_stage(part, 4, 0);
      return;
    }
    case 4:
      if (c == 0) {
        const std::int32_t skill = entry(lists.brannoch_pred_skills, s.prediction);
        // The skill goes to each living member in the scene, not just the tracked target; -1 in
        // the list means no skill, and the step then only waits out its 60 counts.
        for (const std::optional<Slot>& m : ctx.party->members) {
          if (skill != -1 && m && ctx.scene->contains(*m) && ctx.target_alive(m)) {
            boss::use_skill_on_target(ctx, m, skill, 0);
          }
        }
      }
      if (c == 60) boss::set_stage(part, 5, part.act_counter());
      return;
    case 5:
      tint_end(s, part, ctx);
      boss::set_stage(part, 6, 0);
      return;
    // The first frame counts 0 and 1 and the eighth 14 and 15, where 15 + 1 reaches 16; the extra
    // count_up below is what doubles the pace.
    default:
      // Two a frame: the step lasts eight frames.
      if (boss::count_up(part) + 1 < 16) return;
      ctx.push_command(cmd::Kind12{});
      end_act(s, part, ctx);
      return;
  }
}

void curse(BrannochState& s, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = boss::count_up(part);
  switch (part.act_step()) {
    case 0:
      if (!take_target(s, part, ctx)) return;
      hold_on(part, ctx, 0);
      ctx.push_command(cmd::Kind11{-1});
      boss::set_stage(part, 1, part.act_counter());
      return;
    case 1: {
      // An exact test, so it fires once; the counter runs on from step 0 and must have started
      // below 45.
      if (c != 45) return;
      const std::optional<Slot> t = me(ctx).target;
      const std::int32_t mask = t ? boss::member_bit(ctx, *t) : std::int32_t{1} << 31;
      ctx.push_command(cmd::Kind10{kCurseCue, mask});
      boss::set_stage(part, 2, part.act_counter());
      return;
    }
    default: {
      // This step waits on the event word, not on a count. The target may have died by then, so it
      // is checked again before the condition is laid.
      if (ctx.situation->event_word != -1) return;
      const std::optional<Slot> t = me(ctx).target;
      if (ctx.target_alive(t)) ctx.inflict(*t, kCurseCondition, 0);
      hold_off(part, ctx);
      ctx.push_command(cmd::Kind11{});
      (void)restart_pattern(s, part, ctx);
      return;
    }
  }
}

void random_skill(BrannochState& s, BossPart& part, BattleCtx& ctx) {
  part.turn_toward(part.target_heading);
  const std::uint16_t c = boss::count_up(part);
  switch (part.act_step()) {
    case 0: {
      part.retarget(ctx, 0);
      const std::optional<Slot> t = me(ctx).target;
      if (!t || !ctx.scene->contains(*t)) {
        (void)pattern_step(s, part, ctx, kNoTargetWait, 0);
        return;
      }
      part.track_target(ctx);
      aim_at_target(part, ctx);
      // The remainder is taken before abs: r % 3 lies in -2 to 2 and abs folds it to 0 to 2, so r
      // = -5 gives entry 2, and abs never meets the smallest int32, which it cannot negate.
      const auto r = static_cast<std::int32_t>(ctx.random().next_u32());
      s.skill = entry(ctx.combat_tables().brannoch_skills, std::abs(r % 3));
      ctx.push_command(cmd::Kind27{ctx.current, s.skill});
      s.countdown_on = 1;
      // Step 1 lowers this by one a frame and clears the flag on its eighth frame, when it reads
      // 1; the skill also waits for count 30.
      s.countdown = 8;
      hold_on(part, ctx, 1);
      ctx.push_command(cmd::Kind41{s.skill});
      boss::set_stage(part, 1, part.act_counter());
      return;
    }
    case 1:
      if (s.countdown_on != 0) {
        if (s.countdown < 2) s.countdown_on = 0;
        --s.countdown;
      }
      if (c < 30 || s.countdown_on != 0) return;
      // The hits are on just around the skill call, then go off again until the act ends.
      part.enable_hits(ctx);
      ctx.push_command(cmd::Kind8{0});
      if (me(ctx).target && s.skill != -1) boss::use_skill_on_target(ctx, me(ctx).target, s.skill, 0);
      part.disable_hits(ctx);
      ctx.push_command(cmd::Kind8{1});
      boss::set_stage(part, 2, 0);
      return;
    case 2:
      if (c == 50) boss::set_stage(part, 3, 0);
      return;
    default:
      if (c == 15) end_act(s, part, ctx);
      return;
  }
}

void spell(BrannochState& s, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = boss::count_up(part);
  switch (part.act_step()) {
    case 0:
      if (!take_target(s, part, ctx)) return;
      ctx.push_command(cmd::Kind12{});
      tint_start(s, part, ctx, 3000);
      hold_on(part, ctx, 1);
      aim_at_target(part, ctx);
      s.skill = entry(ctx.combat_tables().brannoch_magic_skills, ctx.situation->reaction_word & 3);
      ctx.push_command(cmd::Kind41{s.skill});
      boss::set_stage(part, 1, part.act_counter());
      return;
    case 1:
      // The count runs on from step 0; a target lost meanwhile skips the skill but not the steps
      // after it.
      if (c != 60) return;
      if (me(ctx).target) boss::use_skill_on_target(ctx, me(ctx).target, s.skill, 1);
      // The reset to 0 matters: step 2 compares its count with a listed spell's frames by
      // equality, so skill 227 ends at count 60.
      boss::set_stage(part, 2, 0);
      return;
    case 2: {
      // An unlisted spell ends the step once his slot runs no skill, or after the longest
      // listed wait, rather than holding him and the party for 65535 frames.
      const std::optional<std::uint16_t> frames = spell_frames(s.skill);
      const bool done = frames ? c == *frames : me(ctx).skill == 0 || c >= kLongestSpell;
      if (!done) return;
      tint_end(s, part, ctx);
      boss::set_stage(part, 3, 0);
      return;
    }
    default:
      // Closes as end_act does, with a Kind12 sent between the camera and Kind11.
      if (c != 15) return;
      hold_off(part, ctx);
      camera_back(ctx);
      ctx.push_command(cmd::Kind12{});
      ctx.push_command(cmd::Kind11{});
      (void)restart_pattern(s, part, ctx);
      return;
  }
}

}  // namespace tovel::battle::brannoch::detail
