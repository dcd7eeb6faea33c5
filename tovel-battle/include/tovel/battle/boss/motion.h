#pragma once
// A boss body's animation player: a named clip stepped in 8.8 fixed-point frames (256 a
// frame), held on its last frame or looped back to the first.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovel::battle {

struct BattleCtx;

// What riv everi knows of a clip: its length in frames and its loop byte (2 when the
// name is unknown).
struct AnimInfo {
  std::int32_t length = 0;
  std::uint8_t loop = 2;
};
using BossAnimLookup = std::function<AnimInfo(std::string_view)>;

struct Motion {
  std::optional<std::string> name;
  std::uint32_t frame = 0;
  std::int32_t length = 0;
  // Where the last step got to before any loop.
  std::uint32_t reached = 0;
  std::uint16_t speed = 256;
  std::uint8_t loop = 0;
  bool operator==(const Motion&) const = default;

  // Starts the clip from its first frame, keeping the speed; an unknown clip gets length
  // 0 and no loop.
  void set(std::string_view clip, const BossAnimLookup& lookup);
  // One frame; whether the clip ended. A motion without a clip never ends.
  bool step();
  // Starts the current clip again, looked up anew.
  void restart(const BattleCtx& ctx);
};

}  // namespace tovel::battle
