// One frame of the boss effect pool's own entries.
#include <array>

#include "floats.h"
#include "half_turn.h"
#include "tovel/data/light.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/boss/pool.h"
#include "tovel/effect/boss/requests.h"
#include "tovel/effect/context.h"
#include "tovel/effect/debris.h"
#include "tovel/effect/element.h"
#include "tovel/effect/files.h"

namespace tovel::effect::boss {
namespace {

using namespace floats;

// Advances the boss effect pool by one frame: it clears entries that ended in the previous pass,
// runs the step that fits each remaining payload, and lets a step hand back a new entry to insert.
// Steps move their own state, push draws, sounds and flashes through the context, and return false
// when they are finished. An ended entry keeps its slot until the next pass, which is also when a
// ring's anchors are removed. Ring items share their positions with their generators through the
// anchor map, so key and entry must live and go together.
constexpr std::uint32_t kStepPi = 0x40490FDBu, kSixTenths = 0x3F19999Au,
                        kSixteenthPi = 0x3E490FDBu, kRaise220 = 0x435C0000u, kRaise20 = 0x41A00000u,
                        kSpeed25 = 0x41C80000u, kScaleFifth = 0x3E4CCCCDu, kFlashWidth = 0x44000000u,
                        kFlashHeight = 0x43C00000u, kThirds = 0x3F2AAAABu, kGrowFade = 0x3D4CCCCDu,
                        kFourFifths = 0x3F4CCCCDu;
constexpr std::uint32_t kScreenFlashColour = 0x80E0FFFFu;


// Minus zero does not count as below zero, so a value that ends on either zero has not yet passed
// it.
bool below_zero(std::uint32_t f) { return (f & ps2f::detail::kSign) != 0 && (f & ps2f::detail::kMagnitude) != 0; }

ps2f::Vec4 plus(const ps2f::Vec4& p, const ps2f::Vec4& d) {
  // The w of the point is kept, so adding an offset with w = 1.0 does not change it.
  return {ps2f::add(p.x, d.x), ps2f::add(p.y, d.y), ps2f::add(p.z, d.z), p.w};
}

ps2f::Vec4 raised(ps2f::Vec4 p, std::uint32_t by) {
  p.z = ps2f::add(p.z, by);
  return p;
}

void screen_flash(EffectCx& cx, std::uint32_t frames) {
  push_request(cx, HostRequest{{tag::kScreenFlash, 0, 0, kFlashWidth, kFlashHeight, frames, kScreenFlashColour}});
}

void end_generator(EffectCx& cx, std::int32_t id) {
  // The generator is told to finish, not removed. One that is already gone is simply not found, so
  // a late call does no harm.
  if (particle::Generator* g = cx.particles.find_generator(id)) g->state = particle::state::kFinishing;
}

// A packed colour word made the way the console's volume converted it, at scale 1.0.
ps2f::Vec4 light_colour_of(std::uint32_t packed, std::uint8_t volume) {
  // The colour goes from integer to float and back because the conversion differs by volume. The
  // words built here stay below 2^24, so the float holds them exactly.
  const std::uint32_t word = float_to_u32_by_volume(ps2f::from_i32(std::int32_t(packed)), volume);
  return light::colour_from_word(word, ps2f::kOne);
}

bool step_model(fx::Model& m, EffectCx& cx) {
  // A clip that could not be loaded ends its entry on the first step.
  if (!m.pose) return false;
  // The end is read before the draw is pushed but returned after it, so the frame on which the
  // clip finishes is still shown.
  const bool done = model_anim_done(*m.pose, cx);
  const std::uint32_t s = ps2f::mul(kFive, m.scale);
  push_model_draw(*m.pose, cx, ps2f::Mat4::from_srt_zyx(m.position, m.rotation, {s, s, s, ps2f::kOne}),
                  ps2f::kOne);
  return !done;
}

bool step_light(fx::RingLight& l, EffectCx& cx) {
  // 1. The delay first; the frame it runs out the light shows.
  if (l.delay > 0) {
    if (--l.delay == 0) {
      // The -1 keeps later steps out of this branch. The life is untouched until then, so waiting
      // does not shorten the light.
      l.delay = -1;
      l.visible = 1;
    }
    return true;
  }
  // 2. The turn follows the camera.
  --l.life;
  l.rotation = cx.host.camera_angles({0, 0, 0, ps2f::kOne});
  // The camera's turn is brought into the half-turn range before use, as are the angles this code
  // steps on by itself.
  const std::uint32_t turn = into_half_turn(l.rotation.z);
  if (l.type == 1) {
    (void)cx.host.battle_random();  // drawn and dropped every frame
    l.angle = turn;
    l.position = plus(l.centre, ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), l.angle), l.offset));
    ++l.counter;
    // It flickers, and the light it throws moves only on the bright frames.
    if (l.counter % 3 == 0) {
      l.colour = light::colour_from_word(0x555555, ps2f::kOne);
      l.light_position = l.position;
    } else {
      l.colour = light::colour_from_word(0xFFAB44, ps2f::kOne);
    }
    return l.life >= 0;
  }
  // 3 and 4. Type 2 spins away on its own after its first thirteen frames.
  if (l.type == 2) {
    // The counter stops at 15, so it cannot run on during a long life. Steps 1 to 13 follow the
    // camera; from 14 on, the angle goes back 0.6 radians a frame from where the camera left it.
    if (l.counter < 15) ++l.counter;
    l.angle = l.counter >= 14 ? into_half_turn(ps2f::sub(l.angle, kSixTenths)) : turn;
  } else {
    l.angle = turn;
  }
  const ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_x(ps2f::Mat4::identity(), kMinusHalfPi), l.angle);
  l.position = plus(l.centre, ps2f::Mat4::apply(m, l.offset));
  // 5. The brightness climbs, holds near the top for 15 frames, then falls.
  if (l.brightness >= 250) l.falling = 1;
  l.brightness += l.falling ? -10 : 10;
  if (l.falling && l.hold < 15) {
    ++l.hold;
    l.brightness = 255;
  }
  const std::uint32_t t = std::uint32_t(l.brightness) & 0xFFu;
  const std::uint32_t c = l.brightness >= 2 ? 1 : 0;
  // Type 0 puts the brightness in the third byte with a trace of 1 in the two below; otherwise it
  // fills the low byte. At 255 that is 0xFF0101 against 0xFF.
  const std::uint32_t packed = l.type == 0 ? (t << 16) | (c << 8) | c : t;
  l.colour = light_colour_of(packed, cx.files.volume);
  // 7. These two move their light every frame.
  l.light_position = l.position;
  return l.life >= 0;
}

