#pragma once
// Effect sprites: one cell of an effect file's sprite sheet turned to face the camera,
// scaled, turned in the screen plane, coloured, faded and projected into a GS-ready quad;
// and the pruning of the world's generator owners, which lives with them.
#include <cstdint>
#include <unordered_map>

#include "tovel/effect/draw.h"

namespace tovel::desktop {
class Layers;
}

namespace tovel::effect {

class EffectFiles;
struct EffectView;
namespace particle {
class Particles;
}

// The quad of the sprite's cell `cell` in this frame's view; status -1 when there is
// nothing to draw, 2 when a corner leaves the GS's drawing area.
SpriteQuad build_sprite_quad(const EffectSprite& sprite, const EffectFiles& files, std::uint16_t cell,
                             const EffectView& view);

// The cell into the layers at the quad's depth; hidden and off-screen quads push nothing.
void draw_sprite(const EffectSprite& sprite, const EffectFiles& files, desktop::Layers& layers, std::int16_t layer,
                 std::uint16_t cell, const EffectView& view);

// Drops every owner entry whose generator is no longer live, and gives a fresh copy of
// what is left.
using GeneratorOwners = std::unordered_map<std::uint32_t, std::uint32_t>;
GeneratorOwners prune_generator_owners(GeneratorOwners& owners, const particle::Particles& particles);

}  // namespace tovel::effect
