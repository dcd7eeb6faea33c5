#pragma once
// Effects on a battle character: every change of HP, SP or status arrives as a kind, three
// payload words and an optional cause. The effect is recorded on the slot, starts its
// flash and goes to the slot's reaction (foe, party member, player character, hit flag or
// boss part), which writes notes of what happened.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tovel/battle/note.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle {

// The boss framework's settings; only the boss-part reaction reads them.
struct BossSettings;

// Effect kinds with a meaning of their own to the reactions.
inline constexpr std::uint16_t kHpLoss = 1, kSpLoss = 2, kHpTick = 3, kSpTick = 4, kEventMark = 5, kIgnored = 6,
                               kHpGain = 7, kSpGain = 8, kHpRegen = 9, kSpRegen = 10, kDrain = 13, kRevive = 20;

// Who reacts to an effect on a slot.
enum Reaction : std::uint8_t { kNoReaction = 0, kFoeReaction = 1, kMemberReaction = 2, kPlayerReaction = 3,
                               kHitFlagOnly = 4, kBossPartReaction = 5 };

// What the caller hands one effect call.
struct AffectEnv {
  // The id of the action a slot runs, 0 when none.
  std::function<std::uint32_t(Slot)> current_action;
  const BossSettings* boss = nullptr;
  // A boss caller's context value, carried for the boss-part reaction.
  std::array<std::uint8_t, 16> context{};
  const Party* party = nullptr;
  // Hit counts and the drain's messages.
  bool hit_notes = false;
  // Shakes of the party status panels.
  bool panel_shake = true;
};

namespace affect {

// Records the effect on the slot and runs its reaction; an unlisted slot, a drained foe,
// reaction 0, kind 6 and a muted kind end the call early.
void inflict(const std::vector<SkillRow>& skills, Scene& scene, const AffectEnv& env, Slot slot,
             std::optional<Slot> cause, std::uint16_t kind, EffectPayload payload, Rand& rand, Notes& notes);

}  // namespace affect

// The foe side's HP and SP arithmetic of the recorded effect; true when it drained the foe.
bool apply_effect(const std::vector<SkillRow>& skills, Scene& scene, Slot slot, Notes& notes);
// Settles a reviving character back to its feet, and a down one out, as the party is placed.
void settle_state(Chara& c, Who subject, Notes& notes);
// Clears the slot's conditions and its temporary modifiers.
void clear_motion(Chara& c);
// The boss parts' reaction: with boss settings at hand, the body in the slot reacts through
// its def; nothing for a slot without one.
void boss_part_react(Scene& scene, Slot slot, const AffectEnv& env, Rand& rand, Notes& notes);

}  // namespace tovel::battle
