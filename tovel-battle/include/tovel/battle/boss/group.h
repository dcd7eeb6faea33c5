#pragma once
// Two small routines the bosses share: the act setter of a boss made of several bodies,
// which hands the act to the lent part bodies of its group too, and the start of a skill
// from the current slot on a target, announced to world combat.
#include <cstdint>
#include <optional>
#include <span>

#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/skill.h"

namespace tovel::battle::boss {

// The main part takes the act as `BossPart::set_act` does (a mode that does not let it
// changes nothing at all), and every part of the group with it: act 12 locked and the
// second phase set, act 23 leaving the parts' acts alone and setting their own state's
// float to 100.0, any other act locked. The main part's clip starts only when asked, and
// only then does act 12 set its second phase.
void set_group_act(BossPart& part, std::span<LentPart> group, BattleCtx& ctx, std::int16_t act, std::uint16_t mode,
                   bool animate);

// What command 16 reports of a skill start: its subject list, the value when it carries
// one, the skill, its start mode and the target.
cmd::SkillStarted skill_started(const SkillStart& start, std::optional<std::int32_t> value, std::int32_t skill,
                                std::int32_t mode, Slot target);

// The skill from the context's current slot on the target, remembered as the slot's
// target when `value` is nonzero; a start is pushed as command 16 with the target.
// Nothing without a target, for skill -1 or when the skill starts nothing.
void use_skill_on_target(BattleCtx& ctx, std::optional<Slot> target, std::int32_t skill, std::int32_t value);

}  // namespace tovel::battle::boss
