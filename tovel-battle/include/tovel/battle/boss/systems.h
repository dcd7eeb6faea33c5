#pragma once
// A boss is data plus a few systems: its def's step lists name the framework's eleven
// built-in steps and calls into the body's systems with a phase. World combat's boss step
// runs the lists every frame; this is their interpreter, the form change, and the frame's
// movement, aim and preparation that the steps call.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/boss/body.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

// A value moving from a start to an end, its per-frame step changed by an acceleration.
struct Tween {
  std::uint32_t start = 0, end = 0, step_size = 0, acceleration = 0;
  std::int32_t active = 0;
  std::uint32_t current = 0;
  bool operator==(const Tween&) const = default;

  // A positive frame count starts the tween; any other puts it straight at the end.
  void set(std::uint32_t from, std::uint32_t to, std::uint32_t frames);
  // One frame; true once the end is reached (at once while inactive).
  bool step();
};

namespace systems {

// Runs a step list on the body; a nested list runs while hold is clear.
void run_steps(Boss& boss, std::span<const BossStep> list, BattleCtx& ctx);
void run_first_list(Boss& boss, BattleCtx& ctx);
void run_second_list(Boss& boss, BattleCtx& ctx);
// The def's hit list; a def points its hit hook here.
void run_hit_list(Boss& boss, BattleCtx& ctx);
// The def's form-change list: the first system that answers a new body replaces this one.
void change_form(Boss& boss, BattleCtx& ctx);

// One system of a body reached while the others stay at hand, in their order.
struct SystemBorrow {
  BossSystem* system = nullptr;
  std::vector<BossSystem*> others;
};
// The system at the index and the rest; an index past the list stops the process.
SystemBorrow split_borrow(BossSystems& list, std::size_t index);
// The owned state of the first system of the kind and the others; none when no system
// has the kind or its state is missing. Set-ups that need their own kind stop on none.
struct KindBorrow {
  SystemState* state = nullptr;
  std::vector<BossSystem*> others;
};
std::optional<KindBorrow> take_kind(BossSystems& list, std::uint8_t kind);
// A body's systems in the order of its def's kinds, each with its fresh state; a byte
// past the last kind (30) makes a kind-0 system.
BossSystems from_kinds(std::span<const std::uint8_t> kinds);
// The system's share of the body's frame outputs: what its kind writes, then its
// owner's own preparation.
void prepare(BossSystem& system, Boss& body, BattleCtx& ctx);

}  // namespace systems

namespace frame {

// The part's aim fields, and any record laid out like them.
struct AimRecord {
  ps2f::Vec4 point, image;
  std::uint32_t distance = 0, heading = 0;
};

// Moves the current slot by the part's speed, heading and act vector, wrapped back into
// the field and pushed out of what it ran into.
void move_part(BossPart& part, BattleCtx& ctx);
// The slot's notes, its target, then the aim point's image, distance and heading.
void aim(BossPart& part, BattleCtx& ctx);
void aim_only(AimRecord& record, BattleCtx& ctx);
// A model's placement by its kind: 1 rotation then translation about x, y, z; 2 scaled on
// all three axes; 3 translation alone; any other rotation z, y, x then translation.
ps2f::Mat4 placement_matrix(std::uint32_t kind, std::uint32_t scale, const ps2f::Vec4& translation,
                            const ps2f::Vec4& rotation);

}  // namespace frame

}  // namespace tovel::battle