bool step_ring(fx::EnergyRing& r, Elements& elements, EffectCx& cx, std::uint32_t request_radius) {
  bool any = false;
  // The radius reaches its end over the ring's life, whichever way it goes.
  const std::uint32_t grow = ps2f::div(ps2f::sub(r.end_radius, request_radius), ps2f::from_i32(r.life));
  for (fx::RingItem& item : r.items) {
    if (item.state == 255) continue;
    // Waiting items count as well, so the ring outlives a gap in which no item is running yet.
    any = true;
    if (item.state == 0) {
      // A delay of 0 or 1 starts the item on the first step, and 10 starts it on the tenth. A
      // waiting item has no anchor yet and is not drawn.
      if (--item.delay >= 1) continue;
      if (item.waiting) {
        item.generator_id = cx.particles.add_generator(*item.waiting);
        item.started = 1;
        // The held generator has been handed over, and from here the item knows it only by its id.
        item.waiting.reset();
      }
      item.state = 1;
    }
    // The centre is the item's own and sinks while that item runs, so later pairs begin at the
    // original height.
    item.centre.z = ps2f::sub(item.centre.z, r.sink);
    const ps2f::SinCos sc = ps2f::sin_cos(item.angle);
    item.position = plus(item.centre, {ps2f::mul(item.radius, sc.cos), ps2f::mul(item.radius, sc.sin), 0, 0});
    // A sixteenth of pi a frame makes a full circle in 32 frames. Position comes from the angle
    // and radius before they advance, so the first frame shows the starting point.
    item.angle = into_half_turn(ps2f::add(item.angle, kSixteenthPi));
    item.radius = ps2f::add(item.radius, grow);
    // The comparison turns round with the direction of growth. A shrinking ring has passed its end
    // when it is smaller, a growing one when it is larger, and both are then held at the end
    // radius.
    const bool past = below_zero(grow) ? ps2f::lt(item.radius, r.end_radius) : ps2f::lt(r.end_radius, item.radius);
    if (past) item.radius = r.end_radius;
    // Life runs only after the delay, so late pairs last as long as the first. An item with life
    // 60 is still placed and drawn on its sixtieth step.
    if (--item.life < 1) {
      if (item.started) end_generator(cx, item.generator_id);
      item.state = 255;
    }
    // The linked generator reads this entry, so it is rewritten even on the item's last step. The
    // entries are erased only when the whole ring leaves the pool.
    elements.anchors[std::int32_t(item.anchor)] = item.position;
    if (item.model) {
      // A copy is scaled, so the item's model keeps the size it was loaded with.
      EffectSprite s = *item.model;
      s.scale_x = s.scale_y = kTen;
      push_sprite_draw(cx, s, item.position, 0);
    }
  }
  return any;
}

