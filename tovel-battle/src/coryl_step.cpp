// The player's frame: the stick turned into a heading and a speed, the walk through the
// meshes with the carrier, the ground and the field's wrap, the camera's look point, and
// the notes that tell the world what happened.
#include <algorithm>

#include "coryl_detail.h"
#include "tovel/battle/coryl_frame.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::coryl {
namespace {

constexpr std::uint32_t kPi = 0x40490FDBu;
constexpr std::uint32_t k140 = 0x430C0000u;
// The walk never passes 1.3 times the walking speed.
constexpr std::uint32_t kWalkCap = 0x3FA66666u;
// A push above this byte runs.
constexpr std::uint32_t kRunPush = 230;
// The stick counts as the camera's forward direction this close to a held one.
constexpr std::int32_t kLockArc = 2047;
constexpr std::uint32_t kGroundMask = 0x20000001u;
constexpr std::uint32_t kMarkedGround = 1u << 19;
// The blocked-move score past which the party AI hears the player is stuck.
constexpr std::int16_t kStuckLimit = 100;
constexpr std::uint32_t kStuckMessage = 0x10004u;

// The two-bit signal of bits 8 and 9, read signed: 1 raises it, -1 lowers it.
void answer_signal(CorylCx& cx, Chara& c) {
  const std::uint32_t bits = (c.motion_flags >> 8) & 3u;
  if (bits == 1) {
    note(cx, 47);
    c.motion_flags |= 0x300u;
  } else if (bits == 3) {
    note(cx, 48);
    c.motion_flags &= ~0x300u;
  }
}

// The frame's conditions: the player's own timers while he stands in the party, else
// only the parameters. Natural regeneration is quick while he neither acts nor moves.
void run_conditions(CorylCx& cx, Chara& c, Slot slot, Notes& notes) {
  FrameInfo frame = cx.frame;
  frame.regen_fast = (c.skill == 0 && (c.motion_flags & kMovingBit) == 0) ? 1 : 0;
  if (c.state == 0 && (c.flags() & 7u) != 0) {
    tick_conditions(c, slot, frame, notes);
    refresh_params(cx.tables, c, slot, true, frame, notes);
  } else {
    refresh_params(cx.tables, c, slot, c.state != 0, frame, notes);
  }
}

// The carrier the player stands on carries him along.
void ride_carrier(CorylCx& cx, CorylFrame& f, Chara& c) {
  if (cx.host.has_area_box() == 0) return;
  const Wrapped to = wrap_offset(f.input.bounds, c.pos, cx.host.area_box());
  const Vec4 d = point(ps2f::add(to.offset.x, f.view.carrier_offset.x), ps2f::add(to.offset.y, f.view.carrier_offset.y),
                       ps2f::add(to.offset.z, f.view.carrier_offset.z));
  c.center = d;
  c.pos = wrap_into(f.input.bounds, c.pos, d).offset;
}

// A down player counts down to his dying act.
void count_down(CorylCx& cx, Chara& c) {
  const auto before = static_cast<std::int32_t>(c.down_clock);
  c.down_clock = static_cast<std::uint32_t>(before - 1);
  if (before >= 0) return;
  c.down_clock = 0;
  c.clip_ended = 1;
  c.motion = c.motion_sub = 10;
  c.state = 3;
  note(cx, 46, {}, {c.pos, {}});
  note(cx, 46, {}, {c.pos, {}});
}

// Under the party AI: its decision for him, then the heading it left at its speed.
void drive_auto(CorylCx& cx, Chara& c, Slot slot, FollowAi& follow) {
  FollowAi::find(cx.scene, cx.party_ai, slot);
  if (cx.decision != nullptr) cx.decision->decide(cx, slot);
  c.motion_flags = follow.motion_bits(c.motion_flags);
  if (stunned(c)) c.motion_flags &= ~kMovingBit;
  const bool moving = (c.motion_flags & kMovingBit) != 0;
  follow.stick = moving ? ps2f::kOne : 0;
  const std::uint32_t pace = (c.motion_flags & kRunningBit) != 0 && follow.run_speed != 0 ? follow.run_speed : walk_speed(cx);
  follow.speed = ps2f::mul(follow.stick, ps2f::mul(c.speed, pace));
  follow.velocity.x = ps2f::mul(follow.speed, libm::sinf(follow.rot.z));
  follow.velocity.y = ps2f::neg(ps2f::mul(follow.speed, libm::cosf(follow.rot.z)));
}

// The stick's direction as the player walks it: straight on while the camera holds a
// direction after a cut and the stick stays near it.
std::uint32_t held_direction(CorylCx& cx, std::uint32_t stick) {
  if (const auto lock = cx.host.camera_locked_heading()) {
    const auto gap = static_cast<std::int16_t>(radians_to_angle(stick) - radians_to_angle(*lock));
    if (std::abs(static_cast<std::int32_t>(gap)) <= kLockArc) return kPi;
  }
  cx.host.clear_camera_lock();
  return stick;
}

bool may_move(const Chara& c) {
  if (c.skill == 0) return (c.motion_flags & (kHeldBit | kBusyBit)) == 0;
  if (c.skill == 1) return c.motion_arg != 1;
  return c.skill < 0;
}

void read_stick(CorylCx& cx, CorylFrame& f, Chara& c, Slot slot, FollowAi& follow) {
  if (stunned(c)) {
    c.motion_flags &= ~kMovingBit;
    FollowAi::find(cx.scene, cx.party_ai, slot);
    return;
  }
  const std::uint32_t v = stick_value(f.input.stick_mag, f.input.hold, f.view.disabled != 0, f.view.hold_count);
  follow.speed = 0;
  follow.stick = ps2f::div(ps2f::from_i32(static_cast<std::int32_t>(v)), ps2f::k255);
  if (may_move(c) && v != 0) {
    if ((c.skill_mode & 2u) != 0) stop_action(cx, slot);
    c.motion_flags |= kMovingBit;
    c.motion_flags = v > kRunPush ? c.motion_flags | kRunningBit : c.motion_flags & ~kRunningBit;
    const std::uint32_t stick = ps2f::add(kPi, held_direction(cx, f.input.stick_dir));
    const std::int32_t yaw = radians_to_angle(cx.host.camera_angles().z);
    const std::uint32_t d = angle_to_radians(yaw - radians_to_angle(stick));
    std::uint32_t c_factor = follow.stick, pace = follow.run_speed;
    // No run speed given (a disc's data would give it): a full push runs at the walk's
    // top speed rather than standing the player still.
    if (v <= kRunPush || follow.run_speed == 0) {
      c_factor = std::min(ps2f::div(ps2f::from_i32(static_cast<std::int32_t>(v)), k140), kWalkCap,
                          [](std::uint32_t a, std::uint32_t b) { return ps2f::lt(a, b); });
      follow.stick = c_factor;
      pace = walk_speed(cx);
    }
    follow.speed = ps2f::mul(c_factor, ps2f::mul(c.speed, pace));
    follow.velocity.x = ps2f::mul(follow.speed, libm::sinf(d));
    follow.velocity.y = ps2f::neg(ps2f::mul(follow.speed, libm::cosf(d)));
    if (cx.host.camera_mode() != 1) follow.rot.z = d;
  } else if (may_move(c)) {
    c.motion_flags &= ~kMovingBit;
  }
  FollowAi::find(cx.scene, cx.party_ai, slot);
}

// What the manual control clears of the player's AI record: his inbox, which nothing
// reads while he steers himself.
void clear_ai_record(MemberAi& ai) {
  const std::int16_t size = ai.inbox_limit > 0 ? ai.inbox_limit : static_cast<std::int16_t>(MemberAi::kInbox);
  const auto next = [size](std::int16_t i) { return static_cast<std::int16_t>((i + 1) % size); };
  for (std::int16_t i = 0; i < ai.inbox_count; ++i) {
    if (ai.inbox_front == ai.inbox_back) ai.inbox_back = next(ai.inbox_back);
    ai.inbox_front = next(ai.inbox_front);
  }
  ai.inbox_count = 0;
}

void control(CorylCx& cx, CorylFrame& f, Chara& c, Slot slot, FollowAi& follow, MemberAi* ai) {
  const bool automatic = ai && ai->auto_drive != 0;
  if (!automatic) ride_carrier(cx, f, c);
  if (c.state == 2) count_down(cx, c);
  if (cx.party.count != 0 && cx.party.all_down(cx.scene)) {
    c.motion_flags &= ~(kMovingBit | kRunningBit);
    return;
  }
  if (automatic) return drive_auto(cx, c, slot, follow);
  if (c.cond_b_timer != 0 || c.cond_c_timer != 0) return;
  if (f.view.sequence_phase == 0 && (c.state == 0 || c.state == 4 || c.state == 5)) read_stick(cx, f, c, slot, follow);
  if (ai) clear_ai_record(*ai);
}

void ground(CorylCx& cx, CorylFrame& f, Chara& c) {
  c.pos.z = c.center.z = cx.host.ground_height(c.pos, kGroundMask);
  if (f.input.quiet_ground != 0) return;
  const auto contact = cx.host.last_contact_bits();
  if (contact && (*contact & kMarkedGround) != 0) note(cx, 50, {}, {c.pos, {}});
}

void stuck(CorylCx& cx, CorylFrame& f, Slot slot, const MemberAi* ai) {
  PlayerView& v = f.view;
  v.stuck_count = static_cast<std::int16_t>(v.stuck_count + 2);
  if (v.stuck_count <= kStuckLimit) return;
  v.stuck_count = 50;
  if (!cx.party_ai.free_message_slot()) return;
  const std::int16_t id = ai ? static_cast<std::int16_t>(ai->id) : -1;
  (void)cx.party_ai.post(kStuckMessage, id, id, 0, 0, 0xFFFF, slot);
}

void movement(CorylCx& cx, CorylFrame& f, Chara& c, Slot slot, FollowAi& follow, const MemberAi* ai) {
  if (f.view.sequence_phase == 0) {
    CorylWalk walk{c.pos};
    const std::uint8_t automatic = ai && ai->auto_drive != 0 ? 1 : 0;
    const std::uint32_t answer = cx.host.walk_chara(slot, c, walk, follow.speed, automatic, follow.velocity);
    if ((answer & 3u) != 3u) {
      f.view.stuck_count = f.view.stuck_count <= 8 ? 0 : static_cast<std::int16_t>(f.view.stuck_count - 8);
    } else {
      stuck(cx, f, slot, ai);
    }
  }
  c.pos.x = ps2f::add(c.pos.x, follow.velocity.x);
  c.pos.y = ps2f::add(c.pos.y, follow.velocity.y);
  ground(cx, f, c);
  follow.contact = cx.host.ground_kind();
  note(cx, 49, {follow.velocity.x, follow.velocity.y});
  const Wrapped back = wrap_back(f.input.bounds, c.pos);
  if (back.wrapped) {
    c.pos = point(back.offset.x, back.offset.y, c.pos.z);
    ground(cx, f, c);
  }
}

void view(CorylCx& cx, CorylFrame& f, Chara& c, FollowAi& follow) {
  PlayerView& v = f.view;
  if (v.sequence_view == 1) return;
  v.look = v.look2 = point(c.pos.x, c.pos.y, ps2f::add(c.pos.z, k140));
  v.view_heading() = follow.rot.z;
  if (cx.host.camera_mode() == 1) {
    cx.host.camera_follow(v.look2, {v.fp_view.x, v.fp_view.y, v.fp_view.z});
    if (cx.host.camera_selector() == 1) {
      c.motion_flags |= kHiddenBit;
      follow.rot.z = v.view_heading();
      return;
    }
  } else {
    cx.host.camera_follow_probed(v.look);
  }
  c.motion_flags &= ~kHiddenBit;
}

// Whether the player is drawn as he stands once the camera's closeness is weighed.
bool drawn_plainly(const Chara& c) {
  const bool standing = c.state == 0 || (c.state == 4 && (c.motion_flags & kLitBit) != 0);
  return standing && c.motion != 12 && c.motion != 13 && c.motion != 14 && c.motion != 24;
}

void fade(CorylCx& cx, Chara& c, Slot slot, FollowAi& follow) {
  follow.fade_base = follow.fade_shown = (c.motion_flags & kHiddenBit) != 0 ? 0 : c.down_level;
  if (c.motion == 23 || c.motion == 24) note(cx, 53);
  if ((c.motion_flags & kShownBit) == 0) return;
  const bool near = cx.host.move_player_point(slot, c.pos, follow.fade_base, follow.fade_shown) != 0;
  note(cx, near && drawn_plainly(c) ? 38 : 39);
}

}  // namespace

