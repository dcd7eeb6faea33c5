/*
 * Chooses whom a party member fights and which mode it is in, and watches how far it strays from
 * the leader. choose_target settles on a candidate or on none, then turns tactic and distance into
 * a mode. A target lives both in MemberAi and in FollowAi, and the setters here decide whether the
 * two change together. The leader checks share the returning, released and regrouped marks:
 * raising released makes choose_target drop its target, and end_return or stop_return take the
 * marks or the walk back.
 */
#include "tovel/battle/party_ai/target.h"

#include "tovel/battle/party_ai/action.h"
#include "tovel/battle/party_ai/choose.h"
#include "tovel/battle/party_ai/requests.h"
#include "tovel/battle/party_ai/search.h"
#include "tovel/data/error.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::party_ai {
namespace {

constexpr std::uint32_t kBackGap = 0x438C0000u;       // 280.0
constexpr std::uint32_t kRegroupGap = 0x43160000u;    // 150.0
constexpr std::uint32_t kTooFarGap = 0x455AC000u;     // 3500.0
constexpr std::uint32_t kChatterRange = 0x453B8000u;  // 3000.0
constexpr std::uint32_t kSightHeight = 0x3F400000u;      // 0.75
// Where an AI row keeps the range a member keeps its target within and the one it acts in.
constexpr std::size_t kNearRangeAt = 4, kActRangeAt = 8;
constexpr std::int32_t kPeriod = 90;

std::uint32_t row_word(const Tables& tables, std::size_t ai_class, std::size_t at) {
  // A class outside the table or a row too short gives 0, which as a float range is 0.0.
  if (ai_class >= tables.ai_params.size()) return 0;
  return read_u32_at(ByteView{tables.ai_params[ai_class]}, at).value_or(0);
}

const FollowAi* follow_of(const PartyAi& party_ai, std::optional<Slot> slot) {
  if (!slot) return nullptr;
  const auto it = party_ai.follow_ais.find(*slot);
  return it == party_ai.follow_ais.end() ? nullptr : &it->second;
}

bool confused(const Chara& c) { return c.cond_c_timer != 0 || c.cond_b_timer != 0; }

// The spacing of the member's place in the party.
std::int32_t place_spacing(const AiCtx& ctx, const Chara& me) {
  constexpr std::int32_t kSpacings[] = {80, 125, 170};
  for (std::size_t i = 0; i < 3; ++i) {
    if (ctx.party.ids[i] == static_cast<std::uint32_t>(me.head().char_id)) return kSpacings[i];
  }
  return 35;
}

std::uint32_t send_move(AiCtx& ctx, Slot slot, std::optional<Slot> target) {
  StageCommand c;
  c.kind = kEventMove;
  c.slot = slot;
  // The second word says whether there is a target, since a missing one is sent as slot 0 and
  // would otherwise look like a real slot.
  c.words = {kMoveEngage, target ? 1u : 0u, target.value_or(0), 0};
  return world_request(ctx, c);
}

}  // namespace

// Mode numbers start at 1. Volume 0 has no Guard, so it gets -1 and the modes after it move down
// by one: enum value 4 is number 5 in later volumes and 4 in volume 0.
std::int32_t mode_number(std::uint8_t volume, MemberMode mode) {
  const auto n = static_cast<std::int32_t>(mode) + 1;
  if (volume != 0) return n;
  if (mode == MemberMode::Guard) return -1;
  return mode > MemberMode::Guard ? n - 1 : n;
}

// Undoes mode_number, with 6 numbers in volume 0 and 7 later. Number 4 is enum value 4 in volume 0
// but 3 afterwards. The two functions agree only while Guard keeps enum value 3.
std::optional<MemberMode> mode_of(std::uint8_t volume, std::int32_t number) {
  if (number < 1 || number > (volume == 0 ? 6 : 7)) return std::nullopt;
  if (volume != 0 || number < 4) return static_cast<MemberMode>(number - 1);
  return static_cast<MemberMode>(number);
}

bool in_mode(const AiCtx& ctx, const MemberAi& ai, MemberMode mode) {
  return ai.mode == mode_number(ctx.tables.volume, mode);
}

std::uint32_t send_point(AiCtx& ctx, std::uint16_t kind, Slot slot, const ps2f::Vec4& point) {
  StageCommand c;
  c.kind = kind;
  c.slot = slot;
  c.vector = point;
  return world_request(ctx, c);
}

std::uint32_t send_event(AiCtx& ctx, std::uint16_t kind, Slot slot, std::optional<Slot> target) {
  return world_event(ctx, kind, slot, target);
}

// Writes both copies of the target and keeps target_set in step with them; passing no target
// clears all three.
void set_target(PartyAi& party_ai, Slot member, std::optional<Slot> target) {
  MemberAi& ai = member_ai_writable(party_ai, member);
  FollowAi::entry(party_ai, member).target = target;
  ai.target = target;
  ai.target_set = target ? 1 : 0;
}

