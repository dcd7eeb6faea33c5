// The gimmicks' phase machines: boxes and their kin, element switches, the glowing
// symbol and food. Phases count their frames in `clock`, 1 on a phase's first frame.
#include "tovel/battle/gimmick.h"

#include "gimmick_detail.h"

#include <bit>

#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/spawn.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::gimmick {
using detail::f;
using detail::Frame;
using detail::kEffect;
using detail::raised;
namespace {

void spring(Frame& fr, std::int32_t trigger) {
  trap_effect(fr.host, fr.body, fr.slot, fr.g.entry.trap_kind, trigger);
}

// A trapped box, container or button opened by a trap removal lets its foe out instead.
// The spawn grows the scene, so the box is done with its own slot first.
bool release_foe(Frame& fr) {
  // Without spawn hooks no foe can be let out. False sends box_step on with its frame, where
  // effect 12 opens nothing.
  if (fr.host.hooks == nullptr) return false;
  EntryPlacement p;
  p.position = fr.body.pos;
  p.heading = fr.g.entry.heading;
  p.mode = 0;
  p.kind = -1;
  p.key = fr.cx.key();
  p.cell = {-1, -1};
  // The trapped indices 1, 3 and 5 give group words 0, 2 and 4.
  p.group_word = fr.g.index == 1 ? 0 : fr.g.index == 3 ? 2 : 4;
  fr.remove();
  fr.at(23, p.position);
  fr.sound(104);
  fr.finish();
  // fr.body refers into the scene, so it must not be used from here on; the position is copied
  // into p and the removal, effect and sound come first for that reason. fr.g stays usable because
  // step() holds the record outside the entry list.
  const entry::SpawnResult spawned = entry::pick_foe_kind(fr.chains, fr.cx, *fr.host.hooks, p);
  std::vector<EnemyState>& states = fr.cx.states_ref();
  if (spawned.last && *spawned.last < states.size() && states[*spawned.last].present())
    states[*spawned.last].alpha = {ps2f::kOne, ps2f::kOne};
  return true;
}

// Indices 0 and 1 wait in phase 0, then either vanish unopened through phase 1 or open through
// phases 2 and 3. The other indices open through phases 1 and 2. The answer is 1 on the frame the
// box finishes and 0 while it is kept.
std::int32_t box_step(Frame& fr) {
  GimmickState& g = fr.g;
  // A finished box runs no more of its machine. It goes on answering 1, except that a lifetime of
  // 0 or -1 answers 0 from the frame after the finish.
  if (g.finished != 0) return g.entry.lifetime == 0 || g.entry.lifetime == -1 ? 0 : 1;
  auto& body = std::get<GimmickBoxBody>(g.body);
  fr.drive(body.glow);
  if (fr.heard()) {
    // The world's answer for the distance, between its far and near bounds, times the
    // box's own volume.
    const std::uint32_t near = fr.cx.world_ref().camera_approach(fr.body.pos, 0, 0, f(7000.0f), f(600.0f));
    fr.push({.kind = 31,
             .slot = fr.slot,
             .value = g.index == 6 ? 3 : 5,
             .position = fr.body.pos,
             .words = {ps2f::mul(near, g.volume), 0, 0, 0}});
  }
  const bool trapped = g.index == 1 || g.index == 3 || g.index == 5;
  // Clearing the mark first makes one hit act once. An opening counts in phase 0 alone, so a
  // second one can't restart a box that is already opening. Indices 0 and 1 go to phase 2, since
  // their phase 1 is the timed disappearance.
  if (g.affected != 0) {
    g.affected = 0;
    if (g.effect == 12 && trapped && release_foe(fr)) return 1;
    if (g.effect == 11 && g.phase == 0) fr.enter(g.index <= 1 ? 2 : 1);
  }
  // The count must follow the hit: enter() sets the clock to 0, so a phase entered above has its
  // first frame now, while one entered below starts on the next call.
  ++g.clock;
  const ps2f::Vec4 at = fr.body.pos;
  if (g.index <= 1) {
    switch (g.phase) {
      case 0:
        // With a lifetime of 1 to 3 the box leaves when the clock reaches 901. A hold sets the
        // clock back to 0 rather than pausing it, so a box held at 850 has the whole wait before
        // it again.
        if (g.entry.lifetime >= 1 && g.entry.lifetime <= 3 && !fr.host.hold) {
          if (g.clock > 900) fr.enter(1);
        } else {
          g.clock = 0;
        }
        break;
      case 1:
        if (fr.first()) {
          fr.remove();
          g.fade = {2, 30};
        }
        if (g.clock >= 30) fr.finish();
        break;
      case 2:
        if (fr.first()) {
          if (g.index == 1) spring(fr, 1);
          fr.remove();
          fr.clear_save(true);
          g.model = "ANM_xgbbox02";
          fr.effect(73, at);
          fr.at(22, at);
          if (body.glow) body.glow->active = 1;
        }
        // The view was written by keep() at the end of the previous frame. An opened box that is
        // off screen stays in this phase past frame 30 and starts to fade once it has been seen.
        if (g.view != 0 && g.clock >= 30) fr.enter(3);
        break;
      case 3:
        if (fr.first()) g.fade = {2, 30};
        if (g.clock >= 30) fr.finish();
        break;
      default: break;
    }
  } else if (g.index == 6) {
    if (g.phase == 1) {
      if (fr.first()) {
        fr.remove();
        fr.clear_save(true);
      }
      if (g.clock >= 28) fr.enter(2);
    } else if (g.phase == 2) {
      if (fr.first()) {
        g.fade = {2, 30};
        fr.sound(75);
        fr.at(26, raised(at, f(100.0f)));
      }
      if (g.clock >= 30) fr.finish();
    }
  } else if (g.phase == 1) {
    // Both tables are read at index - 2 and cover indices 2 to 14: index 9 reads entry 7, giving
    // effect 87 and value 1. The zero effects at entries 1, 3 and 4 belong to indices 3, 5 and 6,
    // which take other branches.
    static constexpr std::array<std::int32_t, 13> kEffects{86, 0, 86, 0, 0, 86, 86, 87, 87, 88, 88, 89, 89};
    static constexpr std::array<std::uint32_t, 13> kValues{0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3};
    if (fr.first()) {
      const auto k = static_cast<std::size_t>(g.index - 2);
      if (g.index == 3 || g.index == 5) {
        spring(fr, g.index);
      } else {
        fr.effect(kEffects[k], at);
        fr.push({.kind = 25, .position = at, .words = {kValues[k], 0, 0, 0}});
      }
      fr.remove();
      fr.clear_save(true);
      g.fade = {2, 5};
    }
    if (g.clock >= 5) fr.enter(2);
  } else if (g.phase == 2) {
    fr.finish();
  }
  // A box that finished on this frame skips keep(), so its model place and view are left as they
  // were.
  if (g.finished != 0) return 1;
  return fr.keep(false);
}

// Phase 0 waits for an opening, phase 1 plays it and phase 2 shows the last model. No phase
// finishes a switch, so it is kept on every frame and answers 0.
std::int32_t switch_step(Frame& fr) {
  GimmickState& g = fr.g;
  auto& body = std::get<GimmickSwitchBody>(g.body);
  fr.drive(body.glow);
  const ps2f::Vec4 at = fr.body.pos;
  const ps2f::Vec4 point{0, f(800.0f), f(-530.0f), ps2f::kOne};
  // The hit is consumed in any phase, so one that lands after the opening is dropped instead of
  // waiting.
  const bool opened = fr.take_opening();
  if (g.phase == 0 && opened) fr.enter(1);
  ++g.clock;
  const auto models = gimetc::switch_models(body.element);
  if (g.phase == 1) {
    if (fr.first()) {
      if (body.element == 6) {
        fr.effect(164, at);
        fr.at(23, at);
      } else {
        fr.effect(73, at);
        fr.at(22, at);
        if (body.glow) body.glow->active = 1;
      }
      fr.remove();
      fr.clear_save(false);
      g.model = models[1];
    }
    if (g.clock == 100) {
      fr.effect(56, at);
      body.lit = 0;
    }
    // From frame 101 on, request 28 is repeated until the switch was on screen at the end of the
    // previous frame.
    if (g.clock > 100) {
      fr.push({.kind = 28, .slot = fr.slot, .position = point});
      if (g.view != 0) fr.enter(2);
    }
  } else if (g.phase == 2 && fr.first()) {
    g.model = models[2];
  }
  // Frame 100 of phase 1 clears lit, and a reset after that sends nothing. Request 27 carries the
  // point turned by the tilt and heading and moved to the slot's position, whereas request 28
  // carries it untransformed. The reset itself is dropped either way.
  if (g.reset != 0 && body.lit != 0) {
    const ps2f::Vec4 angles{g.entry.tilt[0], g.entry.tilt[1], g.entry.heading, 0};
    const ps2f::Mat4 m = ps2f::Mat4::from_rotation_translation(at, angles);
    fr.push({.kind = 27, .slot = fr.slot, .position = ps2f::Mat4::apply(m, point)});
  }
  g.reset = 0;
  return fr.keep(true);
}

std::int32_t symbol_step(Frame& fr) {
  GimmickState& g = fr.g;
  auto& body = std::get<GimmickSymbolBody>(g.body);
  const bool opened = fr.take_opening();
  // A reset after the opening cuts phase 1 short: the particles go out and phase 2 has its first
  // frame on this same call. In phase 0 a reset is merely consumed.
  if (g.reset != 0) {
    if (g.phase != 0) {
      for (GimmickParticle& p : body.particles) p.active = 0;
      fr.enter(2);
    }
    g.reset = 0;
  }
  if (g.phase == 0 && opened) fr.enter(1);
  ++g.clock;
  const ps2f::Vec4 at = fr.body.pos;
  auto light = [&](bool on, std::uint32_t intensity) {
    fr.push({.kind = 33, .slot = fr.slot, .value = on ? 1 : 0, .position = body.light, .words = {intensity, 0, 0, 0}});
  };
  if (g.index == 17) {
    for (GimmickParticle& p : body.particles) gimetc::step_particle(p, body.limit, &fr.host.requests);
  }
  if (g.phase == 0) {
    // The particle and the flicker below are handed the same generator, so their order decides
    // which random values they get.
    if (g.index == 17 && g.clock % 2 == 0) gimetc::spawn_particle(fr.cx.random_ref(), body);
    const std::uint32_t r = fr.cx.random_ref().next_u32() & 0xFFFF;
    // The fraction lies from 0 to just under 1, so the intensity runs from 1.0 to just under 1.2.
    // A draw of 32768 gives 0.5, a jitter of 0.1 and an intensity of 1.1.
    const std::uint32_t jitter = ps2f::mul(f(static_cast<float>(r) / 65536.0f), f(0.2f));
    light(true, ps2f::add(ps2f::kOne, jitter));
  } else if (g.phase == 1) {
    if (fr.first()) {
      fr.remove();
      fr.effect(35, at);
      fr.at(35, body.light);
      // A body without a cause sends all ones in the first word. The skill is widened as a signed
      // number.
      fr.push({.kind = GimmickRequest::kWorldCall,
                .slot = fr.slot,
                .value = 25,
                .words = {fr.body.cause ? static_cast<std::uint32_t>(*fr.body.cause) : 0xFFFFFFFFu,
                          static_cast<std::uint32_t>(static_cast<std::int32_t>(fr.body.skill)), 0, 0}});
    }
    // The symbol's rising light: every frame with its sparks, every other frame without.
    if (g.index == 17 || g.clock % 2 == 0) {
      fr.push({.kind = static_cast<std::uint8_t>(g.index == 17 ? 36 : 37),
               .slot = fr.slot,
               .position = body.light,
               .transform = gimetc::particle_transform(fr.cx.random_ref(), body, ps2f::kOne)});
    }
    // By now index 17 has sent 31 of the requests above, and any other index 15, on the even
    // frames 2 to 30.
    if (g.clock == 31) {
      fr.enter(2);
      body.lit = 0;
      light(false, 0);
    }
  } else if (g.phase == 2 && g.index != 17) {
    // The light is put out here too because a reset can reach phase 2 without passing frame 31.
    // Index 17 skips this branch and stays in phase 2 unfinished.
    light(false, 0);
    fr.finish();
    return 1;
  }
  return fr.keep(true);
}

// Food keeps to its own heading and shies from the player while he is far, then waits
// for him facing him once he comes within 1000.0, telling the world the first time. It
// walks at a pace the world's draws set anew every 32 frames, eased toward.
void wander(Frame& fr, GimmickFoodBody& body) {
  GimmickState& g = fr.g;
  const ps2f::Vec4 at = fr.body.pos;
  constexpr std::uint32_t kTurnRate = 128, kHalfTurn = 0x40490FDBu;
  // Without a player in the scene it only keeps to its heading.
  std::optional<std::uint32_t> direction;
  std::uint32_t distance = 0x7F7FFFFFu;
  Scene& scene = fr.cx.scene_ref();
  // The slot is checked against the scene before it is read. The distance is taken in x and y,
  // leaving height out.
  if (fr.cx.player_slot && *fr.cx.player_slot < scene.slot_count()) {
    const ps2f::Vec4 p = scene.at(*fr.cx.player_slot).pos;
    const std::uint32_t dx = ps2f::sub(p.x, at.x), dy = ps2f::sub(p.y, at.y);
    distance = libm::sqrtf(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)));
    direction = heading(at, p);
  }
  // The test is strict, so at exactly 1000.0 the food already stops. Asking for the direction
  // first also lets the other branch dereference it.
  if (!direction || ps2f::lt(f(1000.0f), distance)) {
    // With a distant player two turns are made in one frame: toward the food's own heading, then
    // from that result toward the direction opposite him.
    body.heading = turn_toward(body.heading, g.entry.heading, kTurnRate);
    if (direction)
      body.heading = turn_toward(body.heading, normalize_angle(ps2f::add(*direction, kHalfTurn)), kTurnRate);
    body.stopped = 0;
  } else {
    if (body.told == 0) {
      fr.push({.kind = 20, .slot = fr.slot, .value = body.number});
      body.told = 1;
    }
    body.heading = turn_toward(body.heading, *direction, kTurnRate);
    body.stopped = 1;
  }
  // The clock is 1, 33, 65 and so on here, so speeds[1] is set before its first use. The factor
  // runs from 0.5 to just under 1.5: a masked draw of 16384 gives 0.75 times speeds[0]. A stopped
  // food draws as well.
  if (g.clock % 32 == 1) {
    const float unit = static_cast<float>(fr.cx.random_ref().next_u32() & 0xFFFF) / 65536.0f;
    body.speeds[1] = ps2f::mul(body.speeds[0], f(0.5f + unit));
  }
  approach(body.pace, body.stopped != 0 ? 0 : body.speeds[1], f(0.1f));
  // Once it has all but stopped, it stands.
  if (body.stopped != 0 && ps2f::lt(body.pace, f(0.01f))) body.pace = 0;
  // Headings are a quarter turn on from the x axis.
  const ps2f::SinCos sc = ps2f::sin_cos(body.heading);
  // Heading 0 has sine 0 and cosine 1, so it leads toward negative y.
  fr.body.pos.x = ps2f::add(at.x, ps2f::mul(body.pace, sc.sin));
  fr.body.pos.y = ps2f::sub(at.y, ps2f::mul(body.pace, sc.cos));
  // A walking food keeps to the ground under it.
  if (body.pace != 0) {
    // The ground is asked for after x and y have moved, so the height belongs to the new place.
    fr.body.pos.z = fr.cx.world_ref().ground_height(fr.body.pos, kEntryGroundMask);
    fr.body.center = fr.body.pos;
  }
}

