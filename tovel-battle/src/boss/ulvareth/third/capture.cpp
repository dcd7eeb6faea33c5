// Act 4, the capture: the body leaves the field, names the member it takes to world
// combat, waits while the world's event runs and then lays its condition on the target.
#include "boss/ulvareth/third/detail.h"
#include "tovel/battle/party.h"

namespace tovel::battle::ulvareth::third {

namespace {

using namespace detail;

// Bit i for the party position whose member code is the target's, 31 for none; a boss
// without a target reads the code 0xFFFF.
std::int32_t captured_mask(BattleCtx& ctx) {
  const std::optional<Slot> t = me(ctx).target;
  const std::uint32_t code = t ? static_cast<std::uint16_t>(ctx.scene->at(*t).head().char_id) : 0xFFFFu;
  for (std::size_t i = 0; i < ctx.party->ids.size(); ++i) {
    if (ctx.party->ids[i] == code) return std::int32_t{1} << i;
  }
  return std::int32_t{1} << 31;
}

}  // namespace

void detail::capture(BossPart& part, ThirdForm& form, BattleCtx& ctx) {
  const std::uint16_t n = boss::count_up(part);
  switch (part.act_step()) {
    case 0: {
      me(ctx).target = part.choose_target(ctx, 0, kReach);
      const std::optional<Slot> t = me(ctx).target;
      if (!t || !ctx.scene->contains(*t) || ctx.scene->at(*t).state != 0) {
        wait_list(form, part, ctx);
        return;
      }
      part.track_target(ctx);
      boss::leave_field(part, ctx, 0);
      withdraw_great_eyes(form, ctx);
      part.disable_hits(ctx);
      ctx.push_command(cmd::Kind8{1});
      form.hidden = true;
      ctx.push_command(cmd::Kind11{-1});
      boss::set_stage(part, 1);
      return;
    }
    case 1:
      if (n != 45) return;
      ctx.push_command(cmd::Kind10{107, captured_mask(ctx)});
      boss::set_stage(part, 2);
      return;
    case 2: {
      if (ctx.situation->event_word != -1) return;
      form.hidden = false;
      const std::optional<Slot> t = me(ctx).target;
      if (t && ctx.target_alive(t)) ctx.inflict(*t, 13, 0);
      give_field_back(part);
      return_great_eyes(form, ctx);
      part.enable_hits(ctx);
      ctx.push_command(cmd::Kind8{0});
      ctx.push_command(cmd::Kind11{});
      resume(form, part, ctx);
      return;
    }
    default: return;
  }
}

}  // namespace tovel::battle::ulvareth::third
