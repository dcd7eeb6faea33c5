#pragma once
// A character's view of its own hit entry: what a blow does to its motion state and
// what the battle code's hit flags do to its registration in the hit set.
#include <cstdint>
#include <optional>

#include "tovel/world/chara/hits.h"

namespace tovel::world {

// The turn a blow starts on a character that has one.
struct TurnEffect {
  std::uint8_t flag = 0;
  std::int32_t angle = 0;
  std::uint32_t speed = 0;
  std::uint32_t time = 0;
};

struct HitView {
  // The motion state a struck character takes.
  static constexpr std::uint16_t kStruck = 12;

  chara::HitEntry entry;
  std::uint16_t state = 0, previous = 0;
  std::uint16_t kind = 0;
  std::uint16_t value_a = 0, value_b = 0;
  std::uint8_t hit_byte = 0;
  std::optional<TurnEffect> turn;
  // Radians.
  std::uint32_t heading = 0;
  bool active = false;
  std::uint32_t value = 0;
  std::uint8_t last = 0;
};

// A blow on an active view with a value: the struck state, and the entry leaves the set.
void hit_view_struck(HitView& view, chara::HitSet& hits);

namespace hit_flag {
inline constexpr std::uint32_t kRise = 1, kDown = 2, kTurn = 4, kGone = 8;
}
// The flags in the order turn, rise, down, gone.
void hit_view_apply(HitView& view, std::uint32_t flags, chara::HitSet& hits);

}  // namespace tovel::world
