/*
 * Runs one AI step for a party member. run_command goes first, then stopping conditions and the
 * status passes may end the turn, and after that the handler for the current mode is called. The
 * handlers share a Step whose ai reference is the live record, so they reread fields such as the
 * target after calls that take the same key. They work by sending events and switching mode, and a
 * mode set by a handler is acted on at the next call.
 */
#include "tovel/battle/party_ai/action.h"
#include "tovel/battle/party_ai/choose.h"
#include "tovel/battle/party_ai/commands.h"
#include "tovel/battle/party_ai/decide.h"
#include "tovel/battle/party_ai/passes.h"
#include "tovel/battle/party_ai/target.h"
#include "tovel/data/error.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::party_ai {
namespace {

// The distances are raw float bits, because ps2f compares and adds bit patterns; an ordinary
// integer comparison would not follow its rules.
constexpr std::uint32_t kReachMargin = 0x42480000u;  // 50.0
constexpr std::uint32_t kNearLeader = 0x43160000u;   // 150.0
constexpr std::uint32_t kLeaveGather = 0x43820000u;  // 260.0
constexpr std::uint32_t kIdleLeaderGap = 0x438C0000u;  // 280.0
constexpr std::size_t kKeepRangeAt = 4;

// The state one mode step works on.
struct Step {
  // run_mode fills these fields by position, so their order must match its initializer. The key
  // finds the AI record, while own finds the character in the scene.
  AiCtx& ctx;
  const PartyOrders& orders;
  Slot key;
  bool far;
  MemberAi& ai;
  Slot own;
  bool later;
  bool confused;
  bool driven;

