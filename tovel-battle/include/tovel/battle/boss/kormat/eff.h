#pragma once
// Kormat's pool objects of state kind 8: the beam of act 3, a swarm of 32 particles that
// fall from above the target into it, each hitting it on arrival, and the ring of act 6,
// fourteen pieces that circle a point, rise, burst apart and crash back down. Every frame
// each beam particle still alive, and the ring as one snapshot of its pieces, describe
// themselves to riv everi as effects of kind 10.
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

enum class Piece : std::uint32_t { idle = 0, falling = 2, waiting = 3, landed = 5 };

struct RingPiece {
  ps2f::Vec4 position, velocity;
  Piece state = Piece::idle;
  // Radians round the ring's centre.
  std::uint32_t angle = 0;
  std::int32_t delay = 0, variant = 0;
  bool operator==(const RingPiece&) const = default;
};

struct KormatRing {
  static constexpr std::size_t kPieces = 14;
  std::array<RingPiece, kPieces> pieces{};
  std::uint32_t flash = 0, radius = 0, shrink_base = 0;
  ps2f::Vec4 centre, centre_image;
  // Where the part's view looks while the ring holds it.
  ps2f::Vec4 camera_point;
  ps2f::Vec4 centre_copy;
  std::uint32_t heading = 0;
  std::uint32_t ring_state = 0;
  std::int32_t counter = 0, countdown = 0;
  std::uint8_t landed = 0;
  bool operator==(const KormatRing&) const = default;
};

// The ring at c: eight pieces 400.0 round it and 200.0 up, each a turn later; the part's
// view taken to look at it. The ring's first two effects are sent.
KormatRing make_ring(BossPart& part, BattleCtx& ctx, const ps2f::Vec4& centre, std::uint32_t heading, std::int32_t n);
// One frame of the ring; whether it lives on.
bool step_ring(KormatRing& ring, BattleCtx& ctx, BossPart& part);
// The model a landing piece of the variant shows.
std::int32_t landing_model(std::int32_t variant);

// The boxed state of a kind-8 object: variant 0 the beam, 1 the ring.
struct KormatObject final : PoolState {
  std::uint32_t variant = 0;
  KormatBeam beam;
  KormatRing ring;
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<KormatObject>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

// One frame of a kind-8 object of Kormat's part; whether it lives on.
bool step(PoolState& state, PoolObject& object, BattleCtx& ctx, BossPart& part);

}  // namespace tovel::battle::kormat::eff
