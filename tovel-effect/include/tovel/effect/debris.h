#pragma once
// Debris: pieces thrown out of a point in a random cone, each one element that
// flies under gravity, spins, probes the ground every fourth frame, bounces and
// fades. Some carry particle generators that follow them. Floats are console
// bits.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/element.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect::debris {

// Each start answers whether its last piece found a slot, and that slot. Every
// piece draws its random word whether or not a slot is free.
StartResult start(Elements& pool, EffectCx& cx, const ps2f::Vec4& at, const ps2f::Vec4& rotation, std::uint32_t speed,
                  std::int32_t count, std::int32_t paired);
// Pieces of the one element bit of `element`; none or several bits start
// nothing unless `alternate` asks for the plain alternate pieces.
StartResult start_3(Elements& pool, EffectCx& cx, const ps2f::Vec4& at, const ps2f::Vec4& rotation, std::uint32_t speed,
                    std::uint8_t element, std::int32_t count, bool alternate);

// How start_2 makes its pieces: the id from each piece's word, a generator of row 85 on
// each when asked (on that texture), a random roll instead of spin, the fog flag.
struct DebrisOptions {
  EffectId (*id_of)(std::uint32_t word) = nullptr;
  std::uint8_t with_generator = 0;
  std::int16_t texture = -1;
  std::uint8_t roll = 0;
  std::uint8_t fogged = 0;
};

StartResult start_2(Elements& pool, EffectCx& cx, const ps2f::Vec4& at, const ps2f::Vec4& rotation,
                    std::uint32_t speed, std::uint32_t scale, std::int32_t count, const DebrisOptions& options);
// The boss's pieces: ids 15 to 18 at scale s, thrown lower and spinning slower.
StartResult start_boss(Elements& pool, EffectCx& cx, const ps2f::Vec4& at, const ps2f::Vec4& rotation,
                       std::uint32_t speed, std::uint32_t scale, std::int32_t count);
// Invisible pieces that only carry a trail generator.
StartResult start_trails(Elements& pool, EffectCx& cx, const ps2f::Vec4& at, const ps2f::Vec4& rotation,
                         std::uint32_t speed, std::int32_t count);

// Before the generic update: spin, move, fall through the floor, gravity. Never
// ends the frame.
bool step(Elements& pool, EffectCx& cx, std::size_t i);
// After it: the ground probe and the bounce, then the fade over the last ten
// frames.
void late_step(Elements& pool, EffectCx& cx, std::size_t i, std::uint32_t keep, std::uint32_t bounce);
// The same fade ten frames earlier, with no motion.
void fade_step(Elements& pool, EffectCx& cx, std::size_t i);
void bounce(Element& e, std::int16_t rest, std::uint32_t keep, std::uint32_t bounce);

// The spins a piece turns by each frame, in the 16-bit angle unit.
std::uint16_t spin_x(const Element& e);
std::uint16_t spin_z(const Element& e);

void add_starts(KindStarts& table);
void add_steps(StepTable& table);

}  // namespace tovel::effect::debris
