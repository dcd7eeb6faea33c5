#pragma once
// What the combat state keeps of the breaths alive in the area: each breath under the
// character that breathes and its id, the effects they ask the effect host to start this
// frame and the hits they made.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovel/battle/breath.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::world {

// A breath and the names its table row gives it: the model node it issues from and its
// two effects.
struct BreathRecord {
  battle::Breath state;
  std::optional<std::string> node;
  std::string first_effect;
  std::optional<std::string> second_effect;
};

// The breaths by (breathing slot, breath id).
using BreathKey = std::pair<battle::Slot, std::uint64_t>;
using BreathMap = std::map<BreathKey, BreathRecord>;

// One effect a breath asks the effect host to start: the names are interned, so they
// live as long as the thread.
struct BreathEffect {
  std::uint8_t second = 0;
  std::uint64_t zero = 0;
  std::string_view second_effect;
  std::uint16_t value = 256;
  std::uint32_t zero32 = 0;
  std::string_view model;
  std::string_view first_effect;
  ps2f::Vec4 position;
  std::uint64_t index = 0;
  std::uint64_t word = 0;
  std::uint16_t frame = 0;
  std::uint16_t life = 20;
  friend bool operator==(const BreathEffect&, const BreathEffect&) = default;
};

// One hit sphere a breath left.
struct BreathHitRecord {
  std::uint64_t kind = 0, owner = 0;
  ps2f::Vec4 centre;
  std::uint32_t radius = 0;
  std::uint64_t flags = 0;
  std::uint16_t second_flags = 0, eight = 0;
  friend bool operator==(const BreathHitRecord&, const BreathHitRecord&) = default;
};

}  // namespace tovel::world
