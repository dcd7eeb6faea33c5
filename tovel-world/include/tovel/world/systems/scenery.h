#pragma once
// The small scenery steps of the ambient systems: the se1_1 effect points' flicker
// (kind 30), the weather state's spark bursts (kind 13), the layout objects' glitter
// (kind 18) and the counter that bobs three statics objects (kind 34). Console floats
// throughout; the requests they make go to the frame's request list.
#include <array>
#include <cstdint>

#include "tovel/world/systems/mod.h"

namespace tovel::desktop {
class QrsFile;
}

namespace tovel::systems {

struct AmbientContext;

// Kind 30: seven points, each flickering through random frames of the effect for a
// while, then playing it in order while it holds.
struct FlickerPoint {
  ps2f::Vec4 position;
  std::int32_t frame = 0, hold = 0, countdown = 0;
};
struct FlickerPoints {
  std::array<FlickerPoint, 7> points{};
  std::array<std::int32_t, 7> frames{};
  std::uint16_t frame_count = 0;
};

// The points of "DMY_effpoint01" to "DMY_effpoint07" with the frame count of
// "EFF_se1_1ef1": "se1_1: {name}" for a missing one. The 21 draws come before the points
// are looked up, so the generator moves on by 21 whether or not they are there.
Built<FlickerPoints> flicker_points_build(const desktop::QrsFile* scene, Rng& rng);
// A step pass: every point's shown frame, and the seven draw commands.
void flicker_points_step(FlickerPoints& s, std::uint8_t operation, FrameContext& frame);

// Kind 8: the named clip of the descriptor's own file (its load error) or of the area's
// scene file, "{file}: {clip}" when the file has no such clip.
Built<ClipPlayer> animated_object_build(const ClipParams& params, const BuildContext& c);

// Kind 13: a series of eight bursts of sparks at one place near the view, with a sound
// at the first, then a rest. Only with the area's generator.
void weather_bursts_step(WeatherState& s, std::uint8_t operation, FrameContext& frame, const AmbientContext& view);

// Kind 18: the layout points follow the view, and those within 6500.0 of it glitter,
// one spark each a frame, when the frame has a random source.
void layout_glitter_step(LayoutObjects& s, std::uint8_t operation, FrameContext& frame, const AmbientContext& view);

// Kind 34: statics records 6, 7 and 8 of the first statics system bob up and down
// between -50.0 and 50.0, each by a drawn 0 to 4 a frame.
void counter_step(Counter& s, std::uint8_t operation, FrameContext& frame, const OtherSystems& others);

}  // namespace tovel::systems
