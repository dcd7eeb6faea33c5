#pragma once
// The hit routine under resolve_hit, shared with the damage entry points and the
// estimate: the attacker's parameters may be handed in (read before its target was lent),
// and the gauge is written only through `writable` (none for an estimate).
#include "tovel/battle/damage.h"

namespace tovel::battle::detail {

HitOutcome resolve(const Tables& tables, const Chara& attacker, const ParamBlock* attacker_params,
                   const Chara& defender, Chara* writable, const SkillRow& skill, std::uint32_t multiplier,
                   HitType type, std::int32_t given_roll, bool active, bool self_hit, Rand& rand,
                   const HitOptions& options, Notes& notes);

}  // namespace tovel::battle::detail
