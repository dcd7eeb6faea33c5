/*
 * Steps fading objects by one frame and clears what the members' records hold for a single frame.
 * The fade numbers are kept as 32-bit float patterns and worked on through ps2f.
 */
#include "tovel/world/combat/fade.h"

#include <bit>
#include <cmath>

#include "tovel/data/ps2f.h"
#include "tovel/world/scene.h"

namespace tovel::world {
namespace {

constexpr std::uint32_t kFadeFullLevel = 0x42C80000u;  // 100.0

// A zero exponent counts as zero whatever the mantissa, and a set sign bit counts as negative.
bool fade_not_positive(std::uint32_t v) { return ps2f::detail::exponent(v) == 0 || (v & 0x80000000u) != 0; }

}  // namespace

std::uint8_t FadingObject::step() {
  // The state from before the step is returned, so an object whose fade ends now still reports 1
  // and step_fading_objects drops it one step later.
  const std::uint8_t was = active;
  if (active != 1) return was;
  // 1.
  countdown = ps2f::sub(countdown, kUnit);
  if (fade_not_positive(countdown)) countdown = 0;
  // 2.
  if (ps2f::detail::exponent(level_rate) != 0) {
    level = ps2f::add(level, level_rate);
    if (fade_not_positive(level)) level = 0;
    if (ps2f::lt(kFadeFullLevel, level)) level = kFadeFullLevel;
  }
  // 3. Out at either end of the fade.
  fade = ps2f::add(fade, fade_rate);
  if (fade_not_positive(fade)) {
    fade = 0;
    active = 0;
  } else if (ps2f::le(kUnit, fade)) {
    fade = kUnit;
    active = 0;
  }
  // 4. The scale moves towards the end scale and never past it.
  if (!fade_not_positive(duration)) {
    // The whole change is spread evenly over the duration: from 1 to 3 in 4 frames adds 0.5 a
    // step.
    const ps2f::Vec4 step = ps2f::Vec4::scale(ps2f::Vec4::sub(end_scale, start_scale), ps2f::div(kUnit, duration));
    ps2f::Vec4 next = ps2f::Vec4::add(scale, step);
    for (int lane = 0; lane < 3; ++lane) {
      const float reached = std::fabs(std::bit_cast<float>(next[lane]));
      if (reached > std::fabs(std::bit_cast<float>(end_scale[lane]))) next[lane] = end_scale[lane];
    }
    scale = next;
  }
  return was;
}

void step_fading_objects(std::vector<FadingObject>& objects) {
  std::erase_if(objects, [](FadingObject& o) { return o.step() == 0; });
}

void clear_member_marks(std::map<battle::Slot, MemberRecord>& members) {
  for (auto& [slot, record] : members) {
    record.frame_marks = {0, 0};
    record.frame_flag = 0;
    record.frame_value = 0;
    record.frame_tag.reset();
    // What battle code asked of the member in a frame holds for that frame alone.
    record.aims = {};
    record.override_pair = {};
    record.look.reset();
    record.update = 0;
  }
}

}  // namespace tovel::world