bool step_growing(fx::GrowingModel& m, EffectCx& cx) {
  if (m.mode == 1) m.growth = {m.growth_value, m.growth_value, m.growth_value, ps2f::kOne};
  // Growth and fading go together: without the flag both scale and alpha stay as they are, and
  // this step does not bring the model to its end.
  if (m.fading) {
    m.scale = {ps2f::add(m.scale.x, m.growth.x), ps2f::add(m.scale.y, m.growth.y), ps2f::add(m.scale.z, m.growth.z),
               m.scale.w};
    m.alpha = ps2f::sub(m.alpha, m.fade_step);
  }
  if (m.found)
    cx.draws.emplace_back(ClumpDraw{ps2f::Mat4::from_srt_xyz(m.position, m.rotation, m.scale), m.file,
                                    std::uint32_t(m.object), m.alpha, m.swap, kLayer, 0});
  // The end is judged by alpha alone, even for a model that was not found. At 0.05 a frame from
  // 1.0 this takes about twenty frames, and an alpha of exactly zero still lives on.
  return !below_zero(m.alpha);
}

bool step_ice(fx::IceBlock& b, Elements& elements, EffectCx& cx) {
  switch (b.phase) {
    case 0:
      screen_flash(cx, 60);
      b.counter = 0;
      // The phase is already 1 at the draw below, so the block appears in the same frame as the
      // flash.
      b.phase = 1;
      break;
    case 1:
      b.opacity = ps2f::kOne;
      if (++b.counter == 60) {
        // The smoke is told to finish halfway, sixty steps before the block breaks, which gives
        // its last particles time to go.
        if (b.generator_started) end_generator(cx, b.generator_id);
        b.counter = 0;
        b.phase = 2;
      }
      break;
    case 2:
      if (++b.counter == 60) {
        // Phase 3 is not drawn, so the pieces replace the block in this very frame. The next step
        // falls to the default and ends the entry.
        b.phase = 3;
        screen_flash(cx, 30);
        // The block breaks into four falls of pieces, small and many to large and few.
        const ps2f::Vec4 at = raised(b.position, kHundred);
        // The four angles are 0, a quarter turn, a half turn and a quarter turn back, so the
        // pieces leave evenly on all sides.
        for (const std::uint32_t a : {0u, 0x3FC90FDBu, kStepPi, kMinusHalfPi}) {
          const ps2f::Vec4 turn{0, 0, a, ps2f::kOne};
          (void)debris::start_boss(elements, cx, at, turn, kFifty, kScaleFifth, 10);
          (void)debris::start_boss(elements, cx, at, turn, kSpeed25, ps2f::kOne, 5);
          (void)debris::start_boss(elements, cx, at, turn, kTen, kFive, 1);
        }
      }
      break;
    default: return false;
  }
  if ((b.phase == 1 || b.phase == 2) && b.model.found) {
    const ps2f::Mat4 m = ps2f::Mat4::from_srt_zyx(b.position, {}, {b.scale, b.scale, b.scale, ps2f::kOne});
    push_clump_draw(cx, b.model, m, b.opacity, 0);
  }
  return true;
}

bool step_death(fx::Death& d, EffectCx& cx, const BossGenerators& tables) {
  const auto emit = [&](std::uint32_t raise, std::uint32_t id, std::array<std::uint32_t, 4> fields) {
    // The raise is added to the stored position, so the heights pile up: 220, 240, 260, then 280
    // above the start. It happens before the row lookup, so a missing row does not lower the later
    // stages.
    d.position = raised(d.position, raise);
    auto g = particle::Generator::from_boss_row(tables, cx, id, fields);
    if (!g) return std::optional<std::int32_t>{};
    g->position = d.position;
    g->distance_fade = 0;
    return std::optional<std::int32_t>{cx.particles.add_generator(*g)};
  };
  const auto next = [&](std::uint8_t state) {
    d.state = state;
    // The wait of each stage counts from zero. With the counter raised before the switch, the four
    // stages fire on steps 1, 36, 96 and 116.
    d.counter = 0;
  };
  ++d.counter;
  switch (d.state) {
    case 1:
      (void)emit(kRaise220, 0x5EEED0, {0x5EEF80, 0x5EEFA0});
      push_request(cx, HostRequest{{tag::kSoundWith, 56, 56}});
      next(2);
      break;
    case 2:
      if (d.counter < 35) break;
      (void)emit(kRaise20, 0x5EEF08, {0x5EF040});
      push_request(cx, HostRequest{{tag::kSoundWith, 104, 36}});
      next(3);
      break;
    case 3:
      if (d.counter < 60) break;
      (void)emit(kRaise20, 0x5EEF08, {0x5EEFE0, 0x5EEFC0});
      next(4);
      break;
    case 4:
      if (d.counter < 20) break;
      // Only this id is kept, because the closing stage waits for this generator. If it was not
      // built the id is empty and the sequence ends on the next step.
      d.generator_id = emit(kRaise20, 0x5EEF40, {0x5EF000, 0x5EEFC0, 0x5EF020});
      next(5);
      break;
    default:
      // The sequence lasts as long as its last smoke does.
      return d.generator_id && cx.particles.find_generator(*d.generator_id) != nullptr;
  }
  return true;
}