// Records the target for the member at once, but passes it to FollowAi only while the follow state
// is below 7 and no skill is under way. Until then the two copies may differ. A missing FollowAi
// entry counts as state 0.
void offer_target(AiCtx& ctx, Slot member, std::optional<Slot> target) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, member);
  ai.target = target;
  ai.target_set = 1;
  const Chara& me = ctx.scene.at(ai.slot);
  const FollowAi* f = follow_of(ctx.party_ai, member);
  const bool busy = ctx.tables.volume == 0 ? me.skill_mode != 0 : me.skill_mode != 0 && me.skill > 1;
  if ((f ? f->follow_state : 0) < 7 && !busy) FollowAi::entry(ctx.party_ai, member).target = target;
}

void take_target(PartyAi& party_ai, Slot member, std::optional<Slot> target) {
  set_target(party_ai, member, target);
  MemberAi& ai = member_ai_writable(party_ai, member);
  ai.returning = 0;
  ai.regrouped = 1;
}

// Returns true only on a real change, and choose_target passes that on as its own result. Setting
// the same mode again does nothing.
bool set_mode_if_new(AiCtx& ctx, Slot member, MemberMode mode) {
  const std::int32_t n = mode_number(ctx.tables.volume, mode);
  if (member_ai(ctx.party_ai, member).mode == n) return false;
  set_mode(ctx, member, n, false);
  return true;
}

std::uint32_t gap_to(const AiCtx& ctx, Slot member, std::optional<Slot> other) {
  return body_gap(ctx.tables.volume, ctx.scene, member_ai(ctx.party_ai, member).slot, other);
}

std::uint32_t leader_gap_now(const AiCtx& ctx, Slot member) { return gap_to(ctx, member, ctx.party.members[0]); }

