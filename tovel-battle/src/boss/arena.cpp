// The arena test and the small pieces the single-body fights share.
#include "tovel/battle/boss/arena.h"

#include <algorithm>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::boss {

namespace {

using boss_detail::bits;
constexpr std::uint32_t kArenaReach = bits(3000.0f), kArenaMargin = bits(500.0f);

// Inside one lane: a limit that is a number, and the magnitude below it in the console's
// order of floats (a zero exponent counts as 0).
bool within(std::uint32_t lane, std::uint32_t aim) {
  // With an aim lane of 0 the limit is 3000 + 0 - 500 = 2500: a lane of -2499 is inside, and 2500
  // is outside because the comparison is strict.
  const std::uint32_t limit = ps2f::sub(ps2f::add(kArenaReach, aim), kArenaMargin);
  if (boss_detail::is_zero(limit)) return false;
  const std::uint32_t size = boss_detail::is_zero(lane) ? 0 : ps2f::abs(lane);
  return ps2f::order_key(size) < ps2f::order_key(limit);
}

}  // namespace

// Only x and y are tested, so height has no say. The aim point widens or narrows each lane's
// limit; it does not shift the centre.
bool in_arena(const BossPart& part, const BattleCtx& ctx, const ps2f::Vec4& point) {
  const ps2f::Vec4 local = ctx.wrap(point);
  return within(local.x, part.aim_point.x) && within(local.y, part.aim_point.y);
}

bool ObjectRef::live(const ObjectPool& pool) const {
  // Presence and bounds come first because pool.at must not be reached with an index the pool does
  // not have. The object is read afresh on each call.
  if (presence != 1 || index < 0 || static_cast<std::size_t>(index) >= pool.size()) return false;
  const PoolObject& o = pool.at(static_cast<std::size_t>(index));
  return o.kind != kPoolFree && o.alive == 1;
}

void set_stage(BossPart& part, std::uint16_t stage, std::uint16_t counter) {
  // The stage sits in the low 16 bits and the counter in the high 16: stage 1 with counter 2 gives
  // 0x00020001. The counter is widened to unsigned first, so values from 0x8000 up do not overflow
  // a signed shift.
  part.act_timer = static_cast<std::int32_t>(std::uint32_t{counter} << 16 | stage);
}

void set_counter(BossPart& part, std::uint16_t counter) { set_stage(part, part.act_step(), counter); }

std::uint16_t count_up(BossPart& part) {
  // The caller gets the count from before the step, so a fresh counter returns 0. After 65535 it
  // wraps to 0, and the stage is kept.
  const std::uint16_t c = part.act_counter();
  set_counter(part, static_cast<std::uint16_t>(c + 1u));
  return c;
}

std::int32_t word_at(std::span<const std::int32_t> list, std::int64_t i) {
  return i >= 0 && i < static_cast<std::int64_t>(list.size()) ? list[static_cast<std::size_t>(i)] : 0;
}

std::span<const std::int32_t> list_at(const std::vector<std::vector<std::int32_t>>& lists, std::size_t i) {
  return i < lists.size() ? std::span<const std::int32_t>(lists[i]) : std::span<const std::int32_t>();
}

std::vector<std::optional<std::string>> clip_table(std::span<const std::optional<std::string_view>> clips) {
  std::vector<std::optional<std::string>> out;
  out.reserve(clips.size());
  // An empty entry keeps its place, so indices match the input, and the strings are copied so the
  // table does not depend on the views.
  for (const std::optional<std::string_view>& c : clips) out.push_back(c ? std::optional<std::string>(*c) : std::nullopt);
  return out;
}

bool standing(const BattleCtx& ctx, std::optional<Slot> slot) { return ctx.target_alive(slot); }

std::vector<Slot> standing_members(const BattleCtx& ctx) {
  std::vector<Slot> out;
  if (ctx.party == nullptr) return out;
  for (const std::optional<Slot>& m : ctx.party->members) {
    // The dereference relies on target_alive answering false for an empty slot.
    if (standing(ctx, m)) out.push_back(*m);
  }
  return out;
}

std::int32_t member_bit(const BattleCtx& ctx, Slot slot) {
  const std::int32_t id = ctx.scene->at(slot).head().char_id;
  if (ctx.party != nullptr) {
    for (std::size_t i = 0; i < ctx.party->ids.size(); ++i) {
      // The bit follows the position in the party's id list, not the id itself: a match at index 2
      // gives 4.
      if (static_cast<std::int32_t>(ctx.party->ids[i]) == id) return std::int32_t{1} << i;
    }
  }
  // No party, or an id not in it, gives the sign bit alone, a negative value rather than 0.
  return std::int32_t{1} << 31;
}

std::uint32_t hit_party(BossPart& part, BattleCtx& ctx, std::optional<Slot> target, std::optional<ps2f::Vec4> centre,
                        std::uint64_t skill) {
  // The blow reads only the part; it is lent to a bare body for the call.
  Boss body;
  // The second swap brings back whatever the blow wrote to the part. During the call the caller's
  // part holds the blank body's values, so nothing may read it through another reference.
  std::swap(body.part, part);
  const std::uint32_t count = body.hit_party(ctx, target, centre, skill);
  std::swap(body.part, part);
  return count;
}

void hold_protect_countdown(const BossPart& part, BattleCtx& ctx) {
  // Goes on only for a body that is defeated or withdrawn while second_phase is still 0.
  if ((part.defeated == 0 && part.withdrawn == 0) || part.second_phase != 0) return;
  FoeStats* stats = ctx.scene->shared_param_write(ctx.current);
  // A count at 0 or below is left alone, so this cannot start one.
  if (stats != nullptr && stats->protect_break > 0) ++stats->protect_break;
}