std::uint32_t stick_value(std::uint8_t magnitude, std::uint8_t hold, bool disabled, std::int16_t& hold_count) {
  std::uint32_t v = magnitude;
  if (magnitude < 64) v = 0;
  else if (magnitude < 128) v = 32 + (3 * (magnitude - 64u)) / 2;
  if (v != 0) {
    if (hold_count < 4) {
      if (hold != 0) v = 0;
      ++hold_count;
    }
  } else {
    hold_count = 0;
  }
  return disabled ? 0 : v;
}

Notes step(CorylCx& cx, CorylFrame& f, Slot slot) {
  Chara& c = cx.scene.at(slot);
  Notes notes;
  MemberAi* ai = member_ai(cx.party_ai, slot);
  if (ai && ai->id == MemberAi::kNoId) {
    ai->id = cx.party_ai.add_member(slot);
    c.msg_id = static_cast<std::int16_t>(ai->id);
  }
  answer_signal(cx, c);
  run_conditions(cx, c, slot, notes);
  f.view.disabled = stunned(c) || c.state == 2 || c.state == 3 ? 1 : 0;
  if (c.level_up(cx.tables) > 0 && c.motion != 14) note(cx, 45);
  FollowAi& follow = FollowAi::find(cx.scene, cx.party_ai, slot);
  if (ai) c.motion_flags = follow.motion_bits(c.motion_flags);
  follow.velocity = point(0, 0, 0);
  const bool automatic = ai && ai->auto_drive != 0;
  if (c.motion == 23 || c.motion == 24) {
    CorylControl sequence{f.view.sequence_phase, f.view.sequence_view, {f.view.look_seq, f.view.fp_view}};
    std::uint32_t motion = static_cast<std::uint16_t>(c.motion);
    cx.host.camera_sequence_step(slot, c, sequence, motion);
    f.view.sequence_phase = sequence.step;
    f.view.sequence_view = sequence.done;
  } else {
    control(cx, f, c, slot, follow, ai);
    movement(cx, f, c, slot, follow, ai);
  }
  view(cx, f, c, follow);
  cx.host.queue_camera_event();
  acts(cx, f, slot, notes);
  note(cx, 51, {}, {c.pos, follow.rot});
  note(cx, 52, {static_cast<std::uint32_t>(static_cast<std::int32_t>(c.motion_arg)), c.motion_flags & kHeldBit});
  fade(cx, c, slot, follow);
  if (!automatic && cx.host.has_area_box() != 0) {
    const Vec4 at = cx.host.area_box();
    f.view.carrier_offset = point(ps2f::sub(c.pos.x, at.x), ps2f::sub(c.pos.y, at.y), ps2f::sub(c.pos.z, at.z));
  }
  c.event_mark = 0;
  follow.still_frames = (c.motion_flags & kMovingBit) != 0 ? std::int16_t{0}
                                                            : static_cast<std::int16_t>(std::min(follow.still_frames + 1, 32767));
  follow.clock += 1;
  FollowAi::find(cx.scene, cx.party_ai, slot);
  return notes;
}