std::int32_t food_step(Frame& fr) {
  GimmickState& g = fr.g;
  auto& body = std::get<GimmickFoodBody>(g.body);
  const bool opened = fr.take_opening();
  // An opening before the food's first frame finds the clock at 0 and is dropped, so phase 0 runs
  // at least once and random gets drawn.
  if (g.phase == 0 && opened && g.clock > 0) fr.enter(1);
  ++g.clock;
  const ps2f::Vec4 at = fr.body.pos;
  if (g.phase == 0) {
    if (fr.first()) body.random = fr.host.draw();
    wander(fr, body);
  } else if (g.phase == 1) {
    if (fr.first()) {
      fr.remove();
      fr.push({.kind = 19, .value = 179, .position = at, .words = {f(8192.0f), 0, 0, 0}});
    }
    if (g.clock == 21) fr.enter(2);
  } else if (g.phase == 2) {
    if (fr.first()) {
      fr.at(22, at);
      fr.effect(77, at);
      g.fade = {2, 30};
    }
    if (g.clock == 31) {
      fr.finish();
      return 1;
    }
  }
  // This follows wander(), so the place and heading sent are this frame's. Food doesn't end in
  // keep(): its view is not refreshed here and no request 32 goes out.
  if (fr.heard()) fr.push({.kind = 21, .slot = fr.slot, .position = fr.body.pos, .words = {body.heading, 0, 0, 0}});
  g.model_pos = fr.body.pos;
  return 0;
}

}  // namespace

