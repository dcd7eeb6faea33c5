#pragma once
// Duskel, boss 4: an unseen body that fights through his two brothers, foes of their own
// that stand around him, and Hask, who shows for one attack. His set-up, his three
// systems (his own, the brothers' holder and Hask's), his pattern codes and his acts; the
// brothers' own steps are in boss/duskel/brother.h.
#include <cstdint>
#include <memory>
#include <optional>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/duskel/message.h"
#include "tovel/battle/boss/patterns.h"

namespace tovel::battle::duskel {

// System kind 3's words.
struct DuskelWords {
  // Act 20's short delay before the brother's skill.
  bool counting = false;
  std::int32_t countdown = 0;
  // 0 normal, 1 once the half-gauge list was entered, 2 once the drained one was.
  std::int32_t list_flag = 0;
  // 0 while a tint an act started is to be ended, else -1.
  std::int32_t tint = -1;
  // The skill of the brothers' attack in acts 20 and 22.
  std::int32_t skill = 0;
  std::uint8_t defeat = 0;
  bool operator==(const DuskelWords&) const = default;
};
void hash_value(StateHash& h, const DuskelWords& w);
struct DuskelState final : SystemState, DuskelWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<DuskelState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};

// System kind 4: the brothers' holder.
struct BrothersState final : SystemState {
  Brothers brothers;
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<BrothersState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};

// System kind 5: Hask, who shows while act 3 calls him.
struct HaskWords {
  std::optional<std::int32_t> effect;
  std::uint32_t fade = ps2f::kOne;
  ps2f::Vec4 position;
  std::uint32_t heading = 0;
  bool operator==(const HaskWords&) const = default;
};
void hash_value(StateHash& h, const HaskWords& w);
struct HaskState final : SystemState, HaskWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<HaskState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};

// A brother's system kind 6: his state, lent into Duskel's holder every frame.
struct BrotherSystem final : SystemState {
  BrotherState state;
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<BrotherSystem>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};

extern const BossSystemOps kOwnOps, kBrothersOps, kHaskOps, kBrotherOps;

// What every act and pattern code of his is handed.
struct View {
  DuskelState& own;
  Brothers& brothers;
  HaskState& hask;
};

// The foe rows of the two brothers.
inline constexpr std::size_t kBrotherRows[2] = {40, 41};

// The def's set-up: his unseen body 500.0 below the given place, both brothers 300.0 to
// either side in their own slots, his systems and the first code of the normal list.
Boss setup(BattleCtx& ctx, const ps2f::Vec4& position, const ps2f::Vec4& direction, const ps2f::Vec4& arena);
Boss setup_from(BattleCtx& ctx, const BossSetUpArgs& args);

// Kind 4: phase 11 lends both brothers, 12 gives them back, 13 ages their pools, 2 steps
// them.
void step_brothers(Brothers& brothers, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);
// Kind 3, phase 1: his frame; his break countdown, copied to the brothers.
std::uint16_t step_body(DuskelState& state, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);

// The notes from `from` on: a protect note about the current slot goes to each brother
// instead, each copy followed by its kind-7 note, and a kind-7 note about it is dropped.
void readdress_notes(BattleCtx& ctx, const Brothers& brothers, std::size_t from);

// His pattern step: one code of the list at the position; the next position.
std::int32_t pattern_step(View& view, BossPart& part, BattleCtx& ctx, boss::PatternList list, std::int32_t position);
// The list of the part's selector (1 normal, 2 half-gauge, 3 drained) resumed.
std::int32_t next_pattern(View& view, BossPart& part, BattleCtx& ctx);
boss::PatternList list_of(const BattleCtx& ctx, std::uint8_t selector);

// The act on him, then by message on each brother.
void set_act_all(BossPart& part, View& view, BattleCtx& ctx, std::int16_t act, std::uint16_t lock, bool animate);
// The act on him and on each brother's part, each with its slot current.
void set_act_each(BossPart& part, View& view, BattleCtx& ctx, std::int16_t act, std::uint16_t lock);

// The act step.
void step_act(BossPart& part, View& view, BattleCtx& ctx);
// The brothers out of reach of hits (command 8 {1}) and back (command 8 {0}).
void withdraw_brothers(View& view, BattleCtx& ctx);
void restore_brothers(View& view, BattleCtx& ctx);
// The brothers hittable again unless stopped, without the part's own enabling.
void enable_brothers(View& view, BattleCtx& ctx);
// Whether the point lies inside his arena.
bool in_arena(const BossPart& part, const BattleCtx& ctx, const ps2f::Vec4& point);
// The boss camera's third preset: it looks at the point from the offset turned by the angles.
void view_from(BattleCtx& ctx, const ps2f::Vec4& look_at, const ps2f::Vec4& angles, const ps2f::Vec4& offset);
// A fading copy of the part's clip at the slot.
void push_afterimage(const BossPart& part, Slot slot, BattleCtx& ctx);

// What the messages do through Duskel's fight.
class Fight final : public BrotherOwner, public boss::PatternOwner {
 public:
  explicit Fight(View& view) : view_(view) {}
  void recover(BossPart& part, Brothers& brothers, BattleCtx& ctx) override;
  void set_act(BossPart& part, Brothers& brothers, BattleCtx& ctx, std::int16_t act, std::uint16_t mode,
               bool animate) override;
  void restart_pattern(BossPart& part, BattleCtx& ctx) override;
  void start_super(BossPart& part, BattleCtx& ctx) override;
  // The pattern owner's side.
  std::int32_t step(BossPart& part, BattleCtx& ctx, boss::PatternList list, std::int32_t position) override;
  void set_act(BossPart& part, BattleCtx& ctx, std::int16_t act, std::uint16_t mode, bool animate) override;
  void restart(BossPart& part, BattleCtx& ctx) override { restart_pattern(part, ctx); }

 private:
  View& view_;
};

}  // namespace tovel::battle::duskel
