#pragma once
// One particle: a pool record that a generator (or a direct start) fills, that moves
// under its generator's force fields, fades in, lives, fades out and frees its slot, and
// that records one draw item a frame while it is seen. Floats are console float bits.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/element.h"
#include "tovel/effect/host.h"

namespace tovel::effect {
class EffectFiles;
}

namespace tovel::effect::particle {

struct Generator;

// A particle draws what an element would: nothing, a clump, a posed model or a sprite.
using ParticleDrawable = ElementDrawable;

namespace fade {
inline constexpr std::uint8_t kIn = 0, kHeld = 1, kOut = 2, kGone = 3;
}

// Where a palette swap comes from: the texture id's own object and the palette row's.
struct ParticlePalette {
  std::uint64_t file = 0;
  std::uint32_t object = 0;
  std::uint64_t tag = 2;  // 2 no palette, 1 palette row present, 0 palette row absent
  std::uint64_t swap_file = 0;
  std::uint32_t swap_object = 0;
};

struct Particle {
  ParticlePalette palette;
  ParticleDrawable drawable;
  std::uint32_t has_generator = 0;
  std::int32_t generator = 0;
  ps2f::Vec4 position;
  ps2f::Vec4 rotation;
  ps2f::Vec4 offset;
  ps2f::Vec4 direction;
  ps2f::Vec4 scale;
  ps2f::Vec4 velocity;
  std::int16_t orbit_angle = 0;
  std::int16_t roll = 0;
  std::uint16_t priority_flag = 0, priority = 0;
  std::uint32_t serial = 0;
  std::uint32_t alpha_factor = 0;
  std::uint32_t speed = 0;
  std::uint32_t base_scale = 0;
  std::uint32_t reach = 0;
  std::uint16_t frame = 0;
  std::int16_t texture = -1;  // -1: the slot is free
  std::int16_t alpha = 0;     // 0 to 2048
  std::int16_t fade_up = 0, fade_down = 0;
  std::int16_t life = 0, age = 0, frames = 0;
  std::int16_t spiral_height = 0, spiral_radius = 0;
  std::uint8_t distance_fade = 0, visible = 0, dead = 0, follows = 0, relative = 0;
  std::int8_t kind = 0;
  std::uint8_t fade = 0;
  std::int8_t anim = 0;
  std::uint8_t group = 0;

  bool free() const { return texture == -1; }
};

// What a particle's frame is handed: the host, the files, the element pool the links
// name and the world's particle draw list.
struct ParticleCx {
  EffectHost& host;
  const EffectFiles& files;
  const Elements& elements;
  std::vector<DrawItem>& draws;
  // The frame's view test, made at the first particle that needs it.
  std::optional<ViewTest> seen = std::nullopt;
};

// A free record: no texture, no drawable, no palette, everything else 0.
Particle free_particle();

// Gives the record a fresh particle of texture `texture` from `g` (none for a start that
// obeys no generator). Draws from the host as the texture's variation and random start
// frame ask; `serial` is the world's counter.
void start(Particle& p, const Generator* g, std::int16_t texture, std::uint8_t variation,
           std::uint8_t distance_fade, EffectHost& host, const EffectFiles& files, std::uint32_t& serial);

// One frame: following, freeing, force fields, motion, the draw record, life, cells, fade.
void step(Particle& p, const Generator* g, ParticleCx& cx, bool stream);

// step(*ps[i], gs[i], cx, stream) for every i in order, with the same results and draw
// records bit for bit: the drawn positions and visibility of several particles are
// worked out side by side. The spans have one length.
void step_each(std::span<Particle* const> ps, std::span<const Generator* const> gs, ParticleCx& cx, bool stream);

struct Visibility {
  bool visible = false;
  std::uint32_t alpha = 0;
};
// Whether the particle is seen at `drawn` and at what alpha; keeps the answer in `visible`.
Visibility visibility(bool stream, Particle& p, const ps2f::Vec4& drawn, ParticleCx& cx);

}  // namespace tovel::effect::particle
