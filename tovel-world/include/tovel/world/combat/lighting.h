#pragma once
// The vertex lighting of one model where it stands: the three strongest of the area's
// lights by their priority, and the ambient colour, as the matrices the model draw
// carries.
#include <cstdint>
#include <span>

#include "tovel/data/light.h"

namespace tovel::world {

// The area's lights as the lighting sees them: two lists visited as one, the first
// first, and a flag byte. A light's priority is its switch byte read as signed; -128
// (the byte 128 the other callers skip) is never used.
struct LightSource {
  std::span<const light::Light> first, second;
  // Bit 0: a directional light counts with intensity 0.3 whatever it stores, so the
  // place stays lit by its sun even where the keyed intensity fades to nothing.
  std::uint8_t flags = 0;
};

// The lighting of a model whose matrix is `model` (its translation row the point the
// lights are evaluated at, with `light_byte` as their mode): up to three lights, the
// first kept in the matrices' last direction row, and the ambient colour in the colour
// matrix's last row. Ambient is console floats r, g, b, a.
light::ShadeMatrices light_matrices(std::uint8_t light_byte, const LightSource& source, const ps2f::Vec4& ambient,
                                    const ps2f::Mat4& model);

}  // namespace tovel::world
