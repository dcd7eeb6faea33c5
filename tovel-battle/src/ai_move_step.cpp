/*
 * Decides at each step what a member does on its own and drives it with the moves of ai_move.cpp.
 * step first settles changes of party_bits and pending requests, which may replace move_state, and
 * then runs keep_close or state_machine according to the mode. The states share one route, one
 * move_timer and one stuck_frames counter, so a state that hands over has to leave these as the
 * next one expects; raising route_dirty is how it asks for a new route. state_machine runs one
 * state per pass, and a new move_state acts from the next pass.
 */
#include "tovel/battle/ai_move.h"

#include "tovel/battle/geometry.h"
#include "tovel/battle/party_ai/action.h"
#include "tovel/battle/party_ai/requests.h"
#include "tovel/battle/party_chat/events.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::ai_move {

namespace {

using party_chat::ChatKind;

// These are float bit patterns, compared through ps2f. In keep_close a gap below 150 makes a
// member count as near and only 170 or more ends it, so one wavering around a single limit does
// not flip at each step: at 160 it stays whichever it was.
constexpr std::uint32_t kKeepClose = 0x43160000u;   // 150.0
constexpr std::uint32_t kStayClose = 0x432A0000u;   // 170.0
constexpr std::uint32_t kLetGo = 0x43820000u;       // 260.0
constexpr std::uint32_t kAtLeader = 0x43480000u;    // 200.0
constexpr std::uint32_t kFallenBehind = 0x43FA0000u;  // 500.0
constexpr std::uint32_t kRejoinGap = 0x438C0000u;   // 280.0
constexpr std::uint32_t kDoubled = 0x40000000u;
// stuck_frames stops counting at kStuckMost, the highest value a signed 16-bit number can hold.
constexpr std::int16_t kStuckFrames = 200, kStuckMost = 0x7FFF;
// Riv everi's requests of the step: stay with the leader, keep close, leave, and a line
// of party chat (the world's chat codes sit two above the chat kinds).
constexpr std::uint16_t kWithLeader = 4, kKeepingClose = 5, kLeave = 15, kChat = 17;
constexpr std::int64_t kChatCodeOffset = 2;

struct Errand {
  std::uint32_t node_id;
  std::int32_t row;
};
// States 5 to 9: the shop points and the line each errand is announced with.
constexpr Errand kErrands[] = {{2, 1}, {3, 2}, {6, 3}, {4, 4}, {5, 5}};

void ask_world(AiCtx& ctx, std::uint16_t kind, Slot member) {
  StageCommand c;
  c.kind = kind;
  c.slot = member;
  (void)party_ai::world_request(ctx, c);
}

void say_in_chat(AiCtx& ctx, Slot member, ChatKind kind, std::uint64_t a = 0, std::uint64_t b = 0) {
  StageCommand c;
  c.kind = kChat;
  c.slot = member;
  c.word64 = static_cast<std::uint64_t>(static_cast<std::int64_t>(kind) + kChatCodeOffset);
  c.words = {a, b, 0, 0};
  (void)party_ai::world_request(ctx, c);
}

// The errand's line: the member's speaker number and the row.
void say_place(AiCtx& ctx, Slot member, std::int32_t row) {
  const auto speaker = static_cast<std::uint16_t>(ctx.scene.at(member).head().char_id);
  say_in_chat(ctx, member, ChatKind::TownLine, speaker, static_cast<std::uint64_t>(row));
}

const FollowAi* follow_of(const AiCtx& ctx, Slot slot) {
  const auto it = ctx.party_ai.follow_ais.find(slot);
  return it == ctx.party_ai.follow_ais.end() ? nullptr : &it->second;
}
std::int16_t state_of(const AiCtx& ctx, Slot slot) {
  const FollowAi* f = follow_of(ctx, slot);
  return f ? f->follow_state : 0;
}

std::uint32_t step_draw(AiCtx& ctx) { return ctx.random.next_u32() >> 3; }

ps2f::Vec4 node_at(const AiMotion& motion, std::size_t index) {
  return index < motion.nodes.waypoints.size() ? motion.nodes.waypoints[index].point : ps2f::Vec4{};
}

std::uint32_t gap_to_leader(const AiCtx& ctx, Slot own) {
  return party_ai::body_gap(ctx.tables.volume, ctx.scene, own, ctx.party.members[0]);
}

// Whether the member may go on with its leader: there is one in the scene and the member
// is still of the party; otherwise its route is dropped and it idles.
bool keep_target(AiCtx& ctx, MemberAi& ai, Slot member, bool clearing) {
  const std::optional<Slot> leader = ctx.party.members[0];
  if (leader && *leader < ctx.scene.slot_count() && (ctx.scene.at(ai.slot).party_bits & 7) == 1) return true;
  ai.route_dirty = 1;
  ai.move_state = 0;
  if (ctx.tables.volume == 0) return false;
  halt(ctx, member);
  // A request 9 left pending would make step put the member back into state 3, where this check
  // would fail again at each step.
  if (clearing) {
    ai.request = -1;
    ai.request_pending = 0;
  }
  return false;
}

void start_close_in(AiCtx& ctx, MemberAi& ai, Slot member) {
  ai.move_timer = 0;
  ai.set_move_state(94);
  ai.near = 1;
  if (ai.greet_pending == 1) {
    say_in_chat(ctx, member, ChatKind::Reencounter);
    ai.greet_pending = 0;
  }
}

void to_state_3(MemberAi& ai) {
  ai.near = 0;
  ai.route_dirty = 1;
  ai.stuck_frames = 0;
  ai.set_move_state(3);
}

// Follows a route toward the leader until the gap is 200 or less, then hands over to state 94,
// which goes straight. A waypoint counts as reached when less than 150 remains.
void go_to_target(AiCtx& ctx, AiMotion& motion, MemberAi& ai, Slot member) {
  if (!keep_target(ctx, ai, member, true)) return;
  const Slot leader = *ctx.party.members[0];
  const ps2f::Vec4 leader_pos = ctx.scene.at(leader).pos;
  const std::uint32_t gap = gap_to_leader(ctx, ai.slot);
  if (ps2f::le(gap, kAtLeader)) {
    ai.route_dirty = 1;
    ai.arrived_node = ai.route.last_node;
    face_point(ctx, member, leader_pos);
    if (const FollowAi* f = follow_of(ctx, leader); f && f->settled != 0) halt(ctx, member);
    start_close_in(ctx, ai, member);
    return;
  }
  if (ai.route_dirty != 0) route_to_point(ctx, motion, member, ctx.scene.at(ai.slot).pos, leader_pos);
  ps2f::Vec4 waypoint;
  (void)route::current_point(ai.route, motion.mode, motion.nodes, waypoint);
  const std::uint32_t remaining = move_toward(ctx, member, ctx.scene.at(ai.slot).pos, waypoint, true);
  if (ps2f::lt(remaining, kKeepClose)) {
    if (ai.route_dirty == 0) ai.route.cursor = static_cast<std::int16_t>(ai.route.cursor + 1);
    if (ai.route.cursor >= ai.route.count) {
      ai.route_dirty = 1;
      ai.arrived_node = ai.route.last_node;
      // At the route's end the node nearest the leader is compared with the route's last one. If
      // they are the same, another route would lead to the same place, so the member closes in
      // directly; if they differ, a new route is built to where the leader is now.
      const std::int32_t near_leader = waypoint_route::nearest(motion.nodes, ctx.tables.volume, leader_pos);
      if (near_leader == ai.route.node(static_cast<std::int16_t>(ai.route.count - 1))) {
        if (ps2f::lt(kAtLeader, gap)) start_close_in(ctx, ai, member);
      } else {
        route_to_point(ctx, motion, member, ctx.scene.at(ai.slot).pos, leader_pos);
      }
    }
  }
  if (ai.stuck_frames > kStuckFrames) {
    ai.route_dirty = 1;
    ai.stuck_frames = 0;
  }
}

void walk_errand(AiCtx& ctx, AiMotion& motion, MemberAi& ai, Slot member) {
  ps2f::Vec4 waypoint;
  (void)route::current_point(ai.route, motion.mode, motion.nodes, waypoint);
  const ps2f::Vec4 pos = ctx.scene.at(ai.slot).pos;
  const std::uint32_t remaining = move_toward(ctx, member, pos, waypoint, true);
  // The reach is twice the stop radius: with a radius of 20, a waypoint counts as reached when
  // less than 40 remains.
  if (ps2f::lt(ps2f::abs(remaining), ps2f::abs(ps2f::mul(kDoubled, stop_radius(ctx, member))))) {
    if (ai.route_dirty == 0) ai.route.cursor = static_cast<std::int16_t>(ai.route.cursor + 1);
    if (ai.route.cursor >= ai.route.count) {
      ai.route_dirty = 1;
      ai.arrived_node = ai.route.last_node;
      if (ai.arrived_node != 0) {
        face_point(ctx, member, motion.host.node_point(static_cast<std::uint16_t>(ai.arrived_node)));
      }
      halt(ctx, member);
      ai.move_timer = static_cast<std::int16_t>(step_draw(ctx) % 15 * 30 + 100);
      ai.set_move_state(11);
    }
  }
  // After more than 200 stuck frames the route is given up for state 12, which walks straight to
  // the nearest node. Coming after the arrival branch, this overrides the state 11 set there.
  if (ai.stuck_frames > kStuckFrames) {
    ai.route_dirty = 1;
    ai.stuck_frames = 0;
    ai.set_move_state(12);
    ai.target_node = static_cast<std::int16_t>(waypoint_route::nearest(motion.nodes, ctx.tables.volume, pos));
  }
}

void rejoin(AiCtx& ctx, MemberAi& ai, Slot member) {
  const std::int16_t fs = state_of(ctx, member);
  if (fs == 13 && !ai.tick_timer()) return;
  const bool later = ctx.tables.volume != 0;
  const bool blocked = later && ctx.area.greet_block != 0;
  if (!ps2f::lt(ai.leader_gap, kRejoinGap)) {
    // A member far from its leader goes to it only while a greeting is pending and not blocked;
    // otherwise it waits briefly and lets state 99 pick something to do.
    if (ai.greet_pending == 0 || blocked) {
      ai.move_timer = 10;
      ai.prev_move_state = ai.move_state;
      ai.move_state = 99;
      ai.near = 0;
      ai.state_frames = 0;
    } else {
      ai.move_timer = 0;
      ai.set_move_state(3);
    }
    return;
  }
  ai.prev_move_state = ai.move_state;
  ai.state_frames = 0;
  const Chara& me = ctx.scene.at(ai.slot);
  if (ai.greet_pending != 0 && fs < 5 && me.skill <= 1 && me.skill_mode == 0) {
    // A blocked greeting is not spoken, yet it is used up all the same by the next line.
    if (!blocked) say_in_chat(ctx, member, ChatKind::Reencounter);
    ai.greet_pending = 0;
    ai.move_timer = 0;
    ai.move_state = 94;
    ai.near = 1;
  } else {
    ai.move_timer = 100;
    ai.move_state = 99;
    ai.near = 0;
  }
}

void keep_close(AiCtx& ctx, MemberAi& ai, Slot member) {
  const std::uint32_t gap = gap_to_leader(ctx, ai.slot);
  if (ai.near == 0 && ps2f::lt(gap, kKeepClose)) ai.near = 1;
  if (ai.near != 0) {
    ask_world(ctx, kKeepingClose, ai.slot);
    if (ps2f::lt(gap, kStayClose)) return;
    const std::optional<Slot> leader = ctx.party.members[0];
    const FollowAi* lf = leader ? follow_of(ctx, *leader) : nullptr;
    const std::int16_t ls = lf ? lf->follow_state : 0;
    if (ls == 7 || ls == 8 || ls == 9 || ls == 15 || ls == 16) return;
    // It turns its back on the leader: the leader's heading half a circle round.
    const ps2f::Vec4 rot = lf ? lf->rot : FollowAi{}.rot;
    FollowAi& f = FollowAi::entry(ctx.party_ai, member);
    f.rot.x = rot.x;
    f.rot.y = rot.y;
    f.rot.w = rot.w;
    // Flipping the top bit turns the angle by half a circle without overflow: 0x2000 becomes
    // 0xA000, which the cast reads as -0x6000.
    f.rot.z = angle_to_radians(static_cast<std::int16_t>(radians_to_angle(rot.z) ^ 0x8000));
    halt(ctx, member);
    ai.near = 0;
    return;
  }
  // A member that is not near waits here until the gap passes 260; then it drops its target and
  // asks for mode 1, the one state_machine serves.
  if (ps2f::le(gap, kLetGo)) return;
  const Chara& me = ctx.scene.at(ai.slot);
  const bool later = ctx.tables.volume != 0;
  const bool idle = me.skill_mode == 0 || (later && me.skill < 2);
  if (state_of(ctx, member) < 7 && idle) FollowAi::entry(ctx.party_ai, member).target.reset();
  ai.target.reset();
  ai.aux_flag = 0;
  party_ai::set_mode(ctx, member, 1, false);
}

void state_machine(AiCtx& ctx, AiMotion& motion, MemberAi& ai, Slot member) {
  const ps2f::Vec4 pos = ctx.scene.at(ai.slot).pos;
  const std::int32_t usable = motion.nodes.count;
  switch (ai.move_state) {
    case 0:
      halt(ctx, member);
      ai.move_timer = static_cast<std::int16_t>(step_draw(ctx) % 10 * 30 + 30);
      ai.set_move_state(99);
      break;
    case 1:
      if (ai.tick_timer()) {
        ask_world(ctx, kLeave, ai.slot);
        // State 98 has no case in this switch, so the request to leave goes out once and the
        // member then rests there.
        ai.set_move_state(98);
      }
      break;
    case 2: {
      ps2f::Vec4 exit{};
      if (ai.route_dirty != 0) route_to_node(ctx, motion, member, 1, exit);
      const ps2f::Vec4 waypoint = node_at(motion, ai.route.node(ai.route.cursor));
      if (ps2f::lt(move_toward(ctx, member, pos, waypoint, true), kCloseEnough)) {
        ai.route.cursor = static_cast<std::int16_t>(ai.route.cursor + 1);
        if (ai.route.cursor >= ai.route.count) {
          ai.route_dirty = 1;
          halt(ctx, member);
          ai.set_move_state(1);
          ai.move_timer = static_cast<std::int16_t>(step_draw(ctx) % 10 * 4 + 30);
          say_place(ctx, ai.slot, 0);
        }
      }
      if (ai.stuck_frames > kStuckFrames) {
        ai.stuck_frames = 0;
        ai.route_dirty = 1;
      }
      break;
    }
    case 3:
      go_to_target(ctx, motion, ai, member);
      break;
    case 4:
    case 12: {
      const std::int16_t n = ai.target_node;
      const ps2f::Vec4 point = n > 0 && n <= usable ? node_at(motion, static_cast<std::size_t>(n)) : ps2f::Vec4{};
      if (ps2f::lt(move_toward(ctx, member, pos, point, true), kCloseEnough)) {
        halt(ctx, member);
        ai.move_timer = static_cast<std::int16_t>(step_draw(ctx) % 10 * 30 + 30);
        ai.set_move_state(99);
      }
      if (ai.stuck_frames > kStuckFrames) {
        ai.stuck_frames = 0;
        ai.target_node = navi_nodes::nth_nearest(motion.nodes, ctx.tables.volume, pos, 3);
      }
      break;
    }
    case 5: case 6: case 7: case 8: case 9: {
      // The state number less 5 is the index: state 7 picks entry 2, which is waypoint id 6
      // announced with row 3.
      const Errand& e = kErrands[ai.move_state - 5];
      if (ai.route_dirty != 0) {
        ai.stuck_frames = 0;
        ps2f::Vec4 shop{};
        route_to_node(ctx, motion, member, e.node_id, shop);
        // The line is spoken only in a step that builds the route, and not when the member last
        // arrived at this very node.
        if (static_cast<std::int32_t>(e.node_id) != ai.arrived_node) say_place(ctx, ai.slot, e.row);
      }
      walk_errand(ctx, motion, ai, member);
      break;
    }
    case 10:
      if (ai.route_dirty != 0 && usable > 0) {
        std::uint32_t k = step_draw(ctx);
        // Node 0 is left out: with 5 nodes the draw becomes 0 to 3 and the target node 1 to 4.
        // With a single node the modulo would divide by 0, so the raw draw is kept and only a draw
        // of 0 passes the next test.
        if (usable != 1) k %= static_cast<std::uint32_t>(usable - 1);
        if (k < static_cast<std::uint32_t>(usable)) {
          route_to_point(ctx, motion, member, pos, node_at(motion, k + 1));
          say_place(ctx, ai.slot, 6);
          ai.stuck_frames = 0;
        }
      }
      walk_errand(ctx, motion, ai, member);
      break;
    case 11:
      if (ai.tick_timer()) {
        ai.move_timer = 10;
        ai.set_move_state(99);
      }
      break;
    // Walks the route as it stands; unlike states 5 to 10 it builds none.
    case 20:
      walk_errand(ctx, motion, ai, member);
      break;
    case 94: {
      if (!keep_target(ctx, ai, member, false)) break;
      const Slot leader = *ctx.party.members[0];
      if (!ctx.scene.contains(leader)) tovel::fatal("a listed leader");
      close_in(ctx, member, leader);
      if (ps2f::lt(gap_to_leader(ctx, ai.slot), kKeepClose)) {
        if (const FollowAi* f = follow_of(ctx, leader); f && f->settled != 0) halt(ctx, member);
        ai.near = 0;
        ai.route_dirty = 1;
        // Clearing the counter here also keeps the stuck test below from sending the member to
        // state 3 in the same pass.
        ai.stuck_frames = 0;
        ai.move_timer = 0;
        ai.set_move_state(97);
      }
      if (ai.stuck_frames > kStuckFrames && ps2f::lt(kFallenBehind, gap_to_leader(ctx, ai.slot))) to_state_3(ai);
      break;
    }
    case 95:
      halt(ctx, member);
      ai.move_timer = 100;
      ai.set_move_state(96);
      break;
    case 96:
      rejoin(ctx, ai, member);
      break;
    case 97:
      if (!keep_target(ctx, ai, member, false)) break;
      ask_world(ctx, kWithLeader, ai.slot);
      if (ai.stuck_frames > kStuckFrames && ps2f::lt(kFallenBehind, ai.leader_gap)) to_state_3(ai);
      break;
    case 99:
      if (ai.tick_timer()) {
        // The draw lands on states 5 to 10: a draw of 8 gives 8 % 6 + 5 = 7. State 7 is refused
        // for character 1, as is a repeat of prev_move_state; the timer of 1 then brings on
        // another draw.
        const auto s = static_cast<std::int16_t>(step_draw(ctx) % 6 + 5);
        if ((ctx.scene.at(ai.slot).head().char_id == 1 && s == 7) || s == ai.prev_move_state) {
          ai.move_timer = 1;
        } else {
          ai.move_timer = 0;
          ai.set_move_state(s);
        }
      }
      break;
    case 100:
      if (state_of(ctx, member) == 2) {
        ai.move_timer = 0;
        ai.set_move_state(0);
      }
      break;
    case 101:
      if (ai.prev_move_state == 97 || ai.tick_timer()) {
        ai.move_timer = 0;
        ai.move_state = ai.prev_move_state;
        ai.state_frames = 0;
      }
      break;
    default:
      break;
  }
  // The tail: a member that walks without getting a whole unit anywhere counts as stuck.
  ai.state_frames = static_cast<std::int16_t>(ai.state_frames + 1);
  const ps2f::Vec4 now = ctx.scene.at(ai.slot).pos;
  const FollowAi* f = follow_of(ctx, member);
  // Less than one whole unit in both x and y counts as still: 0.9 on each axis does, 1.0 on one of
  // them does not. The counter is not reset here when the member moves on, so separate stops add
  // up until a state clears it.
  const bool still = ps2f::to_i32(ps2f::sub(now.x, ai.last_pos.x)) == 0 && ps2f::to_i32(ps2f::sub(now.y, ai.last_pos.y)) == 0;
  if (f && (f->moving & 1) != 0 && still && ai.stuck_frames != kStuckMost) ++ai.stuck_frames;
  ai.last_pos = now;
}

}  // namespace

