// The player's acts: which pose or move he is in each frame, the plain attack's chain of
// two swings, a skill's act, the idle clock, the fades of dying, vanishing and coming
// back, and the clip each act plays at its speed.
#include <algorithm>
#include <cstring>
#include <vector>

#include "coryl_detail.h"
#include "tovel/battle/coryl_frame.h"
#include "tovel/battle/flow.h"
#include "tovel/battle/party_ai/requests.h"
#include "tovel/battle/skill.h"
#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::coryl {
namespace {

// Single-precision values as raw words for ps2f: 0.5, 20, 30, 50, 78 and 256, then 1.375 for the
// run clip and 1.1 for the walk clip.
constexpr std::uint32_t kHalf = 0x3F000000u, k20 = 0x41A00000u, k30 = 0x41F00000u, k50 = 0x42480000u,
                        k78 = 0x429C0000u, k256 = 0x43800000u, kRunClip = 0x3FB00000u, kWalkClip = 0x3F8CCCCDu;
// The acts by name.
constexpr std::int16_t kReady = 0, kTurnAway = 1, kRelaxed = 2, kIdle = 3, kRun = 5, kWalk = 6, kDying = 10,
                       kVanish = 12, kAppear = 13, kGone = 14, kFirstSwing = 15, kSecondSwing = 16, kSequence = 23,
                       kWorldSkill = 24;
// start_command lets this skill begin without a target in the scene.
constexpr std::int16_t kUncheckedSkill = 180;
// The foe bits a plain attack's target must carry, and under the two side conditions.
constexpr std::uint32_t kFoeBits = 0xE0u, kCondBMask = 0x70000EFu, kCondCMask = 0x700000Fu;
// The attack chain's step is forgotten this many frames after a swing.
constexpr std::int16_t kChainFrames = 30;
// The idle act comes on the frame after this count is reached; idle_clock then restarts near zero.
constexpr std::int32_t kIdleFrames = 450;
constexpr std::uint32_t kSwingHit = 32773;

// Covers acts 15 to 21: the two plain swings and the five acts skill_act can choose.
bool swinging(std::int16_t act) { return act >= kFirstSwing && act <= 21; }

// Whole number over a float given as bits: 25 over k50 gives the bits of 0.5.
std::uint32_t ratio(std::int32_t n, std::uint32_t d) { return ps2f::div(ps2f::from_i32(n), d); }

// The act a skill row's motion bits choose; none for a row without one.
std::optional<std::int16_t> skill_act(const Tables& tables, std::int16_t skill) {
  const SkillRow* row = tables.skill(skill);
  if (!row) return std::nullopt;
  // The lowest set bit from 0x100 to 0x1000 wins: 0x400 gives act 19, and 0x600 gives 18.
  for (std::int16_t bit = 0; bit < 5; ++bit) {
    if ((row->flags & (0x100u << bit)) != 0) return static_cast<std::int16_t>(17 + bit);
  }
  return std::nullopt;
}

// The plain attack's gap to its target, less the target's radius.
void measure_gap(CorylCx& cx, CorylFrame& f, Chara& c) {
  // Without a target aim_gap keeps its last value. A target whose state is not 0 is let go here,
  // so the steps after this one see no target.
  if (!c.target) return;
  const Chara& t = cx.scene.at(*c.target);
  if (t.state != 0) {
    c.target.reset();
    return;
  }
  const std::uint32_t dx = ps2f::sub(t.pos.x, c.pos.x), dy = ps2f::sub(t.pos.y, c.pos.y);
  // Flat distance from x and y; a difference in height does not count.
  const std::uint32_t d = libm::sqrtf_sel(cx.tables.volume, ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)));
  f.view.aim_gap = ps2f::to_i32(ps2f::sub(d, t.head().body_radius));
}

// A plain attack on a target its side no longer admits is stopped.
void check_target(CorylCx& cx, const Chara& c, Slot slot) {
  if (c.skill != kPlainAttack || !c.target || !cx.scene.contains(*c.target)) return;
  const std::uint32_t flags = cx.scene.at(*c.target).flags();
  const bool b = c.cond_b_timer != 0, cc = c.cond_c_timer != 0;
  // With neither timer running, one of the foe bits is enough. A running timer brings its own mask
  // instead, and with both running both masks must match. Flags of 0x20 pass the plain test and
  // the B mask but fail the C mask, which stops the attack.
  if ((!b && !cc && (flags & kFoeBits) == 0) || (cc && (flags & kCondCMask) == 0) || (b && (flags & kCondBMask) == 0)) {
    stop_action(cx, slot);
  }
}

