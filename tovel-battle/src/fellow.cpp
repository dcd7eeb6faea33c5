#include "tovel/battle/fellow.h"

#include <optional>
#include <variant>

namespace tovel::battle {

Notes run_affect_notes(const std::vector<SkillRow>& skills, Scene& scene, const AffectEnv& env, Notes notes,
                       Rand& rand) {
  Notes out;
  out.reserve(notes.size());
  for (BattleNote& n : notes) {
    if (note_kind(n) == kNoteListEnd) break;
    out.push_back(n);
    const note::Affect* a = std::get_if<note::Affect>(&n);
    if (a == nullptr || a->on.tag != Who::Char) continue;
    const std::optional<Slot> cause = a->by.tag == Who::Char ? std::optional<Slot>(a->by.slot) : std::nullopt;
    affect::inflict(skills, scene, env, a->on.slot, cause, a->kind, a->p, rand, out);
  }
  return out;
}

}  // namespace tovel::battle