void step(AiCtx& ctx, AiMotion& motion, Slot member) {
  MemberAi& ai = party_ai::member_ai_writable(ctx.party_ai, member);
  Chara& me = ctx.scene.at(ai.slot);
  const bool later = ctx.tables.volume != 0;
  const std::int16_t fs = state_of(ctx, member);
  const bool led = fs == 12 || fs == 13 || fs == 14;
  // Clearing the flag makes this run once. party_bits 1 is what keep_target asks for, so state 3
  // can then go to the leader.
  if ((me.motion_flags & 0x1000) != 0 && (me.party_bits & 0x4) != 0 && !led) {
    me.motion_flags &= ~0x1000u;
    me.party_bits = 1;
    ai.set_move_state(3);
    ai.route_dirty = 1;
  }
  // Changing 7 to 6 keeps this from running again at the next step. The pending request is dropped
  // as well, because a request 9 would pull the member out of state 2 into state 3.
  if (!led && (me.party_bits & 7) == 7) {
    me.party_bits = 6;
    ai.move_timer = 0;
    ai.set_move_state(2);
    ai.request = -1;
    ai.route_dirty = 1;
    ai.request_pending = 0;
    // With kind_word 5 the walk to the exit is skipped: the member takes up state 1 just as it
    // would at the end of state 2.
    if (motion.kind_word == 5) {
      halt(ctx, member);
      ai.set_move_state(1);
      ai.move_timer = static_cast<std::int16_t>(step_draw(ctx) % 10 * 4 + 30);
      say_place(ctx, ai.slot, 0);
    }
  }
  if (ai.request_pending > 0) {
    if (ai.request == 12) {
      if (ai.move_state != 0) {
        ai.move_state = 0;
        ai.route_dirty = 1;
        party_ai::set_mode(ctx, member, 1, false);
      }
      ai.request = -1;
      ai.request_pending = 0;
    } else if (ai.request == 9 && ai.move_state != 3 && ai.move_state != 94 && ai.move_state != 97) {
      // Request 9 is not cleared here, so while it is pending it brings the member to state 3 from
      // any state but 3, 94 and 97.
      ai.route_dirty = 1;
      ai.move_state = 3;
      party_ai::set_mode(ctx, member, 1, false);
    }
  }
  if (later && (me.party_bits & 7) == 1 && ai.move_state != 100) {
    const bool leader_led = ctx.area.leader && state_of(ctx, *ctx.area.leader) == 12;
    // State 100 waits for follow state 2 and then starts over from 0; the test for 100 above keeps
    // the timer and state from being set again at each step.
    if (leader_led || state_of(ctx, member) == 12) {
      party_ai::set_mode(ctx, member, 1, false);
      halt(ctx, member);
      ai.move_timer = 100;
      ai.set_move_state(100);
    }
  }
  // The mode is read after the set_mode calls above, so a mode they set counts in this step. With
  // a nonzero volume, modes from 5 up shift down by one: 6 runs keep_close and 5 runs neither. m
  // is a copy, so when keep_close asks for mode 1, state_machine does not start within the same
  // step.
  std::int32_t m = ai.mode;
  if (later && m >= 5) --m;
  if (m == 5) keep_close(ctx, ai, member);
  if (m == 1) state_machine(ctx, motion, ai, member);
}

}  // namespace tovel::battle::ai_move
