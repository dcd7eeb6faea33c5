#pragma once
// A field's weather and its thunder. The weather is stored nowhere: it follows from the
// field's type and weather selector through two fixed tables. In a thunderstorm (kind 17)
// bolts strike in the distance in front of the viewer, the screen flashes white now and
// then and the thunder rolls after it; the timers live in the rain's state (kind 16).
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tovel/world/systems/fireflies.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {

// Weather classes: 0 fine, 1 cloudy, 2 rain, 3 storm, 4 light snow, 5 heavy snow.
inline constexpr std::uint32_t kStorm = 3;
std::uint32_t field_weather(std::uint32_t field_type, std::uint32_t selector);
// 0 day, 1 evening, 2 night; none past the type's row.
std::optional<std::uint32_t> field_time_of_day(std::uint32_t field_type, std::uint32_t selector);
// Whether a field may show the lens flare: not on ground 3, and only when its weather is
// fine, cloudy or light snow and its time day or evening (never past either row).
bool field_flare_visible(const FieldValues& field);

// The rain (kind 16): in rain and storm, 50 drops scattered around the camera each frame,
// each with a streak on the ground and a short splash when its streak's loop ends.
inline constexpr std::size_t kRainDrops = 50;
RainState rain_build(const FieldValues& field, Rng& rng);

// What a rain step reads of the frame's view: the ground (none gives height 0), the wrap
// centre and the box {x0, y0, x1, y1} around it, and the camera the drops scatter around.
struct RainView {
  const GroundSource* ground = nullptr;
  ps2f::Vec4 centre, camera;
  std::array<std::uint32_t, 4> box{};
};
// One frame: only a step (operation 0) of a rain with drops and the area's generator
// present does anything; it rebuilds the requests and appends one draw command each.
void rain_update(RainState& s, std::uint8_t operation, FrameContext& frame, const RainView& view);
// A request of the frame, as the draw item copies it.
EffectDraw rain_request(std::string_view name, const ps2f::Vec4& at, std::int32_t frame);

struct Bolt {
  std::string_view object;
  ps2f::Vec4 position{0, 0, 0, ps2f::kOne};
  std::uint8_t state = 0;
};
// What the systems' query draws for the thunder: a bolt of "field_eff" or nothing.
struct BoltOutput {
  bool shown = false;
  std::uint8_t state = 0;
  std::string_view object;
  ps2f::Vec4 position;
};
struct Thunder {
  BoltOutput output;
  std::array<Bolt, 4> bolts;
  std::uint64_t bolt = 0;
  std::int32_t frames = 0;
};

Thunder thunder_build(const FieldValues& field);
// One frame: only a step of a storm, with the rain among the other systems and the area's
// generator present, does anything.
void thunder_update(Thunder& s, std::uint8_t operation, FrameContext& frame, const AmbientContext& view,
                    OtherSystems others);
// The bolt the output shows, as an effect draw; none when nothing strikes.
std::optional<EffectDraw> thunder_effect(const Thunder& s);

}  // namespace tovel::systems