void start_swing(Chara& c) { c.motion_flags = (c.motion_flags | 0x814u) & ~0x28u; }

// The command's start: a swing of the chain or a skill's act.
void start_command(CorylCx& cx, CorylFrame& f, Chara& c, Slot slot, FollowAi& follow) {
  if (c.skill != kUncheckedSkill && (!c.target || !cx.scene.contains(*c.target))) {
    stop_action(cx, slot);
    c.motion_arg = 0;
    return;
  }
  const auto take = [&](std::int16_t act) {
    // The start bit is set on entry, so this clears it and sets the running bit, keeping the
    // higher bits: 1 becomes 2, 9 becomes 10. From the next frame command goes to run_command.
    c.skill_mode = static_cast<std::uint16_t>((c.skill_mode & ~2u) ^ 3u);
    c.motion = act;
    c.clip_ended = 0;
    follow.hold_frames = 0;
    start_swing(c);
    face_target(cx, f, slot);
  };
  if (c.skill == kPlainAttack) {
    // Acts above walking must finish first. The start bit stays set, so the swing is tried again
    // next frame.
    if (c.motion > kWalk) return;
    // motion_arg holds the chain's step: 1 means the first swing was made, so the second follows
    // and leaves 2. Other values begin again with the first swing.
    const bool second = c.motion_arg == 1;
    take(second ? kSecondSwing : kFirstSwing);
    c.motion_arg = second ? 2 : 1;
    note(cx, 36, {kPlainAttack, 0});
    report_hit(cx, slot, kPlainAttack);
    return;
  }
  const std::optional<std::int16_t> act = skill_act(cx.tables, c.skill);
  if (!act) {
    // motion_sub is last frame's act; once it is the world skill's, the clip is already playing
    // and must not be restarted.
    if (c.motion_sub == kWorldSkill) return;
    c.motion = kWorldSkill;
    c.clip_ended = 0;
    c.motion_flags = (c.motion_flags | kBusyBit) & ~kSwingBit;
    return;
  }
  take(*act);
  // No act has this number, so clip sets the object again even when the same skill act is
  // repeated.
  c.motion_sub = -1;
  const auto skill = static_cast<std::uint32_t>(static_cast<std::int32_t>(c.skill));
  // The second word is bit 3 of skill_mode, which the change from start to running leaves alone.
  note(cx, 40, {skill, (c.skill_mode >> 3) & 1u});
  note(cx, 36, {skill, 0});
  // Each weapon glow the skill asks for: its effect, then the weapon in the low half of the
  // second word and the point it glows at in the high half.
  for (const WeaponGlow& g : weapon_glow_requests(cx.tables.skills, c, f.view.glow, c.skill)) {
    note(cx, kGlowNote, {g.effect, g.weapon | g.attachment << 16});
  }
  const std::int32_t kind = skill_target_kind(cx.tables.skills, c.skill);
  // The party hears of the skill here when the slot is not on auto, neither condition timer runs
  // and the target kind is 0 or 1.
  if (!is_auto(cx.party_ai, slot) && c.cond_b_timer == 0 && c.cond_c_timer == 0 && (kind == 0 || kind == 1)) {
    report_hit(cx, slot, skill);
  }
}

// The plain attack's reach in the player's AI row, 0 past the rows; the held attack is the
// party control's, so a player without an AI record here is a broken caller.
std::uint32_t attack_range(const CorylCx& cx, Slot slot) {
  const auto it = cx.party_ai.member_ais.find(slot);
  if (it == cx.party_ai.member_ais.end()) tovel::fatal("no entry found for key: the member's AI");
  return attack_reach(cx.tables, it->second.ai_class);
}

