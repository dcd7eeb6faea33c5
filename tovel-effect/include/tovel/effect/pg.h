#pragma once
// The pg mark: a code-only element on a character that starts its three generators at
// frames 12 and 30 and lives on for two seconds.
#include <cstddef>

#include "tovel/effect/element.h"

namespace tovel::effect {
struct EffectCx;
}

namespace tovel::effect::pg {

inline constexpr EffectId kMark = negative_id(7);

void late_step(Elements& pool, EffectCx& cx, std::size_t i);
void add_steps(StepTable& table);

}  // namespace tovel::effect::pg
