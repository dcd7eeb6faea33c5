// A walking PC's frame: the event commands that script it, its states between the ring
// around the player and the town's stalls, its body among the others, and the tail that
// decides whether it is drawn and raises its footsteps.
#include <algorithm>

#include "town_npc_parts.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/world/chara/angle.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/hit.h"
#include "tovel/world/systems/geometry.h"
#include "tovel/world/walking_pc.h"

namespace tovel::world {

using namespace npc_parts;

namespace {

// The active count a wanderer must find below this to appear.
constexpr std::int32_t kNpcMostCounted = 10;
// These are bit patterns of single-precision floats, so they must go through the ps2f calls; the
// built-in operators would treat them as plain integers.
constexpr std::uint32_t kNpcRingInner = 0x45834000u;  // 4200.0
constexpr std::uint32_t kNpcRingOuter = 0x45898000u;  // 4400.0
constexpr std::uint32_t kNpcNearBody = 0x43960000u;   // 300.0
constexpr std::uint32_t kNpcArrived = 0x42A00000u;    // 80.0
constexpr std::uint32_t kNpcWalkSpeed = 0x40600000u;  // 3.5
constexpr std::uint32_t kNpcRunSpeed = 0x41280000u;   // 10.5
constexpr std::uint32_t kNpcPulseHeight = 0x3E99999Au;  // 0.3
constexpr std::uint32_t kNpcPulseFloor = 0x3DCCCCCDu;   // 0.1
constexpr std::uint32_t kNpcRestOpacity = 0x3F4CCCCDu;  // 0.8
constexpr std::uint32_t kNpcNearBodyQuery = 0x40000001u, kNpcFarBodyQuery = 1;
constexpr std::uint16_t kNpcViewArc = 0x3000;
constexpr std::uint32_t kNpcTalkLineFrames = 120, kNpcTalkRoundFrames = 240;

// The progress byte an exit reports: only NPCs from 117 on have one.
std::uint8_t npc_exit_progress(const SaveData& save, std::uint16_t npc) {
  constexpr std::size_t kProgress = 0x6483;
  // The byte is indexed by the NPC number itself: 117 reads 0x6483 + 0x75 = 0x64F8. Any value but
  // 5 reports 0.
  if (npc < 117) return 0;
  return save.u8_at(kProgress + npc) == 5 ? 1 : 0;
}

// Both ends are open: 4300.0 is in, exactly 4200.0 or 4400.0 is out.
bool npc_in_ring(std::uint32_t d) { return ps2f::lt(kNpcRingInner, d) && ps2f::lt(d, kNpcRingOuter); }

}  // namespace

// Event commands; false when the frame ends with the PC not drawn.
static bool npc_scripted_step(TownNpc& n, const TownNpcContext& c, town::TownNpcData& data) {
  auto& hits = static_cast<chara::HitSet&>(c.hits);
  switch (n.command) {
    case TownNpc::kSpecialExit:
      if (n.kind != TownNpc::kSpecialKind) return true;
      if (n.command_step == 0) {
        n.opacity = ps2f::kOne;
        set_walking_pc_anim(n, 5);
        n.command_step = 1;
        return true;
      }
      if (n.command_step == 1) {
        set_walking_pc_anim(n, 6);
        n.command_step = 2;
      }
      // Step 1 has just set step 2 and this is a fresh `if`, so clip 6 and the request fall in the
      // same frame. The fade starts on the next one and takes about 50 frames at 0.02 each.
      if (n.command_step == 2) {
        n.requests.push_back({.kind = NpcRequest::kSpecialExit, .position = n.position});
        n.command_step = 3;
      } else if (n.command_step == 3) {
        n.opacity = ps2f::sub(n.opacity, kFadeRate);
        if (ps2f::lt(n.opacity, 0)) {
          n.opacity = 0;
          n.command_step = 4;
          n.timer = 0;
        }
      }
      return true;
    case TownNpc::kWalkTo:
    case TownNpc::kGoToTarget:
      if (n.command_step == 0) {
        const bool run = n.command == TownNpc::kGoToTarget;
        set_walking_pc_anim(n, run ? 2 : 1);
        n.speed = run ? kNpcRunSpeed : kNpcWalkSpeed;
        n.command_step = 1;
      } else if (n.command_step == 1) {
        // The PC moves along the heading to the target, not along its facing, so one that starts
        // turned away slides straight there while its body comes round. walk() instead holds it in
        // place until it roughly faces the way. The 80.0 reach is far wider than one 10.5 step, so
        // a run cannot jump over it.
        const std::uint32_t a = battle::heading(n.position, n.target);
        turn_facing(n, a);
        step_forward(n, a);
        if (ps2f::le(distance_between(n, n.position, n.target), kNpcArrived)) {
          set_walking_pc_anim(n, 0);
          n.command_step = 2;
        }
      }
      return true;
    case 3:
      if (n.command_step == 0) {
        n.opacity = 0;
        set_walking_pc_anim(n, 0);
        n.command_step = 1;
        if (data.announce) n.requests.push_back({.kind = NpcRequest::kAppearance});
      } else if (n.command_step == 1) {
        n.opacity = ps2f::add(n.opacity, kFadeRate);
        if (ps2f::lt(ps2f::kOne, n.opacity)) {
          n.opacity = ps2f::kOne;
          n.command_step = 2;
          n.timer = 0;
        }
      } else {
        // Counted once per appearance: raised every frame, the count would soon keep
        // every wanderer of the town away.
        n.counted = 1;
        hits.add_body(n.body);
        if (n.command_step == 2) {
          ++data.active_count;
          n.command_step = 3;
        }
      }
      return true;
    case 4:
    case 5:
      if (n.command_step == 0) {
        n.opacity = ps2f::kOne;
        // Body and count are given up before the fade, so a vanishing PC no longer stands among
        // the bodies or uses up one of the ten places.
        hits.remove_body(n.body);
        uncount(n, data);
        n.requests.push_back({.kind = NpcRequest::kAppearance});
        n.command_step = 1;
        n.timer = 0;
      } else if (n.command_step == 1) {
        // The comparison has to be the float one: a negative float has its top bit set, so as an
        // unsigned integer it would beat 0 and the opacity would never be held at zero.
        n.opacity = std::max(ps2f::sub(n.opacity, kFadeRate), 0u, [](auto a, auto b) { return ps2f::lt(a, b); });
        const std::int32_t was = n.timer++;
        // The test sees the value before the increment, so this step lasts 142 frames. The fade is
        // over after about 50, and the PC stays invisible for the rest. Command 4 then keeps
        // running its frame at zero opacity, while command 5 ends it undrawn.
        if (was > 140) {
          n.command_step = 2;
          if (n.command == 5) return false;
        }
      } else if (n.command == 5) {
        return false;
      }
      return true;
    case 6:
      // The step is not advanced here, so the hiding is applied again on every frame the command
      // lasts, and the frame still goes on to the ground query and the tail.
      if (n.command_step == 0) {
        hits.remove_body(n.body);
        set_walking_pc_anim(n, 0);
        n.opacity = 0;
      }
      return true;
    case 7:
      n.opacity = ps2f::kOne;
      n.command = 2;
      hits.add_body(n.body);
      return true;
    default:
      if (n.command_step == 0) {
        set_walking_pc_anim(n, 0);
        n.command_step = 1;
        hits.add_body(n.body);
        count(n, data);
      }
      return true;
  }
}

// The translucent wanderer's pulse and its own commands; false when the frame ends not
// drawn, `done` when the commands took the frame.
static bool npc_translucent_commands(TownNpc& n, const TownNpcContext& c, town::TownNpcData& data, bool& done) {
  auto& hits = static_cast<chara::HitSet&>(c.hits);
  // Command 5 zeroes the opacity and state 2 raises it by its own steps; the pulse would overwrite
  // both.
  if (n.command != 5 && n.state != 2) {
    const std::uint32_t a = ps2f::div(ps2f::mul(chara::kPi, ps2f::from_i32(n.pulse)), chara::kHalfTurnUnits);
    const std::uint32_t pulse = ps2f::mul(kNpcPulseHeight, libm::sinf(a));
    n.opacity = ps2f::lt(pulse, kNpcPulseFloor) ? kNpcPulseFloor : pulse;
    // The mask keeps the phase within half a turn, where the sine is not negative. At 256 a frame
    // a pulse takes 128 frames: phase 0 gives the floor of 0.1, phase 16384 the peak of 0.3.
    n.pulse = static_cast<std::uint16_t>((n.pulse + 256) & 0x7FFF);
  }
  if (n.command == 2) {
    n.state = 2;
    n.command = TownNpc::kGoToTarget;
    set_walking_pc_anim(n, 0);
    // State 2 sets the idle clip at sub-step 0. That was done just above, so the raised sub-step
    // skips it when state 2 runs later in this same frame.
    ++n.sub_step;
    return true;
  }
  if (n.command == 5) {
    done = true;
    switch (n.command_step) {
      case 0:
        n.opacity = 0;
        hits.remove_body(n.body);
        uncount(n, data);
        n.command_step = 1;
        n.timer = 0;
        n.state = -1;
        n.effect = {2, 30};
        n.requests.push_back(
            {.kind = NpcRequest::kExit, .position = n.position, .progress = npc_exit_progress(c.save, n.npc_number)});
        return true;
      case 1:
      case 2:
        // The timer runs on across both: 7 frames, then another 20.
        if (n.timer >= (n.command_step == 1 ? 6 : 26)) ++n.command_step;
        ++n.timer;
        return true;
      default:
        return false;
    }
  }
  // The state is left alone, so the PC takes up where it was once the command changes.
  if (n.command == 6) {
    n.opacity = 0;
    done = true;
    return false;
  }
  return true;
}

// The stall talk of a PC standing at a stall with two others.
static bool npc_stall_talk(TownNpc& n, town::TownNpcData& data, chara::HitSet& hits) {
  if (data.stall_talk_off) return true;
  if (n.sub_step == 0) {
    hits.add_body(n.body);
    count(n, data);
    set_walking_pc_anim(n, 0);
    n.sub_step = 1;
    n.timer = 0;
    data.talk_line = 0;
  } else if (n.sub_step == 1) {
    if (!ps2f::lt(n.distance, kNpcRingOuter)) return true;
    n.rotation.z = battle::turn_toward(n.rotation.z, battle::heading(n.position, n.next_target), kTurnRate);
    // Only slots 0 to 2 keep a counter; a PC given another slot never counts.
    if (n.talk_phase == 0 && n.talk_slot < data.talk_frames.size()) {
      std::int32_t& frames = data.talk_frames[n.talk_slot];
      ++frames;
      if (frames > static_cast<std::int32_t>(kNpcTalkRoundFrames)) {
        frames = 0;
        n.timer = 0;
      } else if (frames == static_cast<std::int32_t>(kNpcTalkLineFrames)) {
        if (++data.talk_line >= static_cast<std::int32_t>(town::TownNpcData::kTalkLines))
          data.talk_line = 0;
        else
          frames = 0;
      }
    }
    if (data.talk_line % 3 == n.talk_phase) {
      if (n.timer == 0) {
        const auto& table = data.talk_tables[data.talk_table & 3];
        const auto line = static_cast<std::size_t>(data.talk_line) % table.size();
        n.requests.push_back({.kind = NpcRequest::kSpeech, .line = table[line]});
        n.timer = 1;
      }
    } else {
      n.timer = 0;
    }
  } else if (n.sub_step == 2) {
    if (data.active_count < kNpcMostCounted && npc_in_ring(n.distance)) {
      if (ps2f::lt(n.last_distance, n.distance)) {
        n.last_distance = n.distance;
        return false;
      }
      n.sub_step = 0;
    }
  }
  return true;
}

// The states; false when the frame ends with the PC not drawn.
static bool npc_states(TownNpc& n, const TownNpcContext& c, town::TownNpcData& data) {
  auto& hits = static_cast<chara::HitSet&>(c.hits);
  switch (n.state) {
    case 0:
      if (data.active_count < kNpcMostCounted && ps2f::lt(n.distance, kNpcRingOuter)) {
        n.last_distance = n.distance;
        n.state = 1;
        // Without this check an unlisted marker would put the PC at marker_at's all-zero point.
        // The position must be set before the destination is chosen, because the route is planned
        // from it.
        if (marker_in_list(data, n.candidates[0])) n.position = marker_at(data, n.candidates[0]);
        n.choose_destination(data, hits, c.random);
      }
      return false;
    case 1:
      // State 0 accepts any distance under 4400.0, this one only the ring. With the player at
      // 1000.0 the PC goes back and forth between the two states, hidden, and draws a new
      // destination each time round.
      if (data.active_count > kNpcMostCounted - 1 || !npc_in_ring(n.distance)) {
        n.state = 0;
        return false;
      }
      // The PC appears only while the player is not moving away: 4300.0 and then 4310.0 records
      // 4310.0 and waits, and a following 4305.0 lets it in.
      if (ps2f::lt(n.last_distance, n.distance)) {
        n.last_distance = n.distance;
        return false;
      }
      n.state = 3;
      count(n, data);
      if (n.solid()) {
        hits.add_body(n.body);
        n.opacity = ps2f::kOne;
      } else {
        n.opacity = kNpcPulseHeight;
      }
      return true;
    case 2:
      if (n.sub_step == 0) {
        set_walking_pc_anim(n, 0);
        n.sub_step = 1;
      }
      // The climb starts from wherever the pulse left the opacity and stops at 0.8.
      if (!n.solid()) {
        n.opacity = ps2f::add(n.opacity, kFadeRate);
        if (ps2f::lt(kNpcRestOpacity, n.opacity)) n.opacity = kNpcRestOpacity;
      }
      n.rotation.z = battle::turn_toward(n.rotation.z, n.target_facing, kTurnRate);
      return true;
    case 3:
      if (n.sub_step == 0) {
        set_walking_pc_anim(n, n.solid() ? 2 : 1);
        n.sub_step = 1;
      }
      // Only a solid PC is dropped for distance. It goes back to state 0 and gives up its count,
      // so another wanderer can take the place.
      if (n.solid() && n.sub_step == 1 && ps2f::lt(kNpcRingOuter, n.distance)) {
        n.state = 0;
        n.sub_step = 0;
        hits.remove_body(n.body);
        uncount(n, data);
        return false;
      }
      n.walk(c, data);
      if (n.solid() && n.race_hide == 1 && data.race_running) n.state = 9;
      return true;
    case 4:
      n.arrive(hits, c.random, data);
      return true;
    case 6:
      plan_route(n, data, hits, n.destination, true);
      n.state = 3;
      count(n, data);
      if (n.solid())
        hits.add_body(n.body);
      else
        hits.remove_body(n.body);
      return true;
    case 7:
      n.leave(hits, c.random, data, n.solid());
      return true;
    default:
      break;
  }
  if (n.solid()) {
    if (n.state == 5) return npc_stall_talk(n, data, hits);
    if (n.state == 9) {
      if (n.sub_step == 0) {
        hits.remove_body(n.body);
        uncount(n, data);
        n.sub_step = 1;
      } else if (!data.race_running) {
        n.state = 3;
        hits.add_body(n.body);
        count(n, data);
      }
      return false;
    }
  } else if (n.state == 8 && n.sub_step == 0) {
    n.counted = 1;
    hits.remove_body(n.body);
    ++data.active_count;
    set_walking_pc_anim(n, 0);
    n.sub_step = 1;
  }
  return true;
}

// The body among the others and the walls; the hit set's copy follows a push-out.
static void npc_body_step(TownNpc& n, hit::HitSet& hits) {
  n.body.mesh_mask = ps2f::le(kNpcNearBody, n.distance) ? kNpcFarBodyQuery : kNpcNearBodyQuery;
  n.body.position = n.position;
  if (hits.ground_at(n.body) == 0) {
    // grounded_frames is left as it is, so the weave in walk() goes on from the same point once
    // there is ground again.
    n.grounded = 0;
    return;
  }
  if (!n.scripted) {
    const ps2f::Vec4& push = n.body.push;
    n.position = {ps2f::add(n.position.x, push.x), ps2f::add(n.position.y, push.y), ps2f::add(n.position.z, push.z),
                  n.position.w};
    // The tail tests the view arc with the offset, so it has to move with the position. The
    // distance is not worked out again this frame.
    n.offset = {ps2f::add(n.offset.x, push.x), ps2f::add(n.offset.y, push.y), ps2f::add(n.offset.z, push.z),
                n.offset.w};
    n.body.position = n.position;
    // The listed copy is written over where it stands: leaving and joining again would
    // move it to the end and change the order the bodies push each other in.
    if (n.body.registered) {
      const auto& listed = hits.bodies();
      for (std::size_t i = 0; i < listed.size(); ++i)
        if (listed[i].id == n.body.id) {
          hits.set_body(i, n.body);
          break;
        }
    }
  }
  n.grounded = 1;
  ++n.grounded_frames;
}

// The view arc, the clip and its footsteps, and the fade.
static void npc_tail(TownNpc& n, const TownNpcContext& c) {
  const chara::ViewCameraSet& set = c.camera.chosen();
  const ps2f::Vec4 eye = systems::wrap_delta(set.eye, c.player);
  const ps2f::Vec4 look = systems::wrap_delta(set.target, c.player);
  // Eye, look point and offset are all taken relative to the player, which makes them comparable.
  // Outside the arc the clip does not advance, so it raises no footsteps and resumes later from
  // the same frame.
  if (!battle::within_arc(look, eye, n.offset, kNpcViewArc)) {
    n.fade.drawn = 0;
    return;
  }
  if (n.model) {
    const std::vector<std::uint64_t> events = n.pose.advance_events(*n.model).second;
    for (const std::uint64_t e : events) {
      // An event packs two values: the low 32 bits are the kind, the high 32 its value.
      // 0x0000000500000002 is kind 2 with value 5.
      const auto event_kind = static_cast<std::uint32_t>(e);
      if ((event_kind != 1 && event_kind != 2) || !n.solid()) continue;
      const chara::FootPositions feet = footstep_feet(n);
      n.requests.push_back({.kind = feet.found ? NpcRequest::kFootstep : NpcRequest::kFootstepHalf,
                            .left_foot = feet.left,
                            .right_foot = feet.right,
                            .event_value = static_cast<std::int32_t>(e >> 32),
                            .footstep_value = n.footstep_value,
                            .position = n.position,
                            .ground_bits = n.ground_bits,
                            .facing = n.rotation.z,
                            .speed = n.speed});
    }
  }
  // For variant 1 under command 5 the base alpha keeps its last value, whatever the command does
  // to the opacity.
  if (!(n.variant == 1 && n.command == 5)) n.fade.base_alpha = n.opacity;
  chara::chara_view_fade(n.fade, n.position, c.camera, c.player);
}

void TownNpc::step(const TownNpcContext& c, town::TownNpcData& data) {
  // Offset and distance come first because the states, the body step and the tail read them.
  offset = systems::wrap_delta(position, c.player);
  distance = libm::sqrtf_sel(sqrt_selector, ps2f::Vec4::dot3(offset, offset));
  if (scripted) {
    if (!npc_scripted_step(*this, c, data)) {
      fade.drawn = 0;
      return;
    }
    // The scripted moves change only x and y, so the height is set here; a wanderer on its way is
    // settled inside walk().
    settle(*this, c.hits);
  } else {
    bool done = false;
    // A false from any stage skips the body step and the tail. `done` skips only the states, so an
    // exit under way still reaches the tail.
    if (!solid() && !npc_translucent_commands(*this, c, data, done)) {
      fade.drawn = 0;
      return;
    }
    if (!done && !npc_states(*this, c, data)) {
      fade.drawn = 0;
      return;
    }
  }
  if (solid()) npc_body_step(*this, c.hits);
  npc_tail(*this, c);
}

}  // namespace tovel::world