// The party control's held attack swings again once its target is within reach.
void held_attack(CorylCx& cx, CorylFrame& f, Chara& c, Slot slot, FollowAi& follow) {
  const std::uint32_t gap = party_ai::body_gap(cx.tables.volume, cx.scene, slot, c.target);
  // Looked up before the gap is judged, so a player without an AI record ends in fatal before
  // last_reach is read.
  const std::uint32_t reach = attack_range(cx, slot);
  // A gap of kMinusOne stands for no measurement, and the record's last reach is used in its
  // place.
  const std::uint32_t measured = gap == kMinusOne ? member_ai(cx.party_ai, slot)->last_reach : gap;
  // A gap equal to the reach still swings.
  if (ps2f::lt(reach, measured)) {
    stop_action(cx, slot);
    c.motion_arg = 0;
    return;
  }
  c.motion = kFirstSwing;
  follow.hold_frames = 0;
  c.clip_ended = 0;
  c.motion_flags |= 0x804u;
  // Puts the attack back among steps 0 to 2, so run_command ends it when this swing's clip ends.
  c.motion_arg = 2;
  face_target(cx, f, slot);
  report_hit(cx, slot, kPlainAttack);
}

// The running plain attack: its end, and the party control's held attack.
void run_command(CorylCx& cx, CorylFrame& f, Chara& c, Slot slot, FollowAi& follow) {
  if (c.skill != kPlainAttack || c.cond_a_timer != 0 || c.cond_d_timer != 0) return;
  // Step 3 waits until 50 hold frames have passed in an act of 4 or below, then step 4 swings as
  // soon as the act is no higher than walking. A player whose state leaves 0 while waiting loses
  // the attack.
  if (c.motion_arg == 3) {
    if (c.state != 0) {
      stop_action(cx, slot);
      c.motion_arg = 0;
    } else if (c.motion <= 4 && follow.hold_frames >= 50) {
      c.motion_arg = 4;
    }
  } else if (c.motion_arg == 4) {
    if (c.motion <= kWalk) held_attack(cx, f, c, slot, follow);
  } else if (c.motion_arg >= 0 && c.motion_arg <= 2) {
    // Reaching the ready act also counts as the end, for a swing that was left before its clip end
    // was seen here.
    if (((c.motion == kFirstSwing || c.motion == kSecondSwing) && c.clip_ended != 0) || c.motion == kReady) {
      stop_action(cx, slot);
      // acts counts this down and clears motion_arg at zero; a new attack before then can continue
      // the chain.
      f.view.attack_end_count = kChainFrames;
    }
  }
}

// Bit 0 of skill_mode asks for a start and bit 1 marks a running command, with the start tested
// first. A mode of 0 that still names the plain attack is a finished one, so its skill and swing
// bits are cleared.
void command(CorylCx& cx, CorylFrame& f, Chara& c, Slot slot, FollowAi& follow) {
  if ((c.skill_mode & 1u) != 0) {
    start_command(cx, f, c, slot, follow);
  } else if ((c.skill_mode & 2u) != 0) {
    run_command(cx, f, c, slot, follow);
  } else if (c.skill_mode == 0 && c.skill == kPlainAttack) {
    c.skill = 0;
    c.motion_flags &= ~0x804u;
  }
  // Runs after the start, which zeroes the count and sets the running bit, so the swing's first
  // frame already counts as 1.
  if ((c.skill_mode & 2u) != 0 && c.skill == kPlainAttack) ++follow.hold_frames;
}

void idle_clock(CorylCx& cx, CorylFrame& f, Chara& c, Slot slot, FollowAi& follow) {
  // These conditions zero the clock instead of pausing it, so the full wait begins again
  // afterwards.
  if (cx.host.camera_mode() == 1 || is_auto(cx.party_ai, slot) || stunned(c) || c.state != 0 || c.motion > kIdle ||
      f.status.idle_hold == 1) {
    follow.idle_frames = 0;
    return;
  }
  if (++follow.idle_frames <= kIdleFrames) return;
  // The signed remainder runs from -59 to 59, so the next idle act comes 392 to 510 frames later.
  follow.idle_frames = static_cast<std::int16_t>(static_cast<std::int32_t>(cx.random.next_u32()) % 60);
  if (c.motion == kReady) c.motion = kTurnAway;
  else if (c.motion == kRelaxed) c.motion = kIdle;
}

