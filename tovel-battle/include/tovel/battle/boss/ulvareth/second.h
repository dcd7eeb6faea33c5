#pragma once
// Ulvareth's second form, which takes the first form's slot and pool at its form change:
// one body (system kind 23) with five roots of its own (kind 26) that one attack raises.
// Above half its value it draws its patterns from `ulvareth_b_normal`, from half on from
// `ulvareth_b_super`; at a fifth it raises a barrier that takes every later blow in barrier
// points, and once those fall to 3999 a timer of 3630 frames runs. The barrier's end or
// the timer's leads to its defeat.
#include <array>
#include <cstdint>
#include <memory>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/motion.h"
#include "tovel/battle/boss/patterns.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::ulvareth::second {

inline constexpr std::uint8_t kSecondKind = 23, kRootKind = 26;
inline constexpr std::size_t kRoots = 5;
inline constexpr std::size_t kSecondFoeRow = 8, kBarrierFoeRow = 48;
inline constexpr std::int32_t kBarrierTimer = 3630, kWeakenedPoints = 3999;

// A root's own state: its timer, which shakes the form's camera while it runs.
struct Root final : SystemState {
  std::int32_t timer = 0;
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<Root>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};

// One of act 4's images or piercing pieces: its clip, where it is, where it set out and
// ends, its step, its rotation (z its facing), its state (0 idle, 1 travelling, 2 fading),
// alpha, clock, angle and spin.
struct Piece {
  Motion motion;
  ps2f::Vec4 position, start, end, velocity, rotation;
  std::int32_t state = 0;
  std::uint32_t alpha = 0;
  std::int32_t clock = 0;
  std::uint32_t angle = 0, spin = 0;
  bool operator==(const Piece&) const = default;
};
void hash_value(StateHash& h, const Piece& w);
inline constexpr std::size_t kPieces = 16;
inline constexpr std::int32_t kPieceIdle = 0, kPieceTravelling = 1, kPieceFading = 2;

struct SecondWords {
  // Act 4's piercing pieces and its ring of images, and the point it makes for.
  std::array<Piece, kPieces> images{};
  std::array<Piece, kPieces> ring{};
  ps2f::Vec4 point;
  // Act 5 waits for its stardust (flag, pool index).
  std::uint32_t stardust_wait = 0;
  std::int32_t stardust = -1;
  std::uint32_t object_wait = 0;
  std::int32_t object = 0;
  std::array<Slot, kRoots> root_slots{};
  // Act 22: the clip drawn at the target with its strength and end, where the form set
  // out, the camera's eye and target as the act last kept them, the walk direction and
  // the camera's distance of its swing round the point, and the bursts it raised.
  Motion natc;
  std::uint32_t natc_alpha = 0;
  std::uint8_t natc_end = 0;
  ps2f::Vec4 start, eye_copy, target_copy;
  std::uint32_t walk_direction = 0, camera_distance = 0;
  std::int32_t bursts = 0;
  // Act 20's centre, direction, step length, trail counter and stage.
  ps2f::Vec4 dance_centre;
  std::uint32_t dance_angle = 0, dance_radius = 0;
  std::int32_t trail_clock = 0, dance_stage = 0;
  // 0 while a staged act's screen fade is on, -1 otherwise.
  std::int32_t fade = 0;
  // 0 normal, 1 from half the value on.
  std::int32_t pattern_set = 0;
  std::int32_t barrier_points = 0;
  // Frames left once the timer has started; -1 after the barrier breaks.
  std::int32_t timer = 0;
  Motion barrier_anim;
  // The shock wave's clip of act 3.
  Motion wave;
  std::uint8_t wave_end = 0;
  std::uint8_t barrier_up = 0, barrier_wanted = 0, barrier_anim_on = 0, timer_on = 0, timer_out = 0;
  bool operator==(const SecondWords&) const = default;
};
void hash_value(StateHash& h, const SecondWords& w);

// The boxed state of system kind 23. The roots are lent between phases 11 and 12 and are
// named by slot outside them.
struct SecondForm final : SystemState, SecondWords {
  boss::LentParts roots;
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<SecondForm>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
extern const BossSystemOps kOps;
extern const BossSystemOps kRootOps;

// The set-up on the context's current slot, from the player's position and orientation,
// with the pool the first form hands over; a def without kind 23 stops the program.
Boss set_up(BattleCtx& ctx, const ps2f::Vec4& position, const ps2f::Vec4& orientation, const ps2f::Vec4& arena,
            ObjectPool pool, const BossDef* def = nullptr);
void step(SecondForm& form, std::uint8_t phase, BossPart& part, BattleCtx& ctx);
void think(BossPart& part, SecondForm& form, BattleCtx& ctx);
void react_to_hit(BossPart& part, SecondForm& form, BattleCtx& ctx);
// A staged act's ending without the fade (busy off, hits back, the saved view) and then
// the resume rule.
void resume(BossPart& part, SecondForm& form, BattleCtx& ctx);
// The strike's notes from the mark on: a hit report of the blow aimed back at the form
// (its drains) becomes the form's own hit report; every other note stays in the list.
void apply_notes(BossPart& part, SecondForm& form, BattleCtx& ctx, std::size_t mark, std::optional<Slot> target);
// The clip drawn at the target while its strength is above 0.
void draw_natc(BossPart& part, SecondForm& form, BattleCtx& ctx);

// The pattern operations: set 0 reads `ulvareth_b_normal`, set 1 `ulvareth_b_super`.
void start_pattern_set(BossPart& part, SecondForm& form, BattleCtx& ctx, std::int32_t set);
std::int32_t pattern_step(SecondForm& form, BossPart& part, BattleCtx& ctx, boss::PatternList codes,
                          std::int32_t position);
std::int32_t run_code(SecondForm& form, BossPart& part, BattleCtx& ctx, std::int32_t code, std::int32_t argument);
std::int32_t restart(SecondForm& form, BossPart& part, BattleCtx& ctx);
// The end of every act: the barrier wanted, the timer run out, or the pattern resumed.
void resume_rule(BossPart& part, SecondForm& form, BattleCtx& ctx);
bool in_arena(std::uint32_t arena_x, std::uint32_t arena_y, std::uint32_t x, std::uint32_t y);

void lend_roots(SecondForm& form, Scene& scene);
void give_roots_back(SecondForm& form, Scene& scene);

}  // namespace tovel::battle::ulvareth::second
