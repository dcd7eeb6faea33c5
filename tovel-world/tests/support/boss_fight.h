#pragma once
// A boss fight in the field, headless: a stub boss framework whose scripted body sets
// the fields hosting reads, pushes commands and notes on a fixed script and reports done
// on a chosen frame, set up from files built in code and stepped by world combat's own
// boss step a frame at a time. Its line a frame hashes the fight record, the boss's and
// its part's slots, the member records, the hit entries, the queued events, the notes
// and the second generator, and names what went to the journal; nothing depends on an
// address, so two runs in two processes print the same lines.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovel/battle/boss/command.h"
#include "tovel/events/event.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/boss_step.h"
#include "tovel/world/hit.h"

namespace tovel::world::testing {

// What the stub boss does.
struct StubBossScript {
  // The frame of the first list on which the body reports done; 0: already at set-up.
  std::int32_t done_frame = 150;
  std::int16_t done_act = 14;
  // The body's definition is the numberless one that counts as 8.
  bool second_form = false;
  // The set-up turns the sway on (a word of tag 0).
  bool sway_on = true;
  // The set-up also asks for actions, notes and world state (kinds 16, 18, 19, 26, 24,
  // 42, 48).
  bool setup_requests = false;
  // The part slots with bodies of their own.
  std::uint32_t parts = 1;
  std::string motion = "ANM_stand";
  // Scale words the body leaves in its own list on the frame it is done, then a release.
  std::int32_t leftover_words = 3;
  // Commands the first list adds every frame, and on one frame, beside the script's.
  battle::Commands every_frame;
  std::vector<std::pair<std::int32_t, battle::BattleCommand>> extra;
  // Frames on which the boss slot loses its body before the step.
  std::vector<std::int32_t> bodyless;
};

// The stub framework: definitions for the numbers the fights have (0 to 7 and 12 to
// 15), a set-up that makes the part slot, and lists that follow the script.
class StubBossCode final : public BossCode {
 public:
  explicit StubBossCode(StubBossScript script) : script_(std::move(script)) {}
  const battle::BossDef* definition(std::int32_t number) const override;
  battle::Boss set_up(const battle::BossDef& def, battle::BattleCtx& ctx, const BossStart& start) const override;
  void run_reactions(battle::Scene& scene, const battle::BossSettings& settings, const battle::Party* party,
                     battle::Slot slot, Rand& rand, battle::Notes& notes) const override;
  void run_second_list(battle::Boss& body, battle::BattleCtx& ctx) const override;
  void run_first_list(battle::Boss& body, battle::BattleCtx& ctx) const override;
  void change_form(battle::Boss& body, battle::BattleCtx& ctx) const override;
  void begin_frame(battle::Boss& body, battle::BattleCtx& ctx) const override;

 private:
  StubBossScript script_;
};

// The files the fight is set up from: the default model, one extra model and the rule.
std::shared_ptr<BossFiles> stub_boss_files(std::int32_t number, std::uint32_t boss_rule);

class BossFightRun {
 public:
  static constexpr std::int32_t kNumber = 3;
  static constexpr battle::Slot kPlayer = 0;

  explicit BossFightRun(StubBossScript script = {}, std::shared_ptr<BossFiles> files = nullptr);

  // The set-up (once), then one boss step a call.
  void set_up();
  void step();
  // The frame's line: "boss {n} {hash} notes={k} events={k} ended={0|1} journal={..}".
  std::string line() const;
  std::uint64_t hash() const;

  CombatState state;
  hit::HitSet hits;
  std::shared_ptr<BossFiles> files;
  // The last step's notes, and the journal's events of the last call.
  battle::Notes notes;
  std::vector<events::Event> journal;
  // Every journal event so far.
  std::vector<events::Event> all_journal;
  std::int32_t frame = 0;

 private:
  StubBossScript script_;
};

// The lines of a run: the set-up, then `frames` boss steps.
std::vector<std::string> boss_fight_lines(std::uint32_t frames);

// The kind and number of a journal event, as the lines name it.
std::string journal_text(const std::vector<events::Event>& events);

}  // namespace tovel::world::testing
