#pragma once
// The foes' part of world combat's character step: the enemy AI of the foes the frame
// collected, then the frame of the entry chains, in which every foe in the area's key
// runs enemy motion with the fight's enemy AI. The AI's settings are set once a frame,
// before any foe decides.
#include <span>

#include "tovel/battle/enemy_ai/motion_ai.h"
#include "tovel/battle/entry_cx.h"
#include "tovel/battle/scene.h"

namespace tovel::world {

class WorldState;
class CombatCx;
struct CombatContext;
struct CombatState;

// The enemy AI's settings of the frame: the player's slot; no cooldown bonus; foes hold
// while the party is frozen (its free byte clear); losing the party keeps the think
// timer while the ride is ready.
battle::enemy_ai::AiSettings foe_ai_settings(const CombatState& state, const CombatContext& context);

// The fight's enemy AI, made on its first use, with the frame's settings.
battle::enemy_ai::MotionAi& foe_ai(CombatState& state, const battle::enemy_ai::AiSettings& settings);

// The collected foes re-think: every slot with an enemy state runs the AI's update once,
// in order; a slot whose requests cleared its conditions drops its condition look (tag
// 10), once per slot. Slots without a state are passed over.
void rethink_foes(CombatState& state, CombatCx& cx, const battle::enemy_ai::AiSettings& settings,
                  std::span<const battle::Slot> slots);

// The foes of chain 0 kept for the next step, in their list's room; the snapshots of the
// frame before are dropped.
void keep_step_foes(CombatState& state);
// The entry chains' frame: foes, magic circles and field objects step, each foe's motion
// running the fight's enemy AI; their events are left in the entry context.
void step_entry_chains(CombatState& state, battle::EntryCx& entry, battle::enemy_ai::MotionAi& ai);

// The foes' steps of one frame, with the frame's context: the collected foes re-think,
// the foes of chain 0 are kept as the last step's foes (the snapshot map emptied), then
// the entry chains take their frame. Entry events go to the combat events.
void step_foes(WorldState& world, const CombatContext& context);

}  // namespace tovel::world