bool gauge_half_full(BattleCtx& ctx) {
  const FoeStats* stats = ctx.scene->shared_param(ctx.current);
  if (stats == nullptr) return false;
  // The slot's own row id names the row; below 0 reads row 0, past the table a maximum of 0.
  const auto id = static_cast<std::int32_t>(ctx.scene->at(ctx.current).head().id);
  const std::size_t row = static_cast<std::size_t>(std::max(id, 0));
  const std::int16_t max = ctx.tables != nullptr && row < ctx.tables->bosses.size() ? ctx.tables->bosses[row].protect_max : 0;
  // The halving rounds down: a maximum of 101 passes at 50. With a maximum of 0, a protect of 0
  // already passes.
  return stats->protect >= static_cast<std::int16_t>(max / 2);
}

void vanish(BossPart& part, BattleCtx& ctx, ObjectRef& remains) {
  // The stage set at the end of this branch keeps the delisting, the command and the defeat to a
  // single run; later calls only wait for the remains to go.
  if (part.act_step() == 0) {
    ctx.scene->delist(ctx.current);
    ctx.push_command(cmd::Kind17{});
    constexpr std::uint32_t kAhead = 0x44FA0000u;  // 2000.0
    remains = ObjectRef::to(part.defeat(ctx, kAhead, kAhead));
    set_stage(part, 1, part.act_counter());
    return;
  }
  if (!remains.live(part.pool)) part.hold = 1;
}

void plain_idle(BossPart& part, BattleCtx& ctx) {
  if (part.second_phase != 0) {
    part.set_act(ctx, 12, 3, true);
  } else {
    part.set_act(ctx, 0, 1, true);
  }
}

std::optional<CodeAt> code_at(PatternList codes, std::int32_t position) {
  if (position < 0 || position >= static_cast<std::int64_t>(codes.size())) return std::nullopt;
  const std::int32_t code = codes[static_cast<std::size_t>(position)];
  // -1 marks the end of the list and wraps it: in {15, 0, -1} position 2 gives code 15 and next
  // position 1, while position 1 gives code 0 and next 2. A position past the list gives nothing
  // and does not wrap.
  if (code == -1) return CodeAt{codes[0], 1};
  return CodeAt{code, position + 1};
}

std::optional<CodeAt> stop_at_code(BossPart& part, BattleCtx& ctx, PatternList codes, std::int32_t position) {
  part.speed = 0;
  part.act_vector = {0, 0, 0, ps2f::kOne};
  const std::optional<CodeAt> at = code_at(codes, position);
  part.pattern_code = at ? at->code : 0;
  // Without a code the body is already in its idle act when the caller gets the empty result.
  if (!at) plain_idle(part, ctx);
  return at;
}

std::int32_t wait_code(BossPart& part, BattleCtx& ctx, PatternList codes, std::int32_t next) {
  std::int32_t n = word_at(codes, next);
  // An end marker read as a wait becomes 30 unless the whole party is down, when -1 itself is
  // stored. A position past the list reads as a wait of 0.
  if (n == -1 && !ctx.party_all_down()) n = 30;
  part.wait = n;
  part.wait_counter = 0;
  plain_idle(part, ctx);
  // The position returned is past the wait word: a wait read at 4 gives 5.
  return next + 1;
}

void leave_field(BossPart& part, BattleCtx& ctx, std::int32_t flag) {
  part.defeat_situation = ctx.situation->defeat_value;
  // This flag also lets hold_protect_countdown act on the body.
  part.defeated = 1;
  part.defeat_state = 1;
  part.defeat_flag = flag;
}

void fly_to_destination(BossPart& part, BattleCtx& ctx, std::uint32_t reach) {
  const ps2f::Vec4 to = ctx.image(part.move_destination);
  const ps2f::Vec4& here = ctx.scene->at(ctx.current).center;
  part.move_heading = heading(here, to);
  // Distance and heading use the same image of the destination, so they agree on which way is
  // nearer. The arrival frame still turns the body below.
  if (ps2f::lt(ctx.distance_2d(here, to), reach)) set_stage(part, 2, part.act_counter());
  part.rotation.z = part.move_heading;
}

void clear_conditions(Chara& c) {
  c.guard.fill(0);
  c.sp_regen_timer = c.sp_drain_timer = c.cond_a_timer = c.cond_b_timer = c.cond_c_timer = 0;
  c.hp_regen_timer = c.poison_timer = c.cond_d_timer = c.speed_timer = 0;
  // Speed returns to 1.0, not 0, together with its timer.
  c.speed = ps2f::kOne;
}

void WaveState::hash(StateHash& h) const { h.add(motion); }

bool WaveState::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const WaveState*>(&other);
  return o != nullptr && o->motion == motion;
}

namespace {
void wave_prepare(BossSystem& system, Boss& body, BattleCtx& /*ctx*/) {
  // World combat draws the wave at the frame it reached.
  if (const auto* wave = dynamic_cast<const WaveState*>(system.owned.get())) body.motion_frame = wave->motion.reached;
}
}  // namespace

const BossSystemOps kWaveOps{wave_prepare, nullptr, nullptr};

Motion* find_wave(BossSystems& others) {
  for (auto& [id, system] : others) {
    if (system.kind != 0) continue;
    // The first wave in the container's order wins. The pointer leads into the system's own state,
    // so it must not outlive that system, and callers must handle null.
    if (auto* wave = dynamic_cast<WaveState*>(system.owned.get())) return &wave->motion;
  }
  return nullptr;
}

}  // namespace tovel::battle::boss
