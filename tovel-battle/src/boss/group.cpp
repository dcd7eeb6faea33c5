/*
 * Puts a whole boss group into one act and turns started skills into battle commands.
 * set_group_act decides by the main part's lock whether the act is taken at all, then drives the
 * members, then the main part's clip. use_skill_on_target starts a skill through the item code and
 * has skill_started build the command, which it completes and queues for ctx.current.
 */
#include "tovel/battle/boss/group.h"

#include <bit>

#include "tovel/battle/item.h"

namespace tovel::battle::boss {
namespace {

constexpr std::int16_t kSecondPhaseAct = 12, kEyeAct = 23;
constexpr std::uint8_t kGroupLock = 3;
constexpr std::uint32_t kEyeValue = 0x42C80000u;  // 100.0

// The small eyes keep one float as their own state.
void set_state_float(BossSystem& own, std::uint32_t value) {
  // Missing state is created and short state grown to four bytes; bytes past the fourth are kept.
  // The float goes in low byte first, so 0x42C80000 becomes 00 00 C8 42.
  if (!own.state) own.state.emplace({});
  std::vector<std::uint8_t>& bytes = *own.state;
  if (bytes.size() < 4) bytes.resize(4, 0);
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

void set_group_act(BossPart& part, std::span<LentPart> group, BattleCtx& ctx, std::int16_t act, std::uint16_t mode,
                   bool animate) {
  // 1. The mode rule of the main part's own setter.
  switch (mode) {
    case 2:
    case 3: part.act_lock = static_cast<std::uint8_t>(mode); break;
    case 1: part.act_lock = 0; break;
    case 0:
      // Mode 0 yields to a lock: with act_lock at 3 it returns before the main part or any member
      // is touched. Modes 2 and 3 set the lock and mode 1 clears it.
      if (part.act_lock != 0) return;
      break;
    default: return;
  }
  // 2.
  part.act = act;
  part.act_timer = 0;
  // 3. The group, whatever the clip.
  for (LentPart& entry : group) {
    if (act == kEyeAct) {
      set_state_float(entry.own, kEyeValue);
      continue;
    }
    BossPart& listed = entry.body->part;
    listed.act_lock = kGroupLock;
    listed.act = act;
    listed.act_timer = 0;
    if (act == kSecondPhaseAct) listed.second_phase = 1;
  }
  // 4. The main part's clip.
  if (!animate || act < 0) return;
  // A negative act has returned by now, so the cast cannot wrap. The main part's second_phase is
  // set only if a clip starts, whereas members get theirs regardless.
  const auto at = static_cast<std::size_t>(act);
  if (at >= part.act_table.size() || !part.act_table[at]) return;
  part.motion.set(*part.act_table[at], ctx.anim_lookup);
  if (act == kSecondPhaseAct) part.second_phase = 1;
}

cmd::SkillStarted skill_started(const SkillStart& start, std::optional<std::int32_t> value, std::int32_t skill,
                                std::int32_t mode, Slot target) {
  cmd::SkillStarted command{.subjects = SubjectList{}, .value = value, .skill = skill, .mode = mode, .byte = 0,
                            .target = target};
  for (const StartEntry& e : start.entries) command.subjects->push_back({e.kind, 0, e.a, e.b});
  return command;
}

void use_skill_on_target(BattleCtx& ctx, std::optional<Slot> target, std::int32_t skill, std::int32_t value) {
  if (!target || !ctx.tables || !ctx.scene || !ctx.rand) return;
  const std::optional<item::ItemStep> started =
      item::use_skill_on(*ctx.tables, *ctx.scene, ctx.current, *target, skill, value != 0, false, *ctx.rand);
  if (!started) return;
  // std::get throws if the step holds anything but a Skill, so this call relies on use_skill_on
  // yielding that kind.
  const StartRequest& request = std::get<item::step::Skill>(started->kind).request;
  cmd::SkillStarted command =
      skill_started(request.start, request.has_value ? std::optional<std::int32_t>(request.value) : std::nullopt,
                    request.skill, request.type, *target);
  command.byte = request.byte;
  ctx.push_command(std::move(command));
}

}  // namespace tovel::battle::boss