  const Chara& me() const { return ctx.scene.at(own); }
  bool free() const { return follow_state_test(ctx, own, 0); }
  // Reads four bytes at offset 4 of the row for the member's AI class. A missing class or a short
  // row gives 0, which is 0.0 as a float, so any positive gap then counts as out of range.
  std::uint32_t keep_range() const {
    if (ai.ai_class >= ctx.tables.ai_params.size()) return 0;
    return read_u32_at(ByteView{ctx.tables.ai_params[ai.ai_class]}, kKeepRangeAt).value_or(0);
  }
  std::int32_t event(std::uint16_t kind, std::optional<Slot> target = std::nullopt) {
    return static_cast<std::int32_t>(send_event(ctx, kind, own, target));
  }
  bool to(MemberMode m) { return set_mode_if_new(ctx, key, m); }
};

bool listed_standing(const Scene& scene, std::optional<Slot> t) {
  return t && scene.contains(*t) && scene.at(*t).state < 2;
}

// Whether a target the member holds is too far to keep: a near foe of the first groups
// the member chose itself, outside its keeping range.
bool out_of_keep(Step& s, Slot t) {
  // The order of these tests sets the exceptions: a far member, a target whose low flag byte is 64
  // or more, tactics 1 and 4, and commands 5 and 11 keep the target at any distance.
  if (s.far || (s.ctx.scene.at(t).flags() & 0xFF) >= 64) return false;
  const std::int16_t tactic = s.ai.tactic;
  if (tactic == 1 || tactic == 4 || s.ai.command == 5 || s.ai.command == 11) return false;
  return ps2f::lt(s.keep_range(), gap_to(s.ctx, s.key, t));
}

void act_on_checked(Step& s, std::optional<Slot> t) {
  if (!t) tovel::fatal("the target just checked");
  act_on_target(s.ctx, s.key, *t);
}

void drop_target(Step& s, bool clear_status) {
  // Engage searches again only while the pause is 0, so it is cleared along with the target.
  s.ai.search_pause = 0;
  set_target(s.ctx.party_ai, s.key, std::nullopt);
  if (clear_status) clear_walk_status(s.ctx.party_ai, s.own);
  // Tactic 4 lasts as long as its target. Order 11 sets it without touching wanted_tactic, so a
  // member that wanted 2 goes from 4 back to 2 here.
  if (s.ai.tactic == 4) s.ai.tactic = s.ai.wanted_tactic;
}

std::int32_t follow(Step& s) {
  if (choose_target(s.ctx, s.orders, s.key)) {
    // Finding a target does not always end the step. A driven member under tactic 3 goes on to the
    // leader checks below, while one under another tactic stops here.
    const std::uint32_t bits = s.me().party_bits & 7;
    if (s.confused || bits == 0 || (bits == 1 && s.ai.tactic != 3)) return 0;
  }
  s.ai.search_pause = 0;
  if (!s.driven) {
    clear_walk_status(s.ctx.party_ai, s.own);
    return 0;
  }
  if (s.confused) {
    stop_return(s.ctx.tables.volume, s.ctx.party_ai, s.key, s.own);
    return 0;
  }
  // With the mode flag set, a holding member is handled completely in this block. Below it, tactic
  // 3 therefore implies that the flag is 0.
  if (s.ai.tactic == 3 && s.orders.mode_flag != 0) {
    if (!s.far) {
      note_far_from_leader(s.ctx, s.orders, s.key);
      end_return(s.ctx, s.key, true);
      if (s.ai.returning == 1 || s.ai.released == 1) return s.event(kEventStay);
    } else {
      end_return(s.ctx, s.key, false);
      if (s.ai.returning != 0) (void)regroup(s.ctx, s.key);
    }
    return 0;
  }
  std::int32_t answer = 0;
  const bool stays = s.ai.tactic == 3;
  if (!s.far) {
    (void)check_leader_distance(s.ctx, s.key);
    const bool back = stays ? s.ai.returning != 0 : s.ai.returning == 1 || s.ai.released == 1;
    if (back) answer = s.event(kEventStay);
  } else {
    check_leader_sight(s.ctx, s.key);
    if (stays || s.ai.returning == 1 || s.ai.released == 1) (void)regroup(s.ctx, s.key);
  }
  // Chatter is reached only with the mode flag at 0, whatever the tactic.
  if (!stays && s.orders.mode_flag != 0) return answer;
  follow_chatter(s.ctx, s.orders, s.key);
  return answer;
}

// Once a target is chosen the step is over. Otherwise a driven, unconfused member is measured
// against its leader first, and a return in progress or a release turns the chase into a stay
// event.
std::int32_t chase(Step& s) {
  if (choose_target(s.ctx, s.orders, s.key)) return 0;
  s.ai.search_pause = 0;
  if (!s.driven) return s.event(kEventChase, s.ai.target);
  if (s.confused) {
    stop_return(s.ctx.tables.volume, s.ctx.party_ai, s.key, s.own);
    return 0;
  }
  if (s.ai.tactic == 3) {
    if (s.me().skill == 1) (void)stop_attack(s.ctx, s.key);
    if (s.orders.mode_flag != 0) {
      if (!s.far) note_far_from_leader(s.ctx, s.orders, s.key);
      end_return(s.ctx, s.key, true);
    } else if (!check_leader_distance(s.ctx, s.key) || s.ai.returning != 0) {
      (void)s.event(kEventStay);
    }
  } else {
    (void)check_leader_distance(s.ctx, s.key);
  }
  if (s.ai.returning == 1 || s.ai.released == 1) return s.event(kEventStay);
  (void)s.event(kEventChase, s.ai.target);
  clear_walk_status(s.ctx.party_ai, s.own);
  return 0;
}

// Engage and, with `guard`, its variant that holds its ground.
std::int32_t engage(Step& s, bool guard) {
  if (!s.confused) {
    // Guard belongs to tactic 6; a driven member under another tactic moves to Engage and acts
    // there on the next step.
    if (s.driven && guard && s.ai.tactic != 6) {
      s.to(MemberMode::Engage);
      return 0;
    }
    if (s.driven && !guard) {
      const std::optional<Slot> leader = s.ctx.party.members[0];
      if (s.ai.tactic == 1 && leader) {
        const auto lf = s.ctx.party_ai.follow_ais.find(*leader);
        const std::optional<Slot> lt = lf == s.ctx.party_ai.follow_ais.end() ? std::nullopt : lf->second.target;
        // Under tactic 1 a free member lets go of its own target when the leader holds a different
        // one that is in the scene, has a low flag byte above 31 and a state of at most 1.
        // Clearing it leaves room for a new choice.
        if (lt && s.ctx.scene.contains(*lt) && (s.ctx.scene.at(*lt).flags() & 0xFF) > 31 &&
            s.ctx.scene.at(*lt).state <= 1 && lt != s.ai.target && s.free()) {
          set_target(s.ctx.party_ai, s.key, std::nullopt);
        }
      } else if (s.ai.tactic == 2 && leader && follow_state_test(s.ctx, *leader, 4) &&
                 !ps2f::lt(leader_gap_now(s.ctx, s.key), kIdleLeaderGap)) {
        s.to(MemberMode::Follow);
        return 0;
      } else if (s.ai.tactic == 3) {
        s.to(MemberMode::Chase);
        return 0;
      }
    }
    if (s.ai.released == 1) {
      s.to(MemberMode::Follow);
      return 0;
    }
  }
  if (s.ai.target_set == 1) {
    // In volume 0 plain Engage does not treat the member itself as a special target, whereas Guard
    // does in every volume.
    const bool self = guard ? s.ai.target == s.own : s.later && s.ai.target == s.own;
    const bool search = guard ? (!s.ai.target || !self) && s.ai.search_pause == 0
                              : !s.far && !self && s.ai.search_pause == 0;
    if (search) (void)choose_target(s.ctx, s.orders, s.key);
    // Read again after the search, which may have replaced the target.
    const std::optional<Slot> t = s.ai.target;
    // Plain Engage drops a target that is the member itself; Guard may keep it and act on it. A
    // target no longer standing in the scene is dropped only once the member is free. Far members
    // in volume 0 keep their walk status in these drops.
    if (!guard && self) {
      drop_target(s, !(s.far && !s.later));
    } else if (listed_standing(s.ctx.scene, t)) {
      if (out_of_keep(s, *t)) drop_target(s, !(s.far && !s.later));
      else act_on_checked(s, t);
    } else if (s.free()) {
      drop_target(s, !(s.far && !s.later));
    }
  } else if (s.me().skill < 2) {
    // A target found here ends the step before the frame count, so engage_frames does not advance
    // on that step.
    if (!s.far || guard) {
      s.ai.search_pause = 0;
      if (choose_target(s.ctx, s.orders, s.key)) return 0;
    }
    if (s.later) clear_walk_status(s.ctx.party_ai, s.own);
  }
  ++s.ai.engage_frames;
  return 0;
}

std::int32_t clear_cast(Step& s) {
  s.ai.command = -1;
  s.ai.command_state = 0;
  s.to(MemberMode::Engage);
  return 0;
}

// Leaves for Engage or Follow when the cast can't go on, approaches while the target is out of
// reach, and otherwise uses the skill. Only clear_cast wipes the command; the other exits leave it
// in place.
std::int32_t cast(Step& s) {
  if (s.later && !s.far && s.confused) return clear_cast(s);
  if (s.ai.released != 0) {
    s.to(MemberMode::Follow);
    return 0;
  }
  const std::int32_t h = s.ai.cast_skill;
  const std::optional<Slot> t = s.ai.target;
  if ((s.far || s.later) && (h == 0 || !t || !s.ctx.scene.contains(*t))) {
    s.to(MemberMode::Engage);
    return 0;
  }
  const std::uint32_t gap = gap_to(s.ctx, s.key, t);
  const SkillRow* row = s.ctx.tables.skill(h);
  // Reach needs 50 units to spare. With a range of 200, a gap of 160 gives 210 and the member
  // approaches, while a gap of 150 gives exactly 200 and the skill is used.
  if (!row || ps2f::lt(row->range(), ps2f::add(kReachMargin, gap))) {
    if (!s.far || s.ai.regrouped != 0) return s.event(kEventApproach, t);
    (void)s.event(kEventCloseIn);
    // The walk request is limited to every 90th decision and to gaps above 150. If send_point
    // answers 0, the step returns before regrouped is set, so the next far step tries closing in
    // again instead of the plain approach.
    if (ps2f::lt(kNearLeader, gap) && s.ai.decision_count % 90 == 0) {
      const ps2f::Vec4 at = t ? s.ctx.scene.at(*t).pos : ps2f::Vec4{0, 0, 0, 0};
      if (send_point(s.ctx, kEventWalkTo, s.own, at) == 0) return 0;
    }
    s.ai.regrouped = 1;
    return 0;
  }
  const std::int32_t used = use_skill_now(s.ctx, s.key, h, *t);
  // On 0 the cast is given up and the command cleared. An answer other than 0 or 1 is passed up
  // with the mode unchanged, so Cast runs again next time.
  if (used == 0) {
    s.ai.regrouped = 1;
    if (s.free()) set_target(s.ctx.party_ai, s.key, std::nullopt);
    return clear_cast(s);
  }
  if (used != 1) return used;
  s.ctx.party_ai.step_next_id();
  s.to(MemberMode::Engage);
  if (is_foe(s.ctx.scene, *t)) {
    const auto id = static_cast<std::int16_t>(s.ai.id);
    const std::int32_t dealt = damage_estimate(s.ctx.tables, s.ctx.scene, s.own, *t, h);
    (void)s.ctx.party_ai.post(kDamageDealt, id, id, 0, 0, dealt, t);
  }
  return 1;
}

// Two limits keep the member from flickering between states: a gap below 150 starts a return, and
// one above 260 goes back to Follow. In between, at 200 for instance, it looks for a target.
std::int32_t gather(Step& s) {
  if (s.confused) {
    if (!s.later || s.far) return 0;
    return clear_cast(s);
  }
  const std::uint32_t g = leader_gap_now(s.ctx, s.key);
  if (s.ai.returning == 0 && ps2f::lt(g, kNearLeader)) s.ai.returning = 1;
  if (s.ai.returning == 1) {
    (void)s.event(!s.far || s.ai.regrouped != 0 ? kEventKeepClose : kEventCloseIn);
    const auto f = s.ctx.party_ai.follow_ais.find(s.own);
    // The return ends when the character is no longer moving, not at a distance. While it lasts,
    // the 260 limit is not tested.
    if (f == s.ctx.party_ai.follow_ais.end() || f->second.moving == 0) s.ai.returning = 0;
    return 0;
  }
  if (ps2f::lt(kLeaveGather, g)) {
    if (s.free()) FollowAi::entry(s.ctx.party_ai, s.key).target.reset();
    s.ai.target.reset();
    // The target is emptied directly here, so its flag has to be cleared by hand; Engage would
    // otherwise take the branch for a set target.
    s.ai.target_set = 0;
    s.to(MemberMode::Follow);
    return 0;
  }
  (void)choose_target(s.ctx, s.orders, s.key);
  return 0;
}

std::int32_t lie_down(Step& s) {
  // A near member needs a follow record with lit set; a far one skips that test.
  if (!s.far) {
    const auto f = s.ctx.party_ai.follow_ais.find(s.own);
    if (f == s.ctx.party_ai.follow_ais.end() || f->second.lit == 0) return 0;
  }
  if (!s.driven) return 0;
  (void)check_leader_distance(s.ctx, s.key);
  return s.ai.returning == 1 ? s.event(kEventStay) : 0;
}

}  // namespace

