// The second form's stardust (act 5): on the weakest member, the stardust object left in
// the pool with its cues, and the blow that lands only once the stardust has ended.
#include <algorithm>
#include <array>

#include "boss/ulvareth/second/detail.h"
#include "tovel/battle/boss/ulvareth/small.h"
#include "tovel/battle/boss/ulvareth/stardust.h"

namespace tovel::battle::ulvareth::second {

namespace {

using namespace detail;
// Runs the stardust attack in four stages: open on the chosen member, spawn the stardust after a
// short count, play cues by frame number while it lives, then strike and close. The stardust is a
// pooled object that ends by itself, so the act keeps only its index in form.stardust and asks the
// pool each frame whether it is still there. The cue tables are matched against the count of that
// waiting stage.
constexpr std::int32_t kWeakestMember = 3;
constexpr std::uint64_t kStardustAttack = 30;
constexpr std::uint8_t kStardustObject = 27;

constexpr std::array<std::uint16_t, 7> kRiseNotes{27, 33, 38, 47, 52, 58, 63};
constexpr std::array<std::uint16_t, 14> kGatherCues{156, 163, 168, 178, 185, 190, 197, 203, 210, 223, 229, 240, 249, 256};
constexpr std::array<std::uint16_t, 17> kFallNotes{340, 350, 359, 365, 372, 382, 388, 393, 399,
                                                    405, 410, 420, 432, 440, 447, 456, 467};
constexpr std::array<std::uint16_t, 10> kBurstCues{351, 358, 369, 386, 396, 416, 430, 441, 452, 468};

// A plain linear search, good enough for tables this short; it does not depend on their order.
bool among(std::span<const std::uint16_t> at, std::uint16_t n) { return std::ranges::find(at, n) != at.end(); }

// Cues are matched by equality, so the function has to see every count once; a skipped count would
// lose its cue. Past 468 nothing is pushed, and a stardust that ends earlier cuts off the cues
// still to come.
void stardust_cues(BattleCtx& ctx, std::uint16_t n) {
  if (among(kRiseNotes, n)) ctx.push_command(cmd::CueByte{59, 65});
  if (among(kGatherCues, n)) ctx.push_command(cmd::Cue{68});
  if (n == 205) ctx.push_command(cmd::CueByte{246, 55});
  if (n == 319) ctx.push_command(cmd::Cue{1});
  if (among(kFallNotes, n)) ctx.push_command(cmd::CueByte{61, 72});
  if (among(kBurstCues, n)) ctx.push_command(cmd::Cue{35});
}

// Whether the pool index still holds a living stardust.
bool stardust_lives(BossPart& part, std::int32_t index) {
  // A negative index or one past the pool counts as ended, so the act moves on instead of waiting
  // on an object that cannot be found.
  if (index < 0 || static_cast<std::size_t>(index) >= part.pool.size()) return false;
  const PoolObject& o = std::as_const(part.pool).at(static_cast<std::size_t>(index));
  if (o.alive != 1 || !o.state) return false;
  const auto* small = dynamic_cast<const SmallObject*>(o.state.get());
  // The variant is compared as well, because a slot taken over by another kind of small object
  // would otherwise keep the act waiting on the wrong one.
  return small != nullptr && small->variant == kStardustType;
}

}  // namespace

void detail::stardust_attack(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  switch (part.act_step()) {
    case 0: {
      part.retarget(ctx, kWeakestMember);
      if (!ctx.target_alive(me(ctx).target)) {
        no_target(form, part, ctx);
        return;
      }
      part.track_target(ctx);
      const ps2f::Vec4& at = me(ctx).pos;
      // The look point takes the form's x and y but a fixed height of 200, whatever height the
      // form stands at. The second view point lies 2000 out along aim_heading and 200 higher.
      const ps2f::Vec4 look{at.x, at.y, bits(200.0f), ps2f::kOne};
      part.set_view(ctx, look, boss_detail::add_xyz(look, boss_detail::turned({bits(2000.0f), 0, bits(200.0f), ps2f::kOne}, part.aim_heading)));
      opening(part, form, ctx, true);
      ctx.push_command(cmd::Kind11{1});
      boss::set_stage(part, 1);
      ctx.push_command(cmd::Instruction::plain(6));
      return;
    }
    case 1: {
      if (boss::count_up(part) != 15) return;
      const ps2f::Vec4 at = me(ctx).pos;
      auto dust = std::make_unique<stardust::Stardust>(stardust::make(ctx, at, part.target_pos));
      form.stardust = part.pool.spawn(ctx, 9, PoolBlueprint::of_type(kStardustObject),
                                      SmallObject::carrying(kStardustType, std::move(dust)), at, part.rotation);
      form.stardust_wait = 1;
      boss::set_stage(part, 2);
      return;
    }
    case 2: {
      // Cues come before the test, so the frame on which the stardust is found gone still plays
      // its own.
      stardust_cues(ctx, boss::count_up(part));
      // The blow lands only once the stardust has played out, however long it took.
      if (stardust_lives(part, form.stardust)) return;
      form.stardust_wait = 0;
      closing_fade(part, form, ctx);
      (void)boss::hit_party(part, ctx, std::nullopt, part.target_pos, kStardustAttack);
      boss::set_stage(part, 3);
      return;
    }
    default:
      if (boss::count_up(part) != 30) return;
      // closing_finish is called rather than closing_end because the plain(0) instruction, the
      // counterpart of plain(6) in the opening, has to go out before resume_rule.
      closing_finish(part, ctx, true);
      ctx.push_command(cmd::Instruction::plain(0));
      resume_rule(part, form, ctx);
      return;
  }
}

}  // namespace tovel::battle::ulvareth::second
