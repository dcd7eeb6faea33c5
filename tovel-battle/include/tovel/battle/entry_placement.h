#pragma once
// The record a foe, a magic circle or a field object is spawned from, and the key that
// ties an entry to its area.
#include <array>
#include <cstdint>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

// Object kind 15 is the magic circle, which floats this far above the ground.
inline constexpr std::int32_t kCircleKind = 15;
inline constexpr std::uint32_t kCircleLift = 0x437A0000u;  // 250.0
// The hit mask of an entry's ground query.
inline constexpr std::uint32_t kEntryGroundMask = 0x20000002u;

struct EntryPlacement {
  ps2f::Vec4 position{0, 0, 0, ps2f::kOne};
  std::array<std::uint32_t, 2> tilt{};
  std::uint32_t heading = 0;
  std::uint32_t scale = ps2f::kOne;
  std::int32_t save_bit = -1;
  std::int32_t group_mode = -1;
  std::int32_t group_kind = 0;
  std::int32_t group_size = -1;
  // 0 foe, 1 object.
  std::int32_t mode = 0;
  // A foe kind or an object kind; -1 draws one.
  std::int32_t kind = -1;
  std::array<std::int32_t, 4> key{};
  // The grid cell the entry stands on (column, row); a spawn without one gives -1.
  std::array<std::int32_t, 2> cell{};
  std::int32_t group_word = 0;
  std::int32_t ground = -1;
  bool operator==(const EntryPlacement&) const = default;
};

}  // namespace tovel::battle