// Works in three stages: settle the way, handle a drop, then fit the mode to the candidate. The
// result says whether the mode changed, not whether a target was found; a new target in an
// unchanged mode gives false.
bool choose_target(AiCtx& ctx, const PartyOrders& orders, Slot member) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, member);
  const Slot own = ai.slot;
  const Chara& me = ctx.scene.at(own);
  const bool later = ctx.tables.volume != 0;
  const bool mixed_up = confused(me);
  const bool driven = (me.party_bits & 7) == 1;
  const std::int16_t t = ai.tactic;
  const bool stays = t == 0 || t == 3 || (later && t == 6);
  enum class Way : std::uint8_t { Search, Drop, Candidate };
  Way way = Way::Search;
  std::optional<Slot> c;
  // Members that skip this block, such as confused ones in later volumes, ignore orders and the
  // leader and simply look for the nearest foe.
  if (!(mixed_up && later) && driven) {
    if (ctx.party_ai.party_block != 0 || ai.released != 0 || orders.engage_lock == 1) {
      way = Way::Drop;
    } else if (!mixed_up && !stays) {
      if (t == 4) {
        const std::optional<Slot> o = ai.order_target;
        if (o != ai.target || !in_mode(ctx, ai, MemberMode::Engage)) {
          if (me.skill == 1) (void)stop_attack(ctx, member);
          // Read again because stop_attack has just run. If a skill is still going, the ordered
          // target is not taken yet and the old one stays the candidate below.
          if (ctx.scene.at(own).skill == 0) {
            offer_target(ctx, member, o);
            ai.returning = 0;
            (void)set_mode_if_new(ctx, member, MemberMode::Engage);
          }
        }
        way = ai.target ? Way::Candidate : Way::Drop;
        c = ai.target;
      } else if (t == 1) {
        const FollowAi* lf = follow_of(ctx.party_ai, ctx.party.members[0]);
        // If the leader has no target in the scene, the way stays Search and the nearest foe is
        // taken instead.
        if (lf && lf->target && ctx.scene.contains(*lf->target)) {
          way = Way::Candidate;
          c = lf->target;
        }
      } else if (t != 2) {
        way = Way::Drop;
      }
    } else if (in_mode(ctx, ai, MemberMode::Follow) || in_mode(ctx, ai, MemberMode::Engage)) {
      const std::optional<Slot> leader = ctx.party.members[0];
      const FollowAi* lf = follow_of(ctx.party_ai, leader);
      // The member looks for a foe on its own only once the leader's follow state is above 14; at
      // 14 or below it drops.
      if (!leader || !lf || follow_state_test(ctx, *leader, 4) || lf->follow_state <= 14) way = Way::Drop;
    }
  }
  if (way == Way::Search) {
    const auto [d, found] = nearest_target(ctx, member, kMaskFoes, false);
    (void)d;
    way = found ? Way::Candidate : Way::Drop;
    c = found;
  }
  if (way == Way::Drop) {
    // Leaves before anything is cleared, so a member already in one of these modes keeps its
    // stored target.
    if (in_mode(ctx, ai, MemberMode::Follow) || in_mode(ctx, ai, MemberMode::Gather)) return false;
    if (later && in_mode(ctx, ai, MemberMode::Guard)) return false;
    if (!follow_state_test(ctx, own, 0)) return false;
    set_target(ctx.party_ai, member, std::nullopt);
    ai.returning = 0;
    ai.regrouped = 1;
    return set_mode_if_new(ctx, member, MemberMode::Follow);
  }
  // From here on c holds a slot, because Candidate is never chosen without one; the later *c
  // relies on that.
  if (!follow_state_test(ctx, own, 0)) return false;
  const std::uint32_t gap = gap_to(ctx, member, c);
  if (mixed_up || (me.party_bits & 7) == 0) {
    set_target(ctx.party_ai, member, c);
    ai.returning = 0;
    ai.regrouped = 1;
    ai.target_gap = gap;
    return set_mode_if_new(ctx, member, MemberMode::Engage);
  }
  const auto engage = [&] {
    if (!set_mode_if_new(ctx, member, MemberMode::Engage)) return false;
    (void)send_move(ctx, own, std::nullopt);
    return true;
  };
  // These tactics take the target and its gap but leave mode, returning and regrouped as they
  // were.
  if (t == 3 || t == 4 || (later && t == 6)) {
    set_target(ctx.party_ai, member, c);
    ai.target_gap = gap;
    return false;
  }
  if (t == 1) {
    take_target(ctx.party_ai, member, c);
    ai.target_gap = gap;
    return engage();
  }
  const std::uint32_t near = row_word(ctx.tables, ai.ai_class, kNearRangeAt);
  const std::uint32_t act = row_word(ctx.tables, ai.ai_class, kActRangeAt);
  const bool light = (ctx.scene.at(*c).flags() & 0xC0) == 0;
  // With act 100 and near 500, a gap of 80 engages. A gap of 300 starts or keeps a chase if the
  // target is light, and a light target already being chased is given up at 600, sending the
  // member back to Follow. A target that is not light is engaged beyond act as well.
  if (ps2f::le(gap, act)) {
    const bool changed = set_mode_if_new(ctx, member, MemberMode::Engage);
    if (changed) (void)send_move(ctx, own, c);
    take_target(ctx.party_ai, member, c);
    ai.target_gap = gap;
    return changed;
  }
  const bool chasing = in_mode(ctx, ai, MemberMode::Chase);
  if (chasing && light) {
    if (ps2f::lt(near, gap)) {
      take_target(ctx.party_ai, member, std::nullopt);
      return set_mode_if_new(ctx, member, MemberMode::Follow);
    }
    take_target(ctx.party_ai, member, c);
    ai.target_gap = gap;
    return set_mode_if_new(ctx, member, MemberMode::Chase);
  }
  take_target(ctx.party_ai, member, c);
  ai.target_gap = gap;
  if (!chasing && light) return set_mode_if_new(ctx, member, MemberMode::Chase);
  return engage();
}

bool check_leader_distance(AiCtx& ctx, Slot member) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, member);
  // Strictly nearer than 280 passes; at exactly 280 the member is already sent back.
  if (ps2f::lt(ai.leader_gap, kBackGap)) return true;
  ai.returning = 1;
  return false;
}

void clear_walk_status(PartyAi& party_ai, Slot slot) {
  FollowAi& f = FollowAi::entry(party_ai, slot);
  if (f.moving == 1) f.moving = f.running = 0;
}

// Ends the way back when the leader is near enough, the target is within near range, or the member
// has come to a stop. A strict call leaves a released member on its way.
void end_return(AiCtx& ctx, Slot member, bool strict) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, member);
  if (ai.returning != 1 || (strict && ai.released != 0)) return;
  const FollowAi* f = follow_of(ctx.party_ai, member);
  const std::uint32_t near = row_word(ctx.tables, ai.ai_class, kNearRangeAt);
  if (ps2f::lt(ai.leader_gap, kBackGap) || ps2f::lt(gap_to(ctx, member, ai.target), near) ||
      (f && f->stopped == 1)) {
    ai.returning = 0;
    FollowAi& w = FollowAi::entry(ctx.party_ai, member);
    w.moving = w.running = 0;
  }
}

void stop_return(std::uint8_t volume, PartyAi& party_ai, Slot member, Slot slot) {
  MemberAi& ai = member_ai_writable(party_ai, member);
  // Volume 0 stops the walk only while returning is set and leaves both marks alone. Later volumes
  // clear a walk whose moving is 1, whatever returning says, and take released back.
  if (volume == 0) {
    if (ai.returning != 0) {
      FollowAi& f = FollowAi::entry(party_ai, slot);
      f.moving = f.running = 0;
    }
    return;
  }
  clear_walk_status(party_ai, slot);
  ai.released = 0;
}

