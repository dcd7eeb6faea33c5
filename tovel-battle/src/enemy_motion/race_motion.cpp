// The races' motion steps.
#include "tovel/battle/enemy_motion/race_motion.h"

#include "race_steps.h"
#include "tovel/battle/enemy_motion/steer.h"

namespace tovel::battle::enemy_motion {
namespace {
constexpr std::uint32_t kOneAndHalf = 0x3FC00000u;
}  // namespace

// Clips are picked on a state's first frame, timer 0, and then left alone; state 5 picks none and
// keeps the clip it finds. In state 6 clip_ended is read from the second frame on, so an end
// already flagged when the attack begins does not finish it.
void standard_clips(EnemyState& s, Rand& rand) {
  const bool first = s.timer == 0;
  switch (s.state) {
    case 0:
      if (first) s.clip_no = 6;
      break;
    case 1:
    case 2:
    case 3:
    case 4:
      if (first) s.clip_no = 7;
      break;
    case 6:
      if (first) {
        s.attack_frames = 0;
      } else {
        ++s.attack_frames;
        if (s.clip_ended != 0) s.action_done = 1;
      }
      break;
    case 7: flinch(s, rand); break;
    case 8:
      if (first) {
        s.clip_no = 10;
        s.speed = 0;
      }
      break;
    default: break;
  }
}

void standard_tail(EnemyState& s) { s.clip_speed_mode = s.clip_no == 7 ? 1 : 0; }

void default_motion(FoeMotionCx& cx, Slot slot, std::int32_t roam_bound) {
  // Clips go first because standard_tail derives clip_speed_mode from the clip_no chosen here.
  standard_clips(enemy_state_writable(cx, slot), *cx.rand);
  settle(cx, slot, kOneAndHalf, roam_bound);
  standard_tail(enemy_state_writable(cx, slot));
}

void race_motion(FoeMotionCx& cx, Slot slot, std::int32_t roam_bound) {
  const RaceOf race = race_of(*cx.tables, enemy_state(cx, slot).row);
  // A row without a race moves nothing; races whose own step is not built yet take the
  // default step.
  if (races::has_own_step(race.race)) {
    races::own_step(cx, slot, race.race, roam_bound);
  } else if (race.race < 22) {
    default_motion(cx, slot, roam_bound);
  }
  // Sends out what the step pushed, such as the sound-like cues of race c, after the motion is
  // done.
  flush_events(cx, slot);
}

}  // namespace tovel::battle::enemy_motion
