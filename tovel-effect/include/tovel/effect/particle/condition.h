#pragma once
// The looks of a character's conditions: generators about the character and, for most
// types, an ability element, started when the condition begins and ended through the
// handle the game keeps until the condition ends.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/effect/kinds.h"

namespace tovel::effect {

class Elements;
struct EffectCx;
namespace particle {
class Particles;
}

struct ConditionPlace {
  std::uint32_t present = 0;
  std::int32_t id = 0;
  friend bool operator==(const ConditionPlace&, const ConditionPlace&) = default;
};

struct ConditionFx {
  std::optional<std::uint64_t> element;
  std::array<ConditionPlace, 5> generators{};
  std::uint32_t serial = 0;
  std::int32_t mode = 0;
  friend bool operator==(const ConditionFx&, const ConditionFx&) = default;

  // The handle as the game carries it: the element flag, its slot in two words, the five
  // places, the serial and the mode. Missing words read as zero.
  std::vector<std::uint32_t> words() const;
  static ConditionFx from_words(std::span<const std::uint32_t> words);
};

namespace condition {

// An optional force-field row of the particle tables in place 1 and in place 2.
using FieldOverrides = std::array<std::optional<std::uint16_t>, 2>;

ConditionFx start(Elements& pool, EffectCx& cx, std::uint32_t chara, std::int32_t type);
// A generator of row r linked to the character at height h; -1 keeps the row's texture.
// None when the row lies past the table.
std::optional<std::int32_t> start_generator(EffectCx& cx, std::size_t row, std::int16_t texture,
                                            const FieldOverrides& fields, std::uint32_t chara, std::uint32_t height);
// The entries of "particle_condition_start" and "particle_condition".
void add_starts(KindStarts& table);

}  // namespace condition

// Ends the look: mode 0 lets the generators finish, -1 kills them, any other mode only
// forgets them; the element goes when its slot still holds it.
void particle_condition(Elements& pool, particle::Particles& particles, ConditionFx& fx);

}  // namespace tovel::effect