// Closes in once, then answers with stay events until regrouped is cleared.
std::uint32_t regroup(AiCtx& ctx, Slot member) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, member);
  if (ai.regrouped != 0) return send_event(ctx, kEventStay, ai.slot);
  (void)send_event(ctx, kEventCloseIn, ai.slot);
  const std::optional<Slot> leader = ctx.party.members[0];
  if (ps2f::lt(kRegroupGap, ai.leader_gap) && ai.decision_count % kPeriod == 0 && leader) {
    // An answer of 0 leaves regrouped unset, so the next call tries again. The walk is asked for
    // only on multiples of 90: with a gap of 200, decision 180 asks and 181 goes straight to
    // regrouped.
    if (send_point(ctx, kEventWalkTo, ai.slot, ctx.scene.at(*leader).pos) == 0) return 0;
  }
  ai.regrouped = 1;
  return 0;
}

void note_far_from_leader(AiCtx& ctx, const PartyOrders& orders, Slot member) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, member);
  // released also limits the message to one per straying: it is set below and blocks further posts
  // until something clears it.
  if (ai.released != 0) return;
  for (const Slot s : ctx.scene.party) {
    const Chara& c = ctx.scene.at(s);
    const std::uint32_t side = c.flags() & 0xFF;
    if ((side & 0x80) != 0 || ((side & 0x40) != 0 && c.lifetime == 0)) return;
  }
  if (orders.setting != 1 || !ps2f::lt(kTooFarGap, ai.leader_gap)) return;
  ai.returning = 1;
  ai.released = 1;
  const auto id = static_cast<std::int16_t>(ai.id);
  (void)ctx.party_ai.post(kFarFromLeader, id, id, 0, 40, -1, ai.slot);
}

std::uint32_t line_of_sight(AiCtx& ctx, Slot member, Slot other) {
  const Chara& me = ctx.scene.at(member_ai(ctx.party_ai, member).slot);
  StageCommand ray;
  ray.kind = kEventRay;
  ray.slot = member_ai(ctx.party_ai, member).slot;
  ray.from = me.pos;
  // The ray starts above the member's position by 0.75 of word24, whose bits are read as a float,
  // and ends at the other's unraised position.
  ray.from.z = ps2f::add(me.pos.z, ps2f::mul(kSightHeight, static_cast<std::uint32_t>(me.head().word24)));
  ray.to = ctx.scene.at(other).pos;
  return world_request(ctx, ray);
}

void check_leader_sight(AiCtx& ctx, Slot member) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, member);
  if (ai.returning != 0) return;
  const std::optional<Slot> leader = ctx.party.members[0];
  if (!leader || ps2f::lt(ai.leader_gap, kBackGap)) return;
  // returning is set if this ray answers 0, or if both it and the second query answer nonzero. A 0
  // from the second query alone leaves the member where it is.
  if (line_of_sight(ctx, member, *leader) != 0) {
    StageCommand seen;
    seen.kind = kEventSight;
    seen.slot = ai.slot;
    seen.from = ctx.scene.at(ai.slot).pos;
    seen.to = ctx.scene.at(*leader).pos;
    // The same way back to the leader in the payload, where party motion's route step
    // reads it.
    put_point_blocks(seen, seen.from, seen.to);
    if (world_request(ctx, seen) == 0) return;
  }
  ai.returning = 1;
}

void follow_chatter(AiCtx& ctx, const PartyOrders& orders, Slot member) {
  const auto [d, foe] = nearest_target(ctx, member, kMaskFoes, true);
  if (foe && ps2f::lt(d, kChatterRange)) return;
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  const FollowAi* focus = follow_of(ctx.party_ai, orders.focus);
  const FollowAi* own = follow_of(ctx.party_ai, member);
  // Both the focus and the member must be walking, and the member must hold the spacing of its
  // place. The draw comes after all these tests, so a silent call uses none.
  if (!focus || focus->moving != 1 || !own || own->moving != 1) return;
  if (own->spacing != place_spacing(ctx, ctx.scene.at(ai.slot))) return;
  // The draw read as signed: a negative one posts its message a long way ahead.
  const auto drawn = static_cast<std::int32_t>(ctx.random.next_u32());
  // A draw of 24 gives 3 and a delay of 33. A draw of -8 gives -1, so -11, which wraps to 65525 in
  // 16 bits.
  const auto delay = static_cast<std::uint16_t>(((drawn >> 3) % 4) * 11);
  const auto id = static_cast<std::int16_t>(ai.id);
  (void)ctx.party_ai.post(kChatter, id, id, 0, delay, -1, ai.slot);
}

}  // namespace tovel::battle::party_ai
