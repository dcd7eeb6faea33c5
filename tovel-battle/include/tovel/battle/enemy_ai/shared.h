#pragma once
// What every enemy AI operation shares: the context world combat builds for one call, the
// requests the call leaves for enemy motion and world combat, the random shapes, and the
// taking out of a foe's state for the length of a call.
//
// A foe's state is taken out of the states list while an operation runs on it, so an
// operation that looks at other foes sees the caller's entry as empty; it goes back on
// every path out.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tovel/battle/enemy_motion.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
class Rand;
}

namespace tovel::battle {

struct Scene;
struct Tables;
struct Chara;
struct FoeAi;

// What the AI leaves behind: a kind and the kind's payload.
//   1 perform the current action on `target`     2 the slot's action was cleared
//   3 the foe left its scene list                4 `value` the slain foe's level
//   5 `value` the slain foe's row                6 `skill` the action chosen
//   9 `value` the vanish (-2.0) or reappear (2200.0) value, a console float
struct MotionRequest {
  static constexpr std::uint16_t kPerform = 1, kCleared = 2, kLeft = 3, kLevel = 4, kSlain = 5, kAction = 6,
                                 kVanish = 9;
  std::uint16_t kind = 0;
  std::optional<Slot> target;
  std::uint32_t value = 0;
  SkillRef skill;
  bool operator==(const MotionRequest&) const = default;
};

// The wrapping field as riv everi offers it: a point as an offset from the reference
// point (the player's position), the nearer image on each wrapping axis, and such an
// offset put back inside the field.
class WrapField {
 public:
  virtual ~WrapField() = default;
  virtual ps2f::Vec4 wrap_offset(const ps2f::Vec4& point) const = 0;
  virtual ps2f::Vec4 wrap_into(const ps2f::Vec4& offset) const = 0;
};

// One enemy AI call's context.
struct EnemyCx {
  std::optional<Slot> player;
  const WrapField* field = nullptr;
  // Added to every cooldown as bonus x 8 frames.
  std::uint32_t cooldown_bonus = 0;
  // While set foes neither approach nor attack, and the approach factor is 0.
  std::uint8_t hold = 0;
  // While clear, losing every party member sets the state timer to 1.
  std::uint8_t keep_timer = 0;
  std::vector<MotionRequest> requests;
  const Tables* tables = nullptr;
  Scene* scene = nullptr;
  std::vector<EnemyState>* states = nullptr;
  Rand* rand = nullptr;
};

namespace enemy_ai {

inline constexpr std::uint32_t kHalf = 0x3F000000u;      // 0.5
inline constexpr std::uint32_t kFarRange = 0x47435000u;  // 50000.0, the far tiers' every range
// Whether a console float counts as zero (a zero exponent does).
bool is_zero(std::uint32_t x);

// draw * 2^-31 * scale in double precision, rounded to the nearest float, held within
// -bound..bound by the sign of the amount.
std::uint32_t random_float(Rand& rand, std::uint32_t scale, std::uint32_t bound);
// The same amount without a bound.
std::uint32_t random_signed(Rand& rand, std::uint32_t scale);
// 0.5 + draw * 2^-31 * 0.5: a fraction in [0, 1).
std::uint32_t random_fraction(Rand& rand);
// A signed draw.
std::int32_t draw(Rand& rand);

// The foe row of the state's row; "a foe row past the table" for a bad index.
const FoeAi& foe_ai(const Tables& tables, std::int32_t row);
// The row's sight, search and home ranges, all 50000.0 for the tiers 3 and 4.
std::uint32_t sight_range(const Tables& tables, const EnemyState& s);
std::uint32_t search_range(const Tables& tables, const EnemyState& s);
std::uint32_t home_range(const Tables& tables, const EnemyState& s);

// The slot's four status countdowns: stop and bind block actions, confuse and turn
// widen or swap the sides a foe picks from.
std::int16_t stop_count(const Chara& c);
std::int16_t confuse_count(const Chara& c);
std::int16_t turn_count(const Chara& c);
std::int16_t bind_count(const Chara& c);
// Whether the slot has an action running.
bool action_running(const Chara& c);

// Drops the slot's action: the action fields zeroed with rate 1.0 and no target, a foe's
// shared block checked to be here, and request 2 pushed.
void clear_action(Chara& slot, std::vector<MotionRequest>& requests);

// Takes the slot's state out of the list for one AI call, stopping with "an enemy's state"
// when it is out already (or the slot has none, or lies past the list). The state stays
// where it lies, the list showing the slot empty meanwhile, so that a frame does not copy
// every foe's whole record in and out of the list at each call; put_state shows it again
// with the mark it had. The call never empties its own state nor reads its own mark.
struct TakenState {
  EnemyState* state = nullptr;
  std::uint8_t tag = 0;
};
TakenState take_state(EnemyCx& cx, Slot slot);
void put_state(EnemyCx& cx, Slot slot, const TakenState& taken);

// Runs f(state) on the slot's taken-out state and puts it back however f leaves.
template <class F>
decltype(auto) with_state(EnemyCx& cx, Slot slot, F&& f) {
  struct Back {
    EnemyCx* cx;
    Slot slot;
    TakenState taken;
    ~Back() { put_state(*cx, slot, taken); }
  } back{&cx, slot, take_state(cx, slot)};
  return std::forward<F>(f)(*back.taken.state);
}

}  // namespace enemy_ai
}  // namespace tovel::battle
