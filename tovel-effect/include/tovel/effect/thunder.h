#pragma once
// Thunder: a bolt is a ring of nodes about a point, each growing a chain of 200-unit
// segments of the "particle" file's "CMP_x012" in fresh random directions every frame,
// so the chains flicker while the nodes stay put. Bolts live in the hundred thunder slots
// of the world's tasks; a thunder element walks the volume's schedule and drops bolts at
// its frames. Floats are console float bits.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/draw.h"
#include "tovel/effect/element.h"
#include "tovel/effect/kinds.h"

namespace tovel {
struct Effect;
}

namespace tovel::effect {

struct EffectCx;

inline constexpr EffectId kThunderId = 0xFFEF;  // -17
inline constexpr std::uint32_t kThunderSound = 68;

struct BoltParams {
  ps2f::Vec4 kept{0x42C80000u, 0x42C80000u, 0x42C80000u, ps2f::kOne};  // unread by the bolt itself
  std::uint32_t tilt_base = 0, tilt_range = 0x40490FDBu;               // 0 and π
  std::uint32_t width_base = ps2f::kOne, width_range = 0x41200000u;     // 1 and 10, as floats
  std::uint32_t colour = 1;
  std::uint8_t move_once = 1;
  std::array<std::uint32_t, 4> extra{};  // the record's last words, unread here
};

struct BoltNode {
  ps2f::Vec4 position;
  std::int32_t segments = 0;
};

struct Bolt {
  bool model = false;
  std::uint64_t file = 0;
  std::uint32_t object = 0;
  std::vector<BoltNode> nodes;
  ps2f::Vec4 position;
  ps2f::Vec4 move{0, 0, 0, ps2f::kOne};
  std::optional<ClutSwap> swap;
  std::uint32_t radius = 0;
  std::uint32_t colour = 1;
  std::int32_t node_count = 0;
  std::int32_t age = 0;
  std::uint32_t tilt_base = 0, tilt_range = 0;
  std::int32_t width_base = 0, width_range = 0;
  std::int32_t lifetime = 0;
  std::uint8_t move_once = 0, second_flag = 0;
  std::uint8_t finished = 0;
  std::uint32_t finished_word = 0;
  ps2f::Vec4 kept;
  std::array<std::uint32_t, 4> extra{};

  static Bolt make(EffectCx& cx, const ps2f::Vec4& position, std::int32_t lifetime, std::uint32_t radius,
                   std::int32_t count, const std::optional<BoltParams>& params = std::nullopt);
  // Pushes this frame's segments into the element draws and ages the bolt.
  void step(EffectCx& cx, std::uint16_t layer);
};

struct ThunderSlot {
  std::uint32_t word = 0;
  std::optional<Bolt> bolt;
  std::uint16_t state = 0;   // stepped while below 2
  std::uint16_t active = 0;  // 0: free
  std::int16_t end = -1;
  std::int16_t count = 0;
  std::int16_t age = 0;
  std::uint8_t kill = 0;
  std::uint32_t carried = 0;
  std::uint8_t carried_byte = 0;
};

// The schedule of the thunder elements: (frame, count) byte pairs, the sixteen lists'
// first offsets into them, and the bolts' parameters.
struct ThunderConfig {
  std::vector<std::uint8_t> times;
  std::array<std::uint32_t, 16> offsets{};
  BoltParams params;

  static ThunderConfig make(const Effect& group);
};

// The float's integer, truncated: a zero exponent gives 0, past the range the end.
std::int32_t to_i32_saturating(std::uint32_t f);
// (-atan2(z, x² + y²), 0, atan2(x, -y), 1).
ps2f::Vec4 direction_angles(const ps2f::Vec4& d);

// The first free slot's index, or none.
std::optional<std::size_t> free_thunder_slot(const std::vector<ThunderSlot>& slots);
// A slot made ready for a new bolt.
void arm_thunder_slot(ThunderSlot& slot, Bolt bolt);

// Once a frame after the elements: every active slot's bolt is stepped or dropped.
void thunder_update_slots(EffectCx& cx);
// The thunder element's after-draw step (id -17).
void thunder_element_step(Elements& pool, EffectCx& cx, std::size_t i);

namespace thunder {
// A thunder element at the point; four schedules a level. (false, pool length) when full.
StartResult start(Elements& pool, EffectCx& cx, const ps2f::Vec4& position, const std::optional<ps2f::Vec4>& offset,
                  std::uint32_t level);
void add_starts(KindStarts& table);
void add_steps(StepTable& table);
}  // namespace thunder

}  // namespace tovel::effect
