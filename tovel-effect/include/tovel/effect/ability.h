#pragma once
// Ability effects: a raised or lowered ability shows as particle bursts about the
// character, once when the change begins and in pulses while it lasts. The elements are
// endless, follow their character and end when it leaves; the particle textures come
// from the volume's two ability tables by the kind of the change.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tovel/effect/element.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/kinds.h"

namespace tovel {
struct Effect;
}
namespace tovel::effect {
struct EffectCx;
}

namespace tovel::effect::ability {

inline constexpr EffectId kUpOnce = negative_id(20), kUp = negative_id(21), kDown = negative_id(22);
// The element word holding the status kind.
inline constexpr std::size_t kStatusWord = 0;

struct AbilityTables {
  std::array<std::array<std::int16_t, 8>, 4> up{};
  std::array<std::array<std::int16_t, 8>, 3> down{};
};

// The tables from the group's lists, each row's first eight values (missing ones 0);
// none when the group holds fewer than four rise rows or three fall rows.
std::optional<AbilityTables> tables(const Effect& group);
// The table column of a status kind.
std::size_t column(std::uint32_t status);

void start_up(Elements& pool, EffectCx& cx, std::uint32_t chara, std::uint32_t status);
StartResult start_down(Elements& pool, EffectCx& cx, std::uint32_t chara, std::uint32_t status);

// After-draw steps of ids -20, -21 and -22.
void step_up_once(Elements& pool, EffectCx& cx, std::size_t i);
void step_up(Elements& pool, EffectCx& cx, std::size_t i);
void step_down(Elements& pool, EffectCx& cx, std::size_t i);

// The owners "ability::start" (a rise) and "ability::start_2" (a fall): the character,
// then the status kind.
void add_starts(KindStarts& table);
void add_steps(StepTable& table);

}  // namespace tovel::effect::ability