// A flash that burst leaves a growing model behind at the burst's point.
fx::GrowingModel burst_model(const EffectFiles& files, const ps2f::Vec4& at) {
  fx::GrowingModel m = resolve_particle_model(files, 176);
  m.position = at;
  m.rotation = {0, 0, 0, ps2f::kOne};
  m.scale = {ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne};
  m.mode = 1;
  // Two thirds are added to the scale each frame while alpha loses 0.05: after ten frames the
  // model is at about 7.7 times its size and half faded.
  m.growth_value = kThirds;
  m.growth = {kHalf, kHalf, kHalf, kHalf};
  m.alpha = ps2f::kOne;
  m.fade_step = kGrowFade;
  m.fading = 1;
  return m;
}

}  // namespace

void start(BossFxPool& pool, Elements& elements, EffectCx& cx, const BossGenerators& tables) {
  for (std::size_t slot = 0; slot < pool.entries.size(); ++slot) {
    BossFx& e = pool.entries[slot];
    if (!e.payload) continue;
    // 1. An entry its step ended last frame goes now.
    if (e.alive == 0) {
      if (const auto* ring = std::get_if<fx::EnergyRing>(&*e.payload))
        for (const fx::RingItem& item : ring->items) elements.anchors.erase(std::int32_t(item.anchor));
      e.payload.reset();
      continue;
    }
    // 2. The kind's step; what it hands back is inserted after.
    std::optional<BossFxPayload> made;
    const bool alive = std::visit(
        [&](auto& p) -> bool {
          using T = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<T, fx::Empty>) return false;
          else if constexpr (std::is_same_v<T, fx::Model>) return step_model(p, cx);
          else if constexpr (std::is_same_v<T, fx::RingLight>) return step_light(p, cx);
          else if constexpr (std::is_same_v<T, fx::EnergyRing>) return step_ring(p, elements, cx, p.radius);
          else if constexpr (std::is_same_v<T, fx::GrowingModel>) return step_growing(p, cx);
          else if constexpr (std::is_same_v<T, fx::IceBlock>) return step_ice(p, elements, cx);
          else if constexpr (std::is_same_v<T, fx::Death>) return step_death(p, cx, tables);
          // The mirrors of the battle's objects are the mirroring pass's to step.
          else if constexpr (std::is_same_v<T, zenthra::VolleyFx>)
            return !p.own || zenthra::step_volley(p, elements, cx, tables, pool.updates);
          else if constexpr (std::is_same_v<T, zenthra::ThunderFx>)
            return !p.own || zenthra::step_thunder(p, cx, tables, pool.updates);
          else if constexpr (std::is_same_v<T, zenthra::BallFx>)
            return !p.own || zenthra::step_ball(p, elements, cx, pool.updates);
          else if constexpr (std::is_same_v<T, zenthra::HellFx>)
            return !p.own || zenthra::step_hell(p, elements, cx, pool.updates);
          else if constexpr (std::is_same_v<T, fx::Simulation>)
            return true;  // its own step is the simulation code's, not in yet
          else if constexpr (std::is_same_v<T, fx::Part>) {
            // Such a part is reported alive without a step, so nothing in this pass ends it; a new
            // part request with its id does.
            if (!p.own) return true;  // moved by the mirroring's part data
            OwnPartStep s = step_own_part(p.body, elements, cx);
            // Five times four fifths: the clip plays on at the size the part drew it.
            if (s.model) made = fx::Model{std::move(s.model), s.point, {0, 0, 0, ps2f::kOne}, kFourFifths};
            return s.alive;
          }
          else {
            const fx::FlashBurst::Step s = p.step(cx, tables);
            // The model is made whether or not the flash goes on, since the burst point and the
            // flash's end are reported separately.
            if (s.burst_at) made = burst_model(cx.files, *s.burst_at);
            return s.alive;
          }
        },
        *e.payload);
    // Only marked here. The payload stays in its slot until the next pass clears it.
    if (!alive) e.alive = 0;
    // 3. Inserted alive; the slot may be one this pass has yet to reach.
    if (made) (void)pool.insert(1, std::move(*made));
  }
}

}  // namespace tovel::effect::boss
