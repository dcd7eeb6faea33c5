#pragma once
// Arrival: three spinning rings drop from above a character's head to its feet and a
// sparkle generator starts on it; the short arrival starts only the generator. The
// cut-scene ring grows in, rises and fades out. Floats are console float bits.
#include <cstddef>
#include <cstdint>

#include "tovel/effect/element.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect {
struct EffectCx;
}

namespace tovel::effect::arrival {

inline constexpr EffectId kArrival = 4, kRing = 3, kStreamRing = 2;
inline constexpr EffectId kShort = negative_id(25);
inline constexpr std::size_t kGeneratorRow = 82;
inline constexpr std::uint32_t kSound = 76;

// The element words an arrival and its rings keep: the target's kind (1: a character)
// and the character. The height value is the third lane of `offset`.
inline constexpr std::size_t kTargetKind = 0, kTarget = 1;

StartResult start(Elements& pool, EffectCx& cx, std::uint32_t chara);
StartResult start_2(Elements& pool, EffectCx& cx, std::uint32_t chara);
// One falling ring from `height` (float bits) above the character; a full pool skips it.
void start_ring(Elements& pool, EffectCx& cx, std::uint32_t chara, std::uint32_t height);

// Element steps: the arrival's and the short arrival's after-draw steps, the falling
// ring's after-draw step, and the ring's placing step (both worlds).
void step(Elements& pool, EffectCx& cx, std::size_t i);
void step_short(Elements& pool, EffectCx& cx, std::size_t i);
void step_ring(Elements& pool, EffectCx& cx, std::size_t i);
bool step_stream_ring(Elements& pool, EffectCx& cx, std::size_t i);

// The owners "arrival::start" and "arrival::start_2" (the character first).
void add_starts(KindStarts& table);
void add_steps(StepTable& table);
void add_steps(StreamSteps& stream);

}  // namespace tovel::effect::arrival