// The act after the one whose clip ended.
void clip_end(CorylCx& cx, Chara& c, Slot slot, FollowAi& follow) {
  // The flag comes from clip or vanish_or_appear in the previous frame, since both run after this
  // step.
  if (c.clip_ended == 0) return;
  const std::int16_t act = c.motion;
  // These acts stay when their clip ends; dying is left through fades, by its own clock.
  if (act == kReady || act == kRelaxed || act == kRun || act == 9 || act == kDying || act == 11) return;
  if (act == kTurnAway || act == kIdle) {
    // The resting act follows its idle one by number: 1 goes to 2, and 3 goes to 4.
    c.motion = static_cast<std::int16_t>(act + 1);
    c.motion_flags &= ~kBusyBit;
  } else if (act == kVanish) {
    c.motion = kGone;
    c.motion_flags = (c.motion_flags | kBusyBit) & ~0x808u;
  } else if (act == kAppear) {
    // Setting both together makes the act look unchanged to clip, so no new object is set for it
    // this frame.
    c.motion = c.motion_sub = kRelaxed;
    c.motion_flags &= ~kBusyBit;
    if (!is_auto(cx.party_ai, slot)) cx.scene.enlist(slot);
    // Gives back the volume and the up mark that vanishing took away, but not to a player who is
    // down.
    if (c.state == 0) {
      cx.host.set_volume(slot, follow.volume, true);
      c.up = 1;
    }
  } else if (swinging(act)) {
    // With both bits set the second test wins, and move_or_stop then turns the act into walking in
    // the same frame.
    if ((c.motion_flags & kMovingBit) != 0) c.motion = kRun;
    if ((c.motion_flags & kStoppedBit) != 0) c.motion = kReady;
    if (act >= 19) c.down_aux = 0;
    c.motion_flags &= ~0x804u;
  } else if (act == kWorldSkill) {
    c.motion = kSequence;
  } else {
    c.motion = kReady;
    c.motion_flags &= ~kBusyBit;
  }
}

// An empty party does not count as down.
bool all_down(const CorylCx& cx) { return cx.party.count != 0 && cx.party.all_down(cx.scene); }

void fades(CorylCx& cx, Chara& c) {
  const std::int16_t act = c.motion;
  const bool standing = act == kReady || act == kRelaxed || act == kRun || act == kWalk;
  if ((c.state == 3 || c.state == 4) && standing) {
    if (c.state == 3 || (c.motion_flags & kLitBit) != 0) {
      c.down_level = kHalf;
    } else if (c.down_clock < 30) {
      // Rises to half level over 30 frames: a clock of 15 gives 0.5 times 15/30, or 0.25.
      c.down_level = ps2f::mul(kHalf, ratio(static_cast<std::int32_t>(c.down_clock++), k30));
    } else {
      c.motion_flags = (c.motion_flags & ~kBusyBit) | kLitBit;
      c.down_clock = 0;
      note(cx, 39);
      c.down_level = kHalf;
    }
  } else if ((c.state == 3 || c.state == 4) && act == kDying) {
    if (c.down_clock < 50) {
      // Falls from full level over 50 frames: clock 0 gives 1.0 and clock 25 gives 0.5.
      c.down_level = ratio(50 - static_cast<std::int32_t>(c.down_clock++), k50);
    } else {
      c.clip_ended = 0;
      c.motion = kRelaxed;
      c.motion_sub = -1;
      c.motion_flags = (c.motion_flags | kBusyBit) & ~0x808u;
      // Set before the party check below, which reads the scene this character belongs to. The
      // zeroed clock lets the rise to half level start from the beginning.
      c.state = 4;
      c.down_clock = 0;
      if (all_down(cx)) c.motion_flags &= ~kShownBit;
      c.down_level = 0;
    }
  } else if (c.state == 5) {
    const auto d = static_cast<std::int32_t>(c.down_clock);
    if (d <= 77) {
      c.down_clock = static_cast<std::uint32_t>(d + 1);
      // Dark through clock 17, then the level steps in at 18/78 and climbs; clock 39 gives 0.5.
      // State 0 returns once the clock has reached 78.
      c.down_level = d <= 17 ? 0 : ratio(d, k78);
    } else {
      c.motion_flags &= ~(kBusyBit | kLitBit);
      c.down_clock = 0;
      c.state = 0;
      note(cx, 39);
      c.down_level = ps2f::kOne;
    }
  }
}

