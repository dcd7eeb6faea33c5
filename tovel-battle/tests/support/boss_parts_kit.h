#pragma once
// The three multi-body parts of the later fights, each on a small fight built in code and
// driven by a recording owner with the fields and operations its fight will give it:
// Zenthra's core with its five Mobbles, Tessik's leaves at their twelve stations, and
// Duskel with his two brothers. The owners record what the parts asked of them.
#include <cstdint>
#include <string>
#include <vector>

#include "boss_kit.h"
#include "tovel/battle/boss/duskel/message.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/tessik/leaf.h"
#include "tovel/battle/boss/zenthra/core.h"

namespace tovel::battle::testkit {

// Foe rows 0 to 39 with rising health, row r at 100 (r + 1), so a form's row shows in the
// core's maximum.
std::vector<FoeRow> part_rows();

// The core of fight `fight` in the boss slot with its Mobbles in slots 4 to 8. The core
// rests in its slot between frames, as its fight will keep it.
struct CoreRig {
  explicit CoreRig(std::int32_t fight = 1, Rand* rand = nullptr);
  CoreRig(const CoreRig&) = delete;
  CoreRig& operator=(const CoreRig&) = delete;

  // Runs `fn(core, mobbles)` on the lent core and Mobbles, then gives them back.
  template <class Fn>
  void with_parts(Fn&& fn) {
    lend();
    fn(core, mobbles);
    give_back();
  }
  // One frame of `step_all`.
  void step();
  zenthra::ZenthraCoreWords& state();
  BossPart& core_part();
  BossPart& mobble_part(std::size_t i);
  zenthra::MobbleWords& mobble(std::size_t i);

  BossFight fight;
  boss::LentPart core;
  std::vector<boss::LentPart> mobbles;

 private:
  void lend();
  void give_back();
  bool lent_ = false;
};

// Tessik as its fight will give its leaves: its words, its part, and its own answers,
// which the owner records.
class RecordingTessik final : public tessik::LeafBoss {
 public:
  tessik::LeafBossWords& words() override { return words_; }
  void check_landed(BossPart& part, tessik::LeafList& leaves, BattleCtx& ctx) override;
  void enter_act_27(BossPart& part, BattleCtx& ctx) override;
  void enter_act_28(BossPart& part, BattleCtx& ctx) override;

  std::vector<std::string> calls;

 private:
  tessik::LeafBossWords words_;
};

// Tessik in the boss slot with `count` leaves spawned and lent, on stations 100.0 apart.
struct LeafRig {
  explicit LeafRig(std::size_t count = 12, Rand* rand = nullptr);
  LeafRig(const LeafRig&) = delete;
  LeafRig& operator=(const LeafRig&) = delete;

  // Tessik's per-leaf frame: the leaf's slot current, its act step, then its clip; a held
  // leaf is not stepped.
  void step_leaf(std::size_t i);
  void order(std::size_t i, std::int32_t order);
  tessik::LeafState& state(std::size_t i);
  BossPart& leaf_part(std::size_t i);
  Chara& leaf_chara(std::size_t i);

  BossFight fight;
  Combat clips;
  BossPart tessik;
  RecordingTessik owner;
  tessik::LeafList leaves;
};

// Duskel as his fight will give the messages: his answers recorded.
class RecordingDuskel final : public duskel::BrotherOwner {
 public:
  void recover(BossPart& part, duskel::Brothers& brothers, BattleCtx& ctx) override;
  void set_act(BossPart& part, duskel::Brothers& brothers, BattleCtx& ctx, std::int16_t act, std::uint16_t mode,
               bool animate) override;
  void restart_pattern(BossPart& part, BattleCtx& ctx) override;
  void start_super(BossPart& part, BattleCtx& ctx) override;

  std::vector<std::string> calls;
};

// Duskel in the boss slot, his brothers in slots 4 and 5, all three at `hp`.
struct BrotherRig {
  explicit BrotherRig(std::int16_t hp = 10000, Rand* rand = nullptr);
  BrotherRig(const BrotherRig&) = delete;
  BrotherRig& operator=(const BrotherRig&) = delete;

  void deliver(std::size_t sender, std::uint8_t kind);
  // A hit of the kind and amount waiting on brother `i`'s slot.
  void hit_brother(std::size_t i, std::uint16_t kind, std::int16_t amount);
  std::array<std::int16_t, 3> hps() const;

  BossFight fight;
  BossPart duskel;
  RecordingDuskel owner;
  duskel::Brothers brothers;
};

}  // namespace tovel::battle::testkit
