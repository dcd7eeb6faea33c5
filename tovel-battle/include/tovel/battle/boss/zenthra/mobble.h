#pragma once
// Zenthra's five Mobbles, the minions of its core: each one's record (which list it reads,
// where it stands in it, its fades, flight, countdown and dive), its set-up, its
// attribute lookup and its frame. A Mobble waits hidden until the core releases it, flies
// in, warns, supports the core, casts or dives at the party, and fades home when it dies.
// Floats are console bits.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/motion.h"

namespace tovel {
struct Combat;
}

namespace tovel::battle::zenthra {

// The own system kind of a Mobble body.
inline constexpr std::uint8_t kMobbleKind = 30;
// The foe row every Mobble is spawned from.
inline constexpr std::size_t kMobbleRow = 16;
// A list entry that keeps the Mobble out of the cycle.
inline constexpr std::int32_t kSitsOut = 4;

// A Mobble's modes as the core reads and sets them.
enum MobbleMode : std::int32_t {
  kLaunched = 1,
  kHome = 2,
  kHomeToo = 3,
  kReturning = 5,
  kWithdrawn = 6,
};

// One point of the Mobble's body as riv everi's body service knows it: the three fixed
// words, the two size values taken when it enters, the contact point each move sets and
// the push-out the service answers. `registered` is what the Mobble last told the service.
struct ContactBlock {
  std::uint32_t a = 128, b = 0, c = 128;
  std::uint32_t size = 0, height = 0;
  ps2f::Vec4 point, push_out;
  std::uint8_t registered = 0;
  bool operator==(const ContactBlock&) const = default;
};
void hash_value(StateHash& h, const ContactBlock& w);

struct MobbleWords {
  // Which of its family's lists (the core's deaths) and which pass of it.
  std::uint64_t list_index = 0, list_position = 0;
  // The core places a released Mobble at its base plus the offset; home is the centre of
  // its idle paths (the path anchor).
  ps2f::Vec4 offset, home;
  // `launch_flag` is the Mobble's active flag: set, it can act, and the fades of modes 1,
  // 5 and 6 wait.
  std::int32_t index = 0, launched = 0, launch_flag = 0;
  // The fade mode (1 in, 5 back, 6 out, 4 hidden, 2 and 3 at home, 0 none) and the mode
  // a return fade ends in.
  std::int32_t mode = kHome, saved_mode = 0;
  // The core's dive order.
  std::int32_t recall = 0;
  // 1 to 4: fight 1 reads the single list, fights 2 to 4 one list per core death.
  std::uint16_t family = 1;
  // The fourth fight's variant: 1 until the core's first death.
  std::uint16_t cycles = 1;
  // The second byte (cleared by the core's recall, which then makes the death's sound
  // itself), the appearing byte and the changed byte.
  std::uint8_t recall_byte = 1, setup_byte = 1, mode_byte = 0;

  Slot owner = 0;
  Motion wave;
  ps2f::Vec4 dive_shake{0x41200000u, 0x41200000u, 0x41A00000u, ps2f::kOne};  // (10, 10, 20, 1)
  std::array<ps2f::Vec4, 4> path{};
  std::array<ps2f::Vec4, 4> appear{};
  std::array<ps2f::Vec4, 8> flight{};
  ps2f::Vec4 dive_target, appear_anchor, effect_point;
  std::uint32_t target_height = 0;
  ContactBlock contact;
  std::int32_t power = 0;
  std::uint32_t alpha = 0;
  std::int32_t retarget_state = 1, retarget_count = 0;
  std::uint32_t t = 0, step = 0x3BA3D70Au, saved_t = 0;  // step 0.005
  std::uint32_t shape = 0;
  std::int32_t segment = 1, appearance = 0, flight_segment = 0;
  std::int32_t cycle = 0, cycle_limit = 2;
  std::int32_t countdown = 0, reload = 0;
  std::int32_t dive_latch = 0, hit_pending = 0;
  std::int32_t attribute = kSitsOut, warnings = 0, idle_counter = 0, fade_in = 0;
  std::uint8_t appear_flag = 0, warning_shown = 0, entered = 0;
  bool operator==(const MobbleWords&) const = default;
};
void hash_value(StateHash& h, const MobbleWords& w);
// The own state of kind 30.
struct MobbleState final : SystemState, MobbleWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<MobbleState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};
extern const BossSystemOps kMobbleOps;

// The lent Mobble's record; a body lent without it stops the program.
MobbleState& record_of(boss::LentPart& mobble);
const MobbleState& record_of(const boss::LentPart& mobble);

namespace mobble {

// The Mobble's body for its freshly spawned slot: a reset part on row 16, the core its
// owner, its index 0 to 4 and the fight 1 to 4 choosing its lists.
boss::LentPart set_up(BattleCtx& ctx, Slot slot, Slot core, std::int32_t index, std::int32_t fight);
// The Mobble's attribute for its current pass (0 to 3, 4 none). A pass past its list
// starts the list again at 0; a missing list, pass entry or fight gives 4.
std::int32_t attribute(MobbleWords& mobble, const Combat& combat);
// One frame of a Mobble, its slot current for the call; nothing while it is held. The
// acts are every Mobble's, the drift the body's view that a dive's return shakes.
void frame(BattleCtx& ctx, Slot slot, boss::LentPart& mobble, std::span<const std::int16_t> acts,
           BossView* drift);

// Inside the frame, in its order.
void fade(BattleCtx& ctx, BossPart& part, MobbleWords& m);
void step(BattleCtx& ctx, boss::LentPart& mobble, std::span<const std::int16_t> acts);
void act_step(BattleCtx& ctx, boss::LentPart& mobble, BossView* drift);
void move(BattleCtx& ctx, BossPart& part, MobbleWords& m);
void path_step(BattleCtx& ctx, MobbleWords& m);
void new_path(BattleCtx& ctx, MobbleWords& m);
std::optional<Slot> pick_target(BattleCtx& ctx, BossPart& part);
// Back to hidden: the record's fields as at set-up, its warning ended, the part held.
void hide(BattleCtx& ctx, BossPart& part, MobbleWords& m);

// The foe row of a chosen Mobble, its countdown and its support's power.
std::size_t row_for(std::int32_t fight, std::int32_t attribute);
std::int32_t countdown_for(std::int32_t fight, std::int32_t attribute);
std::int32_t power_for(std::int32_t fight);
// The attack of a dive's hit by fight; none outside 1 to 4.
std::optional<std::uint64_t> dive_attack(std::int32_t fight);

}  // namespace mobble

namespace core {
// The Mobble's current entry: its family's list for its list index, the pass at its list
// position, its own index in that pass; 4 when any of them is missing.
std::int32_t select_pattern(const MobbleWords& mobble, const Combat& combat);
// The number of passes in the Mobble's current list; 0 when it has none.
std::size_t passes_of(const MobbleWords& mobble, const Combat& combat);
}  // namespace core

}  // namespace tovel::battle::zenthra
