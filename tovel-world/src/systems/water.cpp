#include "tovel/world/systems/water.h"

#include "tovel/data/ps2f.h"

namespace tovel::systems {

std::uint32_t posed_time_step(std::uint32_t kind, std::uint32_t time, std::uint32_t step) {
  switch (kind) {
    case 0: {
      const std::uint32_t t = ps2f::add(time, step);
      return ps2f::lt(ps2f::kOne, t) ? 0 : t;
    }
    case 1: {
      const std::uint32_t t = ps2f::add(time, step);
      return ps2f::le(ps2f::kOne, t) ? 0 : t;
    }
    case 3: {
      const std::uint32_t t = ps2f::sub(time, step);
      return ps2f::lt(t, 0) ? ps2f::kOne : t;
    }
    case 4: {
      const std::uint32_t t = ps2f::sub(time, step);
      return ps2f::lt(t, 0) ? ps2f::add(t, ps2f::kOne) : t;
    }
    default: {
      const std::uint32_t t = ps2f::add(time, step);
      return ps2f::lt(ps2f::kOne, t) ? ps2f::sub(t, ps2f::kOne) : t;
    }
  }
}

}  // namespace tovel::systems
