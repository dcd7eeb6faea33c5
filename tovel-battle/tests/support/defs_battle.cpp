// The "defs" scenario: every numbered def's lists over stub systems that write down each
// call, and the same calls read straight off the def's tables.
#include "defs_battle.h"

#include <fmt/format.h>

#include <span>

#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/systems.h"

namespace tovel::battle::testkit {

namespace {

constexpr std::uint16_t kLastNumber = 20;
constexpr std::uint8_t kSystemCall = 11, kNestedList = 10;

// The lines the stubs write; the body being run is named by its def's number.
std::vector<std::string>* g_lines = nullptr;
std::uint16_t g_number = 0;

// The stubs stay silent while g_lines is null, so calls made outside a step leave no line.
void recording_prepare(BossSystem& system, Boss& /*body*/, BattleCtx& /*ctx*/) {
  if (g_lines != nullptr) g_lines->push_back(fmt::format("boss {} prepare {}", g_number, system.kind));
}
void recording_step(BossSystem& system, std::uint8_t phase, BossPart& /*part*/, BossSystems& /*others*/,
                    BattleCtx& /*ctx*/) {
  if (g_lines != nullptr) g_lines->push_back(fmt::format("boss {} kind {} phase {}", g_number, system.kind, phase));
}
const BossSystemOps kRecordingOps{recording_prepare, recording_step, nullptr};

// Walks depth first, writing a nested list's calls at the place where the list stands. Steps of
// other types give no line, and a stopped body keeps only the system calls of its top level.
void write_out(std::uint16_t number, std::span<const BossStep> list, bool stopped, std::vector<std::string>& out) {
  for (const BossStep& step : list) {
    if (step.type == kSystemCall) out.push_back(fmt::format("boss {} kind {} phase {}", number, step.kind, step.phase));
    if (step.type == kNestedList && !stopped && step.nested != nullptr) {
      write_out(number, std::span<const BossStep>(step.nested, step.nested_count), stopped, out);
    }
  }
}

struct DefBody {
  std::uint16_t number = 0;
  Boss body;
};

class DefsBattle {
 public:
  explicit DefsBattle(std::uint32_t seed) {
    // Drops the first `seed` draws, so different seeds start at different points of one sequence.
    for (std::uint32_t i = 0; i < seed; ++i) rand.next_u32();
    fight.ctx.rand = &rand;
    for (std::uint16_t n = 0; n <= kLastNumber; ++n) {
      const BossDef* def = boss_def(n);
      // Numbers without a def are skipped, so an index into bodies need not equal the def's
      // number; entry.number is the one to use.
      if (def == nullptr) continue;
      DefBody entry;
      entry.number = n;
      entry.body.def = def;
      entry.body.systems = systems::from_kinds(def->kinds);
      // Each system keeps its kind, which the lines print, but its calls now go to the recording
      // stubs.
      for (auto& [kind, system] : entry.body.systems) system.ops = &kRecordingOps;
      entry.body.part.hold = 0;
      bodies.push_back(std::move(entry));
    }
  }

  void step() {
    transcript_.clear();
    g_lines = &transcript_;
    BattleCtx& ctx = fight.ctx;
    for (DefBody& entry : bodies) {
      g_number = entry.number;
      ctx.current = kBossSlot;
      // Second list before first, the order written_calls uses; swapping them here alone would
      // make the two transcripts disagree.
      systems::run_second_list(entry.body, ctx);
      (void)entry.body.take_instructions();
      systems::run_first_list(entry.body, ctx);
      entry.body.begin_frame(ctx);
    }
    // The stubs may write only during a step, so the pointer is dropped as soon as the last body
    // has run.
    g_lines = nullptr;
    ctx.commands.clear();
    ctx.notes.clear();
  }
  // The bodies stand outside the scene: each is digested whole, its owned states with it.
  BossBattleHash hash() const {
    BossBattleHash out = hash_bodies(fight, {}, transcript_);
    StateHash h;
    // The new hash starts from the digest already there and then takes in every body under its
    // number, so the replaced part still covers what hash_bodies found. The other parts stay as
    // they were.
    h.u64(out.parts[static_cast<std::size_t>(BossBattlePart::Bodies)]);
    for (const DefBody& entry : bodies) h.add(entry.number, entry.body);
    out.parts[static_cast<std::size_t>(BossBattlePart::Bodies)] = h.value();
    return out;
  }
  const std::vector<std::string>& transcript() const { return transcript_; }

  // fight.ctx.rand points at this member, so the battle has to stay where it was built.
  Mt19937 rand;
  BossFight fight;
  std::vector<DefBody> bodies;

 private:
  std::vector<std::string> transcript_;
};

}  // namespace

std::vector<std::string> written_calls(std::uint16_t number, const BossDef& def, bool stopped) {
  std::vector<std::string> out;
  write_out(number, def.second_steps, stopped, out);
  write_out(number, def.first_steps, stopped, out);
  return out;
}

std::optional<std::vector<BossBattleFrame>> run_defs_scenario(std::string_view name, std::uint32_t frames,
                                                              std::uint32_t seed) {
  if (name != "defs") return std::nullopt;
  DefsBattle battle(seed);
  return run_frames(battle, frames);
}

}  // namespace tovel::battle::testkit
