#pragma once
// The drain: a hit on the drained character and a stream of particles that leave it in
// a spread and home in on the receiver, turning by a bounded angle a frame, until they
// reach it. The drain element releases its amount over its frames, whole particles only.
// Floats are console float bits.
#include <cstddef>
#include <cstdint>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/element.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect {
struct EffectCx;
}

namespace tovel::effect::drain {

inline constexpr EffectId kDrain = negative_id(24), kParticle0 = 132, kParticle1 = 133;
inline constexpr EffectId kHit0 = 154, kHit1 = 153;
inline constexpr std::int32_t kStartTurn = 2048, kMostTurn = 16384;

// The drain element's words: the mode, the particles still to release, the drained
// character, the release rate and the running total (the last three are its values).
inline constexpr std::size_t kMode = 0, kLeft = 1, kDrained = 2, kRate = 3, kTotal = 4;
// A particle's values: the turn limit (16-bit units a frame) and whether it flies, the
// lane its generator watches.
inline constexpr std::size_t kTurn = 2, kFlying = 3;

// Receiver a, drained b; modes other than 0 and 1 show nothing but still count down.
// A frame count of 0 or less is taken as 1: the whole amount goes on the first frame.
StartResult start(Elements& pool, EffectCx& cx, std::uint32_t a, std::uint32_t b, std::int32_t mode,
                  std::int32_t frames, std::int32_t amount);
void emit_late(Elements& pool, EffectCx& cx, std::size_t i);
// n particles from b towards a; the last one's slot when it found one.
StartResult launch_particles(Elements& pool, EffectCx& cx, std::uint32_t a, std::uint32_t b, std::int32_t mode,
                             std::int32_t n);
bool step_particle(Elements& pool, EffectCx& cx, std::size_t i);
// The animation cell a boxed particle starts on; a box without cells starts on 0.
std::uint16_t first_cell(std::uint32_t serial, std::uint16_t cells);

// The owner "drain::start" (a, b, mode, frames, amount).
void add_starts(KindStarts& table);
void add_steps(StepTable& table);

}  // namespace tovel::effect::drain
