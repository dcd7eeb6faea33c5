#pragma once
// What the start functions of the effect worlds are handed beside the host's plain
// arguments: the effect command of the command pass, and the host's arguments that a
// start passes through unchanged to the kind module it serves.
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/particle/starters.h"

namespace tovel::effect {

using PassedArgs = std::span<const std::uint32_t>;

// One effect command of the host's command pass; `variant` picks the work (0 to 7) and
// the fields that variant reads.
struct EffectCommand {
  std::uint8_t variant = 0;
  std::uint8_t inner = 0;  // variant 3's own tag
  std::uint8_t code = 0;   // variants 1 and 2
  std::uint8_t type = 0, flag = 0;
  std::uint32_t count = 0, key = 0, action = 0, angle = 0;
  ps2f::Vec4 point;
  StarterRequest request;             // variant 4
  std::vector<std::uint32_t> record;  // what the owner reads beyond these
};

// `r` turns of a battle random about z, as the dust bursts take them.
ps2f::Mat4 dust_rotation(std::uint32_t r);

}  // namespace tovel::effect
