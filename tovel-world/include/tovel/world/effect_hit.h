#pragma once
// Hits that land when an effect reaches its target rather than when the action that
// launched it decides. The game's effect host turns the effect engine's hit requests
// into EffectHits and hands each to world combat with the combat link of the moment; the
// running action that launched the effect keeps its hit counter across all of them.
#include <cstdint>
#include <optional>
#include <variant>

#include "tovel/battle/cell.h"
#include "tovel/battle/flow.h"
#include "tovel/battle/note.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/records.h"

namespace tovel::world {

struct AreaCommon;
struct CombatState;
struct TownState;

// What an effect hit reaches of world combat for one call. Without running actions no
// combat state is reachable and a hit does nothing.
struct CombatLink {
  std::optional<battle::Slot> player_slot;
  const battle::Tables* tables = nullptr;
  battle::Scene* scene = nullptr;
  Rand* random = nullptr;
  Bounds wrap;
  battle::CheckedCell<battle::Flow>* actions = nullptr;
  // The host's collection for the notes the damage writes.
  battle::Notes* notes = nullptr;
};

// The link of an area's combat state: its player slot, shared tables, scene, combat
// random state and running actions, with the area's combat bounds as the wrap box.
CombatLink combat_link(CombatState& state, const AreaCommon& common, const TownState& place, battle::Notes& notes);

// A strike of a running action: with subject 1 and a non-zero flag, `target` strikes the
// slot `value` names.
struct ActionStrike {
  std::uint32_t subject = 0;
  battle::Slot target = 0;
  std::uint8_t flag = 0;
  std::uint32_t value = 0;
  std::int32_t action = 0;
  std::uint32_t skill = 0;
};
// A hit around a point by `target` on the sides `value` masks, when `given` is set.
struct PointHit {
  std::uint8_t given = 0;
  battle::Slot target = 0;
  ps2f::Vec4 point;
  std::uint32_t value = 0;
  std::uint32_t skill = 0;
};
// A running action's hit by its attacker on a target (the attacker itself when none is
// given) or the sides `value` masks around the point; none without an attacker.
struct AttackerHit {
  std::optional<battle::Slot> attacker;
  std::uint8_t target_given = 0;
  battle::Slot target = 0;
  ps2f::Vec4 point;
  std::int32_t action = 0;
  std::uint32_t value = 0;
  std::uint32_t skill = 0;
};
using EffectHit = std::variant<ActionStrike, PointHit, AttackerHit>;

// Lands the hit: finds its skill and its action's hit counter, brings its point next to
// the player, hands it to the damage code and writes the counter back. An invalid skill
// or a vanished action does nothing; a running-action borrow held on entry stops the
// process.
void apply_effect_hit(const CombatLink& link, const EffectHit& hit);

}  // namespace tovel::world
