#pragma once
// A particle model: one object of the "particle" file that the tornado, the summons and
// the convergence leave behind, growing by half its size a frame and fading away over
// twenty frames. It lives in the task table as a kind-1 task. Floats are console bits.
#include <array>
#include <cstdint>
#include <string_view>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/task_header.h"

namespace tovel::effect {

struct EffectCx;

struct ParticleModel {
  bool found = false;
  std::uint64_t file = 0;
  std::int32_t object = 0;
  TaskHeader header;
  ps2f::Vec4 position, rotation, scale;
  ps2f::Vec4 growth;
  std::string_view object_name, base_clut, variant_clut;
  bool clut_swap = false;
  std::uint32_t base_clut_object = 0, variant_clut_object = 0;
  std::uint32_t alpha = 0, fade_step = 0, drawn_alpha = 0;
  bool fading = false;
  // The sines and cosines of `rotation` as last placed: a model seldom turns, and working
  // them out again each frame was most of its step.
  ps2f::Vec4 turned;
  std::array<ps2f::SinCos, 3> turn{};
  bool turn_known = false;

  // The model of a code; a code no object answers to gives a model that is never drawn.
  static ParticleModel make(const EffectCx& cx, const ps2f::Vec4& position, const ps2f::Vec4& rotation,
                            const ps2f::Vec4& scale, std::uint8_t code);
  // One frame: the life, the growth and fade, and the draw item.
  void step(EffectCx& cx);
};

// The object and palette names a code chooses; an unknown code names none.
struct ParticleModelNames {
  std::string_view object, base_clut, variant_clut;
};
ParticleModelNames particle_model_names(std::uint8_t code);

}  // namespace tovel::effect
