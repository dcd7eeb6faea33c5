#pragma once
// A boss walks its attack pattern: a list of words from the combat group, each code
// followed by its arguments. One interpreter carries out the codes every boss shares
// (waits, acts, a move ahead, target choice and skill casts reported as command 16) on
// behalf of an owner, the boss or body kind whose pattern it is, which supplies its own
// step for its own codes, its act setter and when it idles in its second phase.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/ctx.h"

namespace tovel::battle::boss {

using PatternList = std::span<const std::int32_t>;

class PatternOwner {
 public:
  // The owner's own step, through which the nested wait lists run; the plain owner's is
  // the interpreter itself.
  virtual std::int32_t step(BossPart& part, BattleCtx& ctx, PatternList list, std::int32_t position);
  // How an act reaches the owner's bodies.
  virtual void set_act(BossPart& part, BattleCtx& ctx, std::int16_t act, std::uint16_t mode, bool animate) {
    part.set_act(ctx, act, mode, animate);
  }
  virtual bool second_phase(const BossPart& part) const { return part.second_phase != 0; }
  // The owner's entry for a single code, which runs code 9's wait when no target is found.
  virtual std::int32_t single_code(BossPart& part, BattleCtx& ctx, PatternList list, std::int32_t position) {
    return step(part, ctx, list, position);
  }
  // Whether code 6's offset is a direction (w 0), as for a body that moves by it.
  virtual bool moves_by_direction() const { return false; }
  // The pattern resume the idle act ends in; nothing by default.
  virtual void restart(BossPart&, BattleCtx&) {}

 protected:
  ~PatternOwner() = default;
};

// An owner with every default: the interpreter for its own step.
class PlainPatternOwner final : public PatternOwner {};

namespace pattern {
// Where the boss's skill wait lists send the interpreter.
inline constexpr std::int32_t kThirtyFrames[] = {2, 30, 0, 0, -1};
inline constexpr std::int32_t kUntilTheSkillEnds[] = {2, -2, 0, 0, -1};

// One code of the list from `position` (-1 there wraps to the first code); the position
// of the next code. A position outside the list runs the plain idle act and answers the
// next position; an argument past the end reads 0.
std::int32_t step(PatternOwner& owner, BossPart& part, BattleCtx& ctx, PatternList list, std::int32_t position);
// The act the boss waits in: 12 in the second phase, else 0, locked; the plain one clears
// the lock outside the second phase.
void idle_act(PatternOwner& owner, BossPart& part, BattleCtx& ctx);
void plain_idle_act(PatternOwner& owner, BossPart& part, BattleCtx& ctx);
}  // namespace pattern

// The pattern resume over the owner's list for the part's set: a position on the list's
// closing -1 goes back to 0, the plain idle act is set, and the owner's step runs; the
// position it answers is stored and answered.
std::int32_t restart_pattern(PatternOwner& owner, BossPart& part, BattleCtx& ctx, PatternList list);

// The idle act of acts 0 and 12, once a frame: the facing turns a sixteenth of the way to
// the target heading (never by 0), the wait holds or runs out, then the boss retargets and
// the owner resumes its pattern.
void idle_turn(BossPart& part, PatternOwner& owner, BattleCtx& ctx, bool count);

// The first slot from the back of the list that is present, listed and standing; the list
// is left before it. None once the list runs out.
std::optional<Slot> last_standing(std::vector<std::optional<Slot>>& slots, const Scene& scene);

}  // namespace tovel::battle::boss
