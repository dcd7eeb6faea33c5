#pragma once
// Ulvareth's third form, the last body of boss 7's fight: one body that commands three
// great eyes, which fight with their own system, and sixteen small eyes, which it places,
// fades and flies itself. The set-up, the form's state (system kind 24) and its thirteen
// phases, the pattern step and act machine, and the three attacks that take the body off
// the field: the reflected-laser volley, the capture and the plunge.
//
// The form reaches the eyes' own code (their set-ups, follow steps, revival and summoning)
// and the laser and beams that the plunge and the volley leave in the pool through
// `EyeParts`; its default runs the eyes' own code: the small eyes, the great (killer) eyes,
// the laser and the beams.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/patterns.h"
#include "tovel/battle/boss/ulvareth/small.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::ulvareth::third {

// What a small eye's own system (kind 27) keeps for the form's steering: where its flight
// starts, its goal, where it goes back to, its speed and the speed's change a frame; the
// eye's owner and its place among the sixteen.
struct SmallEyeWords {
  ps2f::Vec4 start, goal, back;
  std::uint32_t speed = 0, acceleration = 0;
  Slot owner = 0;
  std::int32_t index = 0;
  bool operator==(const SmallEyeWords&) const = default;
};
void hash_value(StateHash& h, const SmallEyeWords& w);
struct SmallEyeState : SystemState, SmallEyeWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<SmallEyeState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
// A great eye's own system (kind 28): its owner and its index 0 to 2; the killer eye's
// own state carries them beside its words.
struct GreatEyeWords {
  Slot owner = 0;
  std::int32_t index = 0;
  bool operator==(const GreatEyeWords&) const = default;
};
void hash_value(StateHash& h, const GreatEyeWords& w);
struct GreatEyeState : SystemState, GreatEyeWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<GreatEyeState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
inline constexpr std::uint8_t kSmallEyeKind = 27, kGreatEyeKind = 28;
// The steering of a lent small eye and the own state of a great one; a part without the
// state its kind gives stops the program.
SmallEyeWords& steering(boss::LentPart& eye);
GreatEyeWords& great_state(boss::LentPart& eye);

// The laser (7) and the orb (6) the form leaves in its pool are small objects.
using ulvareth::SmallObject;

// What the small eyes' follow step is given of the form: the boss slot's target, its
// unwrapped position, the form's home point through its placement, and its target heading
// and distance.
struct SmallEyeMaster {
  std::optional<Slot> target;
  ps2f::Vec4 unwrapped, home;
  std::uint32_t heading = 0, distance = 0;
};
// What the great eyes' steps are given: the boss slot, its rotation, the home point and
// whether an attack has taken the body off the field.
struct GreatEyeMaster {
  Slot boss = 0;
  ps2f::Vec4 rotation, home;
  bool hidden = false;
};

// The eyes' code, the laser builder and the plunge's orb, as the form calls them.
class EyeParts {
 public:
  // A great eye's body for the freshly spawned slot, from the spawn point and rotation.
  virtual boss::LentPart great_eye(BattleCtx& ctx, Slot slot, const ps2f::Vec4& spawn, const ps2f::Vec4& rotation) = 0;
  // A small eye's body for the freshly spawned slot.
  virtual boss::LentPart small_eye(BattleCtx& ctx, Slot slot) = 0;
  // Small eye `index` placed around its owner, under act lock 3 in act 0.
  virtual void place(boss::LentPart& eye, BattleCtx& ctx, Slot owner, std::int32_t index) = 0;
  virtual void follow_small(BattleCtx& ctx, boss::LentPart& eye, const SmallEyeMaster& master) = 0;
  virtual void follow_great(BattleCtx& ctx, boss::LentPart& eye, BossPart& body, const GreatEyeMaster& master) = 0;
  // A gone great eye brought back into the fight.
  virtual void revive(BattleCtx& ctx, boss::LentPart& eye, const GreatEyeMaster& master) = 0;
  // The great eye's own attack, for member codes 45 to 47.
  virtual void summon(BattleCtx& ctx, boss::LentPart& eye, const GreatEyeMaster& master) = 0;
  // The record of a laser from the start toward the member through the eyes of its path,
  // whose numbers come beside their positions.
  virtual PoolBox laser(BattleCtx& ctx, const ps2f::Vec4& start, const ps2f::Vec4& member,
                        std::span<const ps2f::Vec4> path, std::span<const std::uint64_t> eyes) = 0;
  // The plunge's orb from the drop point with its rotation and scale toward the target,
  // with its two effect numbers; it pushes its own effect start.
  virtual PoolBox orb(BattleCtx& ctx, const ps2f::Vec4& drop, const ps2f::Vec4& rotation, const ps2f::Vec4& scale,
                      const ps2f::Vec4& target, std::int32_t first, std::int32_t second) = 0;
  // The step of a laser or orb among the pool's small objects (kind 9) whose record is
  // not the laser's own, as a stand-in's is.
  virtual PoolStep small_object_step() = 0;

