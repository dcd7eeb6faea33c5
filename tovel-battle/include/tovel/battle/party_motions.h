#pragma once
// What the player's and the party members' battle controls read of the volume's combat
// group once an area with fights loads: the clip a body plays for each act, the player's
// walking speed and rumble strengths, and the members' keeping range and angles.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/combat_tables.h"
#include "tovel/data/volume.h"

namespace tovel::battle {

struct CorylData {
  // One clip name per act.
  std::vector<std::string> clips;
  std::int32_t walk_speed = 0;
  // The pad's rumble for a light, a medium and a heavy hit.
  std::array<std::int16_t, 3> rumble{};

  // From the group; fewer than three rumble strengths is a broken build and stops the
  // process.
  static CorylData from(const Combat& group);
  static CorylData load(Volume volume);
  // The act's clip name; empty for a negative act or one past the names.
  std::string_view clip(std::int16_t act) const;
};

struct FellowData {
  // Per member kind (counted from 1), one clip name per act.
  std::vector<std::vector<std::string>> clip_rows;
  // Console floats: how near a member keeps, and the group's second value.
  std::uint32_t keep_range = 0;
  std::uint32_t second_value = 0;
  std::int16_t angle_before = 0;
  std::array<std::int16_t, 4> angle_offsets{};

  // From the group; fewer than four angle offsets is a broken build and stops the process.
  static FellowData from(const Combat& group);
  static FellowData load(Volume volume);
  // The clip of the member kind's act; empty when kind - 1 or the act is out of range.
  std::string_view clip(std::int16_t kind, std::int16_t act) const;
};

}  // namespace tovel::battle