void move_or_stop(CorylCx& cx, CorylFrame& f, Chara& c, Slot slot, FollowAi& follow) {
  const bool moving = (c.motion_flags & kMovingBit) != 0;
  // A start goes through walking first, but the running test below can raise it to a run in the
  // same call.
  if ((c.motion_flags & kStoppedBit) != 0 && moving) {
    c.motion_flags &= ~kStoppedBit;
    c.motion = kWalk;
  } else if ((c.motion_flags & kStoppedBit) == 0 && !moving) {
    c.motion_flags = (c.motion_flags | kStoppedBit) & ~kRunningBit;
    // A stop changes the act just for running and walking, so a swing in progress is not cut
    // short.
    if (c.motion == kRun || c.motion == kWalk) {
      const bool relaxed = f.status.fighting == 0 || is_auto(cx.party_ai, slot) || c.state == 4;
      c.motion = relaxed ? kRelaxed : kReady;
    }
  }
  if (moving && (c.motion_flags & kStoppedBit) == 0) {
    const bool running = (c.motion_flags & kRunningBit) != 0;
    if (c.motion == kWalk && running) c.motion = kRun;
    else if (c.motion == kRun && !running) c.motion = kWalk;
  }
  // Counts unbroken frames of movement; one frame without the moving bit puts it back to 0.
  follow.move_frames = moving ? follow.move_frames + 1 : 0;
  if (is_auto(cx.party_ai, slot) && c.motion == kReady) c.motion = kTurnAway;
}

void clip(CorylCx& cx, CorylFrame& f, Chara& c, Slot slot, const FollowAi& follow) {
  // The object is set when the act changes, as setting it each frame would keep replacing the clip
  // that is playing.
  if (c.motion != c.motion_sub) {
    const std::string_view name = cx.data.clip(c.motion);
    cx.host.set_member_object(slot, false, std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
  }
  std::uint32_t speed = 256;
  // 256 is normal speed. A run with stick and speed both at 1.0 plays at 256 times 1.375, which is
  // 352.
  if (c.motion == kRun) speed = float_to_uint(ps2f::mul(k256, ps2f::mul(ps2f::mul(kRunClip, follow.stick), c.speed)));
  if (c.motion == kWalk) speed = float_to_uint(ps2f::mul(k256, ps2f::mul(ps2f::mul(kWalkClip, follow.stick), c.speed)));
  f.view.clip_speed = static_cast<std::int16_t>(speed);
  c.clip_ended = cx.host.advance_member_pose(slot, false, speed);
}

// Vanishing and appearing, by the act's own clock.
void vanish_or_appear(CorylCx& cx, Chara& c, Slot slot, FollowAi& follow) {
  const std::int32_t t = follow.act_clock;
  if (c.motion == kVanish) {
    if (t == 1) {
      note(cx, 41);
      cx.host.set_volume(slot, follow.volume, false);
      c.up = 0;
    }
    // Full level before 22, then 20 steps down: 31 gives 10/20 or 0.5, and 41 gives 0. Later
    // ratios are negative, so the comparison must be ps2f's; as unsigned words negative floats
    // would rank above zero.
    c.down_level = t < 22 ? ps2f::kOne : std::max(ratio(41 - t, k20), 0u, [](std::uint32_t a, std::uint32_t b) {
      return ps2f::lt(a, b);
    });
    // Stays dark from 41 on; at 141 the end flag lets clip_end move to the gone act next frame.
    if (t >= 141) {
      c.clip_ended = 1;
      c.down_level = 0;
    }
  } else if (c.motion == kAppear) {
    const std::uint32_t lit = (c.motion_flags & kLitBit) != 0 ? kHalf : ps2f::kOne;
    if (t == 30) note(cx, 41);
    if (t > 70) {
      c.clip_ended = 1;
      c.down_level = lit;
    } else if (t > 50) {
      // Rises between 51 and 70, so 60 gives half of lit. Plain min works on the raw words because
      // both are positive.
      c.down_level = ps2f::mul(std::min(ratio(t - 50, k20), ps2f::kOne), lit);
    } else {
      c.down_level = 0;
    }
  }
}

void clip_event(CorylCx& cx, const Chara& c, const FollowAi& follow, std::uint32_t kind, std::uint32_t value) {
  // Other event kinds are ignored. One event can raise both notes, since being shown and running
  // are tested apart.
  if (kind != 1 && kind != 2) return;
  if ((c.motion_flags & kShownBit) != 0) note(cx, 43, {value, 0});
  if (c.motion == kRun) note(cx, 44, {follow.run_speed, 0});
}

void clip_events(CorylCx& cx, Slot slot, const FollowAi& follow, Notes& notes) {
  std::vector<BodyEvent> events;
  cx.host.body_list(slot, false, events);
  for (const BodyEvent& e : events) {
    std::uint32_t kind = 0, value = 0;
    // An event starts with two 32-bit words, kind then value; memcpy reads them without relying on
    // the bytes' alignment.
    std::memcpy(&kind, e.data(), 4);
    std::memcpy(&value, e.data() + 4, 4);
    // The swing's hit frame lands the blow on his target, its notes for the note handler.
    if (kind == kSwingHit) (void)player_hit(cx.tables, cx.scene, slot, cx.random, notes);
    else clip_event(cx, cx.scene.at(slot), follow, kind, value);
  }
}

}  // namespace