 protected:
  ~EyeParts() = default;
};
// The eyes as they stand until their own code arrives: bare bodies that do nothing, told
// once, and lasers and orbs that end as soon as the pool steps them, so that an attack
// that waits for them ends.
EyeParts& unbuilt_eye_parts();
// The eyes' own code: the small eyes, the killer eyes, the plunge's laser and the
// reflected beams.
EyeParts& eye_parts();

inline constexpr std::size_t kSmallEyes = 16, kGreatEyes = 3;

// The words of system kind 24's state.
struct ThirdWords {
  // The form's second clip, "ANM_xx11wave".
  Motion wave;
  // The volley's lasers, the glow before it (its effect number) and the plunge's orb.
  std::array<boss::ObjectRef, kSmallEyes> shots{};
  boss::ObjectRef glow, orb;
  std::array<Slot, kSmallEyes> small_slots{};
  std::array<Slot, kGreatEyes> great_slots{};
  // The home point, and the form's placement: rotation by the part's, then the position.
  ps2f::Vec4 anchor;
  ps2f::Mat4 frame = ps2f::Mat4::identity();
  ps2f::Vec4 anchor_offset, lunge_origin, death_point;
  // Where the volley leaves the body; the plunge's rise a frame.
  ps2f::Vec4 hold;
  // 0 while a tint the running attack started is to be ended, else -1.
  std::int32_t tint = -1;
  std::int32_t second_half = 0;
  // The great eye a summon code asked for (-1 draws one), and 1 once it may be summoned.
  std::int32_t summon_id = 0, summon_ready = 0;
  std::int32_t effect_serial = 0;
  // True while an attack has taken the body off the field.
  bool hidden = false;
  bool half_done = false;
  bool operator==(const ThirdWords&) const = default;
};
void hash_value(StateHash& h, const ThirdWords& w);

// The boxed state of system kind 24. The eye sets are filled only between phases 11 and
// 12; outside them the eyes stand in their own slots.
struct ThirdForm final : SystemState, ThirdWords {
  boss::LentParts small_eyes, great_eyes;
  EyeParts* parts = &eye_parts();
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<ThirdForm>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
extern const BossSystemOps kOps;

// The spawn request's four points: the spawn point, the rotation, the aim point and the
// home point.
struct SetUpPoints {
  ps2f::Vec4 spawn, rotation, aim, home;
};
// The third form's set-up on the context's current slot. A def without system kind 24
// stops the program.
Boss setup(BattleCtx& ctx, const SetUpPoints& at, EyeParts& parts = eye_parts(), const BossDef* def = nullptr);

// The code at the position, the form's own or the shared interpreter's; the next position.
std::int32_t pattern_step(ThirdForm& form, BossPart& part, BattleCtx& ctx, boss::PatternList codes,
                          std::int32_t position);
// The list of the part's pattern set (1 the first, 2 the normal) resumed from the idle act.
std::int32_t restart_pattern(ThirdForm& form, BossPart& part, BattleCtx& ctx);
// Phase 1: the act machine.
void fight(BossPart& part, ThirdForm& form, BattleCtx& ctx);
// Each small eye with speed one frame toward its goal.
void steer_small_eyes(boss::LentParts& small, BattleCtx& ctx);
// One phase of system kind 24.
void step(ThirdForm& form, std::uint8_t phase, BossPart& part, BattleCtx& ctx);

}  // namespace tovel::battle::ulvareth::third
