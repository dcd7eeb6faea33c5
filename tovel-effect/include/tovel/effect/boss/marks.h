#pragma once
// Two pieces the boss modules draw from "xeffect": the ramp marks, a model drawn once
// for each of a ramp's spins at its origin and fading with the ramp's value, and the
// explosion piece, a sprite with its clump. Floats are console float bits.
#include <cstdint>

#include "tovel/battle/boss/travel.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/elemdraw.h"

namespace tovel::effect {
struct EffectCx;
}

namespace tovel::effect::boss {

// The marks' record; the sound the ramp's firing plays is kept here, as the ramp holds none.
struct RampMarks {
  bool enabled = false;
  ObjectRef object;
  std::int32_t last_steps = -1;
  std::uint32_t sound = 0;
};

// Steps the ramp, plays the sound at its origin on the frame it fires, draws; true once
// the ramp is over.
bool step_marks(RampMarks& marks, battle::Ramp& ramp, EffectCx& cx);
// Only when the ramp stepped since the last draw and the marks are enabled: one clump
// draw a spin, alpha the ramp's value over 200 (not below 0).
void draw_marks(RampMarks& marks, const battle::Ramp& ramp, EffectCx& cx);

struct ExplosionPiece {
  ps2f::Mat4 matrix = ps2f::Mat4::identity();  // placement, its point in the last row
  ps2f::Vec4 scale{ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne};
  std::uint32_t sprite_scale = ps2f::kOne;
  std::uint32_t opacity = ps2f::kOne;
};
// "EFF_ex31exp2" 100 units above the piece, then "OBJ_ex31exp1" at its matrix, both at
// layer 10; a missing sprite or object skips that draw.
void explosion_sprite_and_clump(EffectCx& cx, const ExplosionPiece& piece);

}  // namespace tovel::effect::boss
