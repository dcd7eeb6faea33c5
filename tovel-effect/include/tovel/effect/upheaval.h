#pragma once
// The upheaval's fragments: small pieces and chunks thrown out of a point in a random
// cone when a pillar, rock or tree breaks, flown by the debris steps, their model
// swapped to the element's and the larger ones fading over their last frames. Floats are
// console bits.
#include <cstddef>
#include <cstdint>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/element.h"

namespace tovel::effect::upheaval {

// `count` fragments of kind 0 to 3; false for a kind above 3, a count below 1, or when
// the last fragment found no free slot. Every fragment draws its words, slot or not.
bool scatter_chunks(Elements& pool, EffectCx& cx, const ps2f::Vec4& point, const ps2f::Vec4& rotation,
                    std::uint32_t speed, std::int32_t count, std::uint32_t kind);
bool scatter_pieces(Elements& pool, EffectCx& cx, const ps2f::Vec4& point, const ps2f::Vec4& rotation,
                    std::uint32_t speed, std::int32_t count, std::uint32_t kind);
// The element shows particle object `to` instead, but only while it shows `from`.
void swap_model(EffectCx& cx, Element& e, std::size_t to, std::size_t from);
// After the debris step of ids 50 to 55: the fade over the last five frames.
void fade_fragment(Elements& pool, EffectCx& cx, std::size_t slot);

// The pillars' kind step, ids 29 to 41, and ids 50 to 55's after-step.
void add_steps(StepTable& table);

}  // namespace tovel::effect::upheaval