// The trigger is the box's index as box_step passes it, and 1, 3 and 5 add request 24. A trap kind
// outside 0 to 2 skips the world call and gives trap word 0, the same word as kind 0. Trap kind 2
// with trigger 3 sends world call 25 and the words 0, 1, 4, 0.
void trap_effect(GimmickArea& host, const Chara& body, Slot slot, std::int32_t trap_kind, std::int32_t trigger) {
  host.requests.push_back({.kind = 29, .slot = slot, .value = 65551});
  if (trap_kind >= 0 && trap_kind <= 2) {
    host.requests.push_back(
        {.kind = GimmickRequest::kWorldCall,
         .slot = slot,
         .value = trap_kind == 0 ? 24 : 25,
         .words = {body.cause ? static_cast<std::uint32_t>(*body.cause) : 0xFFFFFFFFu,
                   static_cast<std::uint32_t>(static_cast<std::int32_t>(body.skill)), 0, 0}});
  }
  host.requests.push_back({.kind = kEffect, .slot = slot, .value = 39, .position = body.pos});
  if (trigger == 1 || trigger == 3 || trigger == 5) {
    static constexpr std::array<std::uint32_t, 3> kTraps{0, 3, 4};
    const std::uint32_t trap = trap_kind >= 0 && trap_kind <= 2 ? kTraps[static_cast<std::size_t>(trap_kind)] : 0;
    host.requests.push_back(
        {.kind = 24, .slot = slot, .position = body.pos, .words = {0, trigger == 1 ? 0u : 1u, trap, 0}});
  }
}

