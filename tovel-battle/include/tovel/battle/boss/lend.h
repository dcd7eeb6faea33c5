#pragma once
// A boss made of several bodies keeps its part bodies in scene slots of their own, each
// with one system of its own kind besides the def's. A boss step that acts on its parts
// takes them out of their slots, with their own systems out of their lists, and gives
// them back before the step ends; while a part is out, its slot's foe record holds no
// body. One lending serves every own kind (6, 11 and 25 to 30).
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/scene.h"

namespace tovel::battle::boss {

// A part body out of its slot: the body, its own system and the slot it goes back to.
struct LentPart {
  Box<Boss> body;
  BossSystem own;
  Slot slot = 0;

  // A new part body for the slot: the def's systems (as its set-up makes them) less the
  // first of the own system's kind, the template as its acting state.
  static LentPart make(const BossDef& def, BossPart part, BossSystems systems, BossSystem own, Slot slot);
  // The slot's body with its first system of the kind taken out of its list; none when
  // the slot holds no foe with a body, or the body no such system with a state (the body
  // then stays).
  static std::optional<LentPart> take(Scene& scene, Slot slot, std::uint8_t kind);
  // The same, or else a fresh dummy with a copy of `fresh_own` that no slot ever takes
  // back; the flag says whether the body was really taken. A taken body copies nothing.
  static std::pair<LentPart, bool> take_or_fresh(Scene& scene, Slot slot, const BossSystem& fresh_own);
  // The own system goes back at the def's place for its kind (the end of the list when
  // the list is shorter or the def has no such kind), the body into its slot's foe
  // record, or nowhere when the slot no longer holds a foe. A slot past the scene stops
  // the program.
  void give_back(Scene& scene) &&;
};

// Several parts lent at once, each with whether it was really taken.
struct LentParts {
  std::vector<LentPart> entries;
  std::vector<std::uint8_t> taken;

  // The slots' parts in order; a spare the caller holds takes its slot's place untaken,
  // and is dropped when its slot is not among them.
  static LentParts lend(Scene& scene, std::span<const Slot> slots, const BossSystem& fresh_own,
                        std::optional<LentPart> spare);
  // The same into this set, emptied first: a set lent and given back every frame keeps
  // its lists' room and allocates nothing once its fight runs.
  void lend_again(Scene& scene, std::span<const Slot> slots, const BossSystem& fresh_own,
                  std::optional<LentPart> spare);
  // Every taken entry back into its slot, the others dropped, entries past the flags too;
  // the set is left empty, with its room kept for the next lending.
  void give_back_all(Scene& scene);
};

// The dummy body: no systems, every list and counter empty, the default def.
Boss fresh_body();
// The def a dummy body points at: no systems, no steps.
const BossDef& default_def();

}  // namespace tovel::battle::boss