void face_target(CorylCx& cx, CorylFrame& f, Slot slot) {
  Chara& c = cx.scene.at(slot);
  if (!c.target || *c.target == slot || !cx.scene.contains(*c.target)) return;
  const Chara& t = cx.scene.at(*c.target);
  if (t.state != 0) {
    c.target.reset();
    return;
  }
  // Heading 0 points along negative y: a target straight that way gives atan2f(0, positive), and
  // one along positive x gives a quarter turn.
  f.view.target_heading = libm::atan2f(ps2f::sub(t.pos.x, c.pos.x), ps2f::neg(ps2f::sub(t.pos.y, c.pos.y)));
  FollowAi& follow = FollowAi::entry(cx.party_ai, slot);
  // In camera mode 1 the heading is still recorded in the view, but the body's rotation is left
  // alone.
  if (cx.host.camera_mode() != 1) follow.rot.z = f.view.target_heading;
  if (MemberAi* ai = member_ai(cx.party_ai, slot); ai && ai->auto_drive != 0) {
    ai->facing_angle = static_cast<std::int16_t>(radians_to_angle(follow.rot.z));
    // Converted back from the stored whole angle so that the rotation and the AI record agree
    // exactly after rounding.
    follow.rot.z = angle_to_radians(ai->facing_angle);
  }
}

// The order carries the data: the target is checked before the command uses it, the steps that
// choose an act run before clip plays it, and the clip's end is acted on in the next frame.
void acts(CorylCx& cx, CorylFrame& f, Slot slot, Notes& notes) {
  Chara& c = cx.scene.at(slot);
  FollowAi& follow = FollowAi::entry(cx.party_ai, slot);
  measure_gap(cx, f, c);
  check_target(cx, c, slot);
  // A held player cannot keep running or walking; this also resets the attack chain before the
  // command is looked at.
  if ((c.motion_flags & kHeldBit) != 0 && (c.motion == kRun || c.motion == kWalk)) {
    c.motion = f.status.fighting != 0 ? kReady : kRelaxed;
    c.motion_arg = 0;
    c.motion_flags = ((c.motion_flags & ~kBusyBit) | kStoppedBit) & ~0x828u;
  }
  command(cx, f, c, slot, follow);
  idle_clock(cx, f, c, slot, follow);
  clip_end(cx, c, slot, follow);
  fades(cx, c);
  move_or_stop(cx, f, c, slot, follow);
  clip(cx, f, c, slot, follow);
  vanish_or_appear(cx, c, slot, follow);
  // Recorded after clip has compared the two, or a change of act would go unnoticed.
  c.motion_sub = c.motion;
  clip_events(cx, slot, follow, notes);
  // A pause holds the act's clock still and uses up one frame of itself instead.
  if (follow.clock_pause > 0) --follow.clock_pause;
  else ++follow.act_clock;
  // Acts on the frame the count reaches zero, so a count already at zero leaves motion_arg alone.
  if (f.view.attack_end_count > 0 && --f.view.attack_end_count == 0) c.motion_arg = 0;
  // The result is not used; the call comes last so that it works from the act and state this frame
  // settled on.
  FollowAi::find(cx.scene, cx.party_ai, slot);
}

}  // namespace tovel::battle::coryl
