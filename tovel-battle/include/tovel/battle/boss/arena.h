#pragma once
// What the single-body fights share besides the pattern interpreter: the arena test, the
// act timer's stage and counter, references to pool objects, the checked reads of the
// combat group's lists, and a blow on the party from a part alone.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/patterns.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::boss {

// Whether the point lies inside the arena around the part's aim point: 2500.0 each way on
// the field's plane (3000.0 less a margin of 500.0), the point first moved back inside
// the wrapping field.
bool in_arena(const BossPart& part, const BattleCtx& ctx, const ps2f::Vec4& point);

// A pool object a fight waits on: live while present, inside the pool, taken and alive.
struct ObjectRef {
  std::int32_t presence = 0, index = 0;
  bool operator==(const ObjectRef&) const = default;
  static ObjectRef to(std::int32_t index) { return {1, index}; }
  bool live(const ObjectPool& pool) const;
};

// The act timer: its low half the stage, its high half the counter.
void set_stage(BossPart& part, std::uint16_t stage, std::uint16_t counter = 0);
void set_counter(BossPart& part, std::uint16_t counter);
// The counter rises by one; the value it had before.
std::uint16_t count_up(BossPart& part);
// The part motion's whole frame (8.8 fixed point).
inline std::uint32_t whole_frame(const BossPart& part) { return part.motion.frame >> 8; }

// The list's word, 0 past its end; the list of the lists by index, empty past the end; a
// clip name, none past the end.
std::int32_t word_at(std::span<const std::int32_t> list, std::int64_t i);
std::span<const std::int32_t> list_at(const std::vector<std::vector<std::int32_t>>& lists, std::size_t i);
std::vector<std::optional<std::string>> clip_table(std::span<const std::optional<std::string_view>> clips);

// A slot the fight may act on: present, listed and standing.
bool standing(const BattleCtx& ctx, std::optional<Slot> slot);
// The party's standing members, leader first.
std::vector<Slot> standing_members(const BattleCtx& ctx);
// Bit i for the party member whose character id is the slot's, 31 when none is.
std::int32_t member_bit(const BattleCtx& ctx, Slot slot);

// `Boss::hit_party` for a part stepped out of its body.
std::uint32_t hit_party(BossPart& part, BattleCtx& ctx, std::optional<Slot> target, std::optional<ps2f::Vec4> centre,
                        std::uint64_t skill);

// The protect countdown stands still while the boss is off the field in its first phase.
void hold_protect_countdown(const BossPart& part, BattleCtx& ctx);
// Whether the protect gauge reached half the maximum of the slot's own foe row.
bool gauge_half_full(BattleCtx& ctx);

// An attack takes the body off the field: the situation's defeat value kept, defeated and
// to be reported, with the report's flag.
void leave_field(BossPart& part, BattleCtx& ctx, std::int32_t flag);
// One frame of a leap toward the move destination's image: heading and facing turn to it,
// and within reach of it the act moves on to stage 2.
void fly_to_destination(BossPart& part, BattleCtx& ctx, std::uint32_t reach);
// The slot's condition words and gauge as a defeat leaves them.
void clear_conditions(Chara& chara);

// A single body's defeat act: off the lists, command 17 and the remains 2000.0 ahead and
// above, then held still once the remains are gone.
void vanish(BossPart& part, BattleCtx& ctx, ObjectRef& remains);

// The idle act a fight's own pattern step sets: act 12 held in the second phase, else
// act 0 free, its clip started.
void plain_idle(BossPart& part, BattleCtx& ctx);
// The list a fight's pattern step runs when no member stands: code 2's wait of -1, which
// holds for good while the whole party is down.
inline constexpr std::int32_t kWaitForGood[] = {2, -1, 0, 0, -1};
// The code at a position inside the list, a -1 there wrapping to the first code, and the
// position after it; none outside the list.
struct CodeAt {
  std::int32_t code = 0, next = 0;
};
std::optional<CodeAt> code_at(PatternList codes, std::int32_t position);
// The start of a fight's own pattern step for a boss that stops at every code: his speed
// and act vector cleared and the code taken as his pattern code; outside the list he idles
// plainly and there is no code.
std::optional<CodeAt> stop_at_code(BossPart& part, BattleCtx& ctx, PatternList codes, std::int32_t position);
// Code 2: the wait its operand gives (-1 is 30 while a member stands), counted from 0 in
// the plain idle act; the position after the operand.
std::int32_t wait_code(BossPart& part, BattleCtx& ctx, PatternList codes, std::int32_t next);

// A single-body fight's pattern owner: its own step for the shared interpreter's nested
// lists and its own resume.
template <class System, std::int32_t (*Step)(System&, BossPart&, BattleCtx&, PatternList, std::int32_t),
          std::int32_t (*Restart)(System&, BossPart&, BattleCtx&)>
class FightOwner final : public PatternOwner {
 public:
  explicit FightOwner(System& system) : system_(system) {}
  std::int32_t step(BossPart& part, BattleCtx& ctx, PatternList list, std::int32_t position) override {
    return Step(system_, part, ctx, list, position);
  }
  void restart(BossPart& part, BattleCtx& ctx) override { (void)Restart(system_, part, ctx); }

 private:
  System& system_;
};

// A fight state's `same`: the other is of its type and its words are equal.
template <class State, class Words>
bool same_words(const State& self, const SystemState& other) {
  const auto* o = dynamic_cast<const State*>(&other);
  return o != nullptr && static_cast<const Words&>(*o) == static_cast<const Words&>(self);
}

// A fight's entry of its system kind's step: its own state out of the box, which must be
// the fight's.
template <class State, void (*Step)(State&, std::uint8_t, BossPart&, BossSystems&, BattleCtx&)>
void step_own(BossSystem& system, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  auto* s = dynamic_cast<State*>(system.owned.get());
  if (s == nullptr) tovel::fatal("a system the def names");
  Step(*s, phase, part, others, ctx);
}

// The wave system's state (kind 0): the clip world combat draws beside the body.
struct WaveState final : SystemState {
  Motion motion;
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<WaveState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
extern const BossSystemOps kWaveOps;

// The wave: the motion of the first system of kind 0 that has its state; none without.
Motion* find_wave(BossSystems& others);

}  // namespace tovel::battle::boss