std::int32_t run_mode(AiCtx& ctx, const PartyOrders& orders, Slot key, bool far_mode) {
  RequestLogic logic;
  return run_mode(ctx, orders, key, far_mode, logic);
}

std::int32_t run_mode(AiCtx& ctx, const PartyOrders& orders, Slot key, bool far_mode, RequestLogic& logic) {
  MemberCx cx{ctx, orders, logic};
  (void)run_command(cx, key);
  MemberAi& ai = member_ai_writable(ctx.party_ai, key);
  const Chara& me = ctx.scene.at(ai.slot);
  const bool later = ctx.tables.volume != 0;
  // These two timers end the turn only after run_command has had its chance.
  if (me.cond_d_timer != 0 || me.cond_a_timer != 0) return 0;
  // An event mark stops the member outright in volume 0. Later volumes stop it only while some
  // party character has flag 0x80 set.
  if (me.event_mark != 0) {
    if (!later) return 0;
    for (const Slot p : ctx.scene.party) {
      if ((ctx.scene.at(p).flags() & 0x80) != 0) return 0;
    }
  }
  // A request of its own waiting on the board, then a cure or a buff, takes the turn.
  if (logic.first_check(ctx, key) || status_pass(cx, key, kCurePass) || status_pass(cx, key, kBuffPass)) return 0;
  Step s{ctx, orders, key, far_mode, ai, ai.slot, later, me.cond_c_timer != 0 || me.cond_b_timer != 0,
         (me.party_bits & 7) == 1};
  // The mode is read after the command and the passes, so a mode they set is handled in this same
  // call. A number with no mode in this volume does nothing.
  const std::optional<MemberMode> mode = mode_of(ctx.tables.volume, ai.mode);
  if (!mode) return 0;
  switch (*mode) {
    case MemberMode::Follow: return follow(s);
    case MemberMode::Chase: return chase(s);
    case MemberMode::Engage: return engage(s, false);
    case MemberMode::Guard: return engage(s, true);
    case MemberMode::Cast: return cast(s);
    case MemberMode::Gather: return gather(s);
    case MemberMode::Down: return lie_down(s);
  }
  return 0;
}

}  // namespace tovel::battle::party_ai
