#pragma once
// The short-lived objects a boss fight spawns (flashes and the like): each frame they
// count down, fade and may grow or shrink towards an end scale; and the per-frame marks of
// the party members' world records, cleared before the combat characters step.
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::world {

struct MemberRecord;

struct FadingObject {
  static constexpr std::uint32_t kUnit = 0x3F800000u;

  std::uint64_t tag = 0;
  // What the drawing side keeps for the object.
  std::vector<std::uint8_t> draw_data;
  std::array<ps2f::Vec4, 2> placement{};
  ps2f::Vec4 scale{kUnit, kUnit, kUnit, kUnit};
  std::int32_t id = 0;
  ps2f::Vec4 start_scale;
  ps2f::Vec4 end_scale;
  std::uint32_t colour = 0x00FFFFFFu;
  std::uint32_t level = 0x42C80000u;       // 100.0, kept within 0 .. 100.0
  std::uint32_t level_rate = 0;
  std::uint32_t countdown = 0x41A00000u;   // 20.0
  std::uint32_t fade = kUnit;              // kept within 0 .. 1.0
  std::uint32_t fade_rate = 0xBD4CCCCDu;   // -0.05
  // Frames of the scale animation; 0 for none.
  std::uint32_t duration = 0;
  std::uint8_t active = 1;

  // One frame; answers the active byte as it was before, so the fight's list keeps an
  // object one frame after it went out.
  std::uint8_t step();
};

// One frame of the fight's list: every object steps, and those that were already out
// when the frame began leave.
void step_fading_objects(std::vector<FadingObject>& objects);

// Clears every member record's per-frame marks.
void clear_member_marks(std::map<battle::Slot, MemberRecord>& members);

}  // namespace tovel::world
