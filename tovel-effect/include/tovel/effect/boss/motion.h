#pragma once
// A boss effect part's flight: a cubic curve from the path's first point to its last,
// facing the end as it goes, then settling and finishing. Each step reports its sounds,
// the light at the point of arrival and the end of the effect as events. Floats are
// console float bits.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::effect::boss {

namespace motion_state {
inline constexpr std::uint32_t kIdle = 0, kMoved = 1, kArrived = 2, kSettling = 3;
}

using Path = std::array<ps2f::Vec4, 4>;

struct BossMotion {
  std::uint32_t state = motion_state::kIdle;
  ps2f::Vec4 orientation;
  std::uint32_t progress = 0;
  std::int32_t settle_count = 0;
  std::uint32_t fade = ps2f::kOne;
  ps2f::Vec4 position;
  ps2f::Vec4 rotation{0, 0, 0, ps2f::kOne};
  std::uint8_t arrived = 0;
  std::uint8_t flag = 0;
  Path path{};

  // A record at the path's first point, the path copied in.
  static BossMotion make(const Path& path);
};

struct BossEvent {
  enum class Kind : std::uint8_t { kSound, kLight, kEnd };
  Kind kind = Kind::kSound;
  std::uint8_t extra = 0;
  std::uint32_t code = 0;
  ps2f::Vec4 position;
  friend bool operator==(const BossEvent&, const BossEvent&) = default;
};

// The curve point at the record's progress into its position (w 1.0).
void bezier_point(BossMotion& m, const Path& path);
// One step of the flight; the step's events are appended to `events`.
void step_motion(BossMotion& m, std::uint8_t kind, std::uint32_t active, const Path& path, const ps2f::Vec4& subject,
                 const ps2f::Vec4& bounds, std::vector<BossEvent>& events);

}  // namespace tovel::effect::boss
