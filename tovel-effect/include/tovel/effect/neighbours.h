#pragma once
// The part of an effect world whose code arrives with later kinds: the boss effects'
// state, of which only the first command set's is in.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tovel::effect {

struct EffectSprite;

// The first boss command set's state: fourteen anchored generators, the phase last seen
// for each, and the one sprite it keeps.
struct BossState {
  struct Anchored {
    std::uint32_t used = 0, generator = 0;
  };
  std::vector<std::uint32_t> list;  // the boss effects' own list, empty until they arrive
  std::array<Anchored, 14> anchored{};
  std::shared_ptr<EffectSprite> sprite;
  std::array<std::uint32_t, 14> phases{};
};

}  // namespace tovel::effect
