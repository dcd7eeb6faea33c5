#pragma once
// The battle's shared services around the party's notes: the runner that carries out the
// queued Affect notes of an action step.
#include <vector>

#include "tovel/battle/affect.h"
#include "tovel/battle/note.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle {

// Copies the queued notes up to the list's end marker, and after each Affect note on a
// slot inserts the notes its effect raises (caused by `by` when that is a slot). An
// Affect on anyone not yet resolved to a slot is copied without running.
Notes run_affect_notes(const std::vector<SkillRow>& skills, Scene& scene, const AffectEnv& env, Notes notes,
                       Rand& rand);

}  // namespace tovel::battle