void enter_act(CorylCx& cx, CorylFrame& f, Slot slot, std::optional<Slot> target) {
  Chara& c = cx.scene.at(slot);
  c.motion = 25;
  c.motion_sub = -1;
  c.down_aux = 0;
  c.motion_flags = (c.motion_flags | 0x804u) & ~0x28u;
  c.target = target;
  face_target(cx, f, slot);
  note(cx, 36, {1, 0});
  FollowAi::find(cx.scene, cx.party_ai, slot);
}

void leave_act(Scene& scene, PartyAi& party_ai, Slot slot) {
  Chara& c = scene.at(slot);
  // Leaving a swing keeps the act's busy bit, leaving the field's act clears it.
  if (c.motion == 25) {
    c.motion_flags &= ~kBusyBit;
  } else if (c.motion != 15 && c.motion != 16) {
    return;
  }
  c.motion = 0;
  c.motion_sub = -1;
  c.down_aux = 0;
  c.motion_flags &= ~(kMovingBit | kRunningBit | kSwingBit);
  FollowAi& follow = FollowAi::entry(party_ai, slot);
  follow.target = c.target;
  follow.follow_state = 0;
  follow.moving = 0;
  follow.lit = (c.motion_flags & kLitBit) != 0 ? 1 : 0;
  follow.stopped = (c.motion_flags & kStoppedBit) != 0 ? 1 : 0;
}

bool is_auto(const PartyAi& party_ai, Slot slot) {
  const auto it = party_ai.member_ais.find(slot);
  return it != party_ai.member_ais.end() && it->second.auto_drive != 0;
}

void sync_follow(const Scene& scene, PartyAi& party_ai, Slot slot) { FollowAi::find(scene, party_ai, slot); }

void stop_action(CorylCx& cx, Slot slot) {
  StageCommand command;
  command.kind = 0;
  command.value = 0;
  command.slot = slot;
  (void)cx.host.act(command, cx.frame);
}

}  // namespace tovel::battle::coryl
