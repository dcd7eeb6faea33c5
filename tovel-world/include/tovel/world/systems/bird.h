#pragma once
// The birds (kind 20): a flock that circles over a field by day and in the evening when
// the weather is dry, one circle of about 4000 units in 200 frames, then home and round
// the other way.
#include <cstdint>
#include <memory>

#include "tovel/desktop/qrs_file.h"
#include "tovel/world/systems/fireflies.h"
#include "tovel/world/systems/snow.h"

namespace tovel::systems {

// Modes: active, active but beyond 9600 from the view, no birds in this field.
inline constexpr std::uint8_t kFlockActive = 0, kFlockFar = 1, kFlockNone = 2;

struct Flock {
  // The flock's objects, model file and matrix, as its draw item takes them.
  BirdState draw;
  std::uint32_t turn = 0, heading = 0;  // f32 radians
  ps2f::Vec4 home, position;
  std::uint8_t mode = kFlockNone;
};

// The flock of a field: none at night (or past the time-of-day row) or in rain or storm;
// the objects of "CMP_sfp8how1" in the effect file, none without the file or the name;
// home at the start point (x, y) with z 800.0.
Flock flock_build(const FieldValues& field, const desktop::QrsFileRef& effects, const ps2f::Vec4& start);
// One frame of flight around the view; the matrix is stored in the flock's draw state.
void flock_step(Flock& f, const AmbientContext& view);
// The drawn flock for code 5; none without a model.
std::optional<DrawEntry> flock_item(const DrawCommand& c, const Flock& f);

}  // namespace tovel::systems