// Runs one frame of the slot's gimmick and returns its machine's answer, or kNotHandled when the
// slot holds no gimmick record of this type. A slot past the scene is fatal.
std::int32_t step(GimmickArea& host, EntryChains& chains, EntryCx& cx, Slot slot) {
  EntryBoxState* box = chains.boxed(slot);
  if (box == nullptr || !box->gimmick) return kNotHandled;
  auto* held = dynamic_cast<GimmickState*>(box->gimmick.get());
  if (held == nullptr || held->kind == GimmickKind::None) return kNotHandled;
  if (slot >= cx.scene_ref().slot_count()) tovel::fatal("a gimmick's slot is past the scene");
  // The record is out of the entry list while its machine runs.
  CloneBox<EntryGimmick> taken = std::move(box->gimmick);
  // The reference is to the record now owned by the local box, so changes to the entry list during
  // the frame don't reach it.
  GimmickState& g = *held;
  Chara& body = cx.scene_ref().at(slot);
  // The flag is taken down as the hit is read, so one blow is reported once. The machines clear
  // the affected mark themselves; the hit mark is cleared below after they have run.
  if (body.reaction == 4 && (body.motion_flags & 8u) != 0) {
    body.motion_flags &= ~8u;
    g.hit = 1;
    g.affected = 1;
    g.effect = body.affect_kind;
  }
  Frame fr{host, chains, cx, slot, body, g};
  std::int32_t answer = 0;
  switch (g.kind) {
    case GimmickKind::Box: answer = box_step(fr); break;
    case GimmickKind::Switch: answer = switch_step(fr); break;
    // Symbol, food and water are not run again once finished, whereas box_step makes that test
    // itself because its answer depends on the lifetime.
    case GimmickKind::Symbol: answer = g.finished != 0 ? 1 : symbol_step(fr); break;
    case GimmickKind::Food: answer = g.finished != 0 ? 1 : food_step(fr); break;
    case GimmickKind::Water: answer = g.finished != 0 ? 1 : detail::water_step(fr); break;
    case GimmickKind::None: break;
  }
  g.hit = 0;
  // The entry is looked up afresh because the machine may have changed the chains, as a released
  // foe can. If the entry is gone, the record is destroyed with the local box.
  if (EntryBoxState* back = chains.boxed(slot)) back->gimmick = std::move(taken);
  return answer;
}

}  // namespace tovel::battle::gimmick

namespace tovel::battle {

// The returned function keeps a pointer to this area, so the area must outlive it and stay at the
// same address. The same holds for stepper().
gimmick::Build GimmickArea::builder() {
  return [this](EntryCx& cx, const EntryPlacement& p, Slot slot) {
    return gimetc::gimmick_for_entry(*this, cx, p, slot);
  };
}

gimmick::Step GimmickArea::stepper() {
  return [this](EntryChains& chains, EntryCx& cx, Slot slot) { return gimmick::step(*this, chains, cx, slot); };
}

}  // namespace tovel::battle
