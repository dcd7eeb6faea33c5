#pragma once
// Kormat's pool objects of state kind 8: the beam of act 3, a swarm of 32 particles that
// fall from above the target into it, each hitting it on arrival. Every frame each particle
// still alive describes itself to riv everi as an effect of kind 10.
#include <array>
#include <cstdint>
#include <memory>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/pool.h"

namespace tovel::battle::kormat::eff {

enum class Particle : std::uint32_t { waiting = 0, flying = 1, fading = 2, done = 3 };

struct BeamParticle {
  ps2f::Vec4 position;
  // 50.0 along the particle's first line of flight.
  ps2f::Vec4 step;
  std::uint32_t scale = ps2f::kOne;
  Particle state = Particle::waiting;
  std::int32_t delay = 0;
  bool operator==(const BeamParticle&) const = default;
};

struct KormatBeam {
  static constexpr std::size_t kParticles = 32;
  std::array<BeamParticle, kParticles> particles{};
  // The target's middle: its x and y at half its body height.
  ps2f::Vec4 aim;
  Slot target = 0;
  std::uint8_t launched = 0;
  bool operator==(const KormatBeam&) const = default;
};

// The beam over the target: particle i starts 200.0 from a point 500.0 above the target's
// head in a random direction and waits (60 i >> 5) frames. Two draws a particle.
KormatBeam make_beam(BattleCtx& ctx, Slot target);

// The boxed state of a kind-8 object: variant 0 the beam.
struct KormatObject final : PoolState {
  std::uint32_t variant = 0;
  KormatBeam beam;
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<KormatObject>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

// One frame of a kind-8 object of Kormat's part; whether it lives on.
bool step(PoolState& state, PoolObject& object, BattleCtx& ctx, BossPart& part);

}  // namespace tovel::battle::kormat::eff
