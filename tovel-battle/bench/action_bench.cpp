// A busy frame of the action pass: eight running actions (four members swinging basic
// attacks whose motion strikes every frame, four foes holding attack skills) and forty
// effects on a 32-slot scene (target 30 us). The peer is the same frame with every
// slot's reaction 0, so each effect is only recorded; "ratio" is the busy frame's time
// over the peer's. Allocations are counted inside the timed frames only: the scene and
// the actions are put back between frames, untimed.
#include <benchmark/benchmark.h>

#include <bit>

#include "alloc_count.h"
#include "battle_kit.h"
#include "damage_kit.h"
#include "tovel/battle/affect.h"
#include "tovel/battle/flow.h"
#include "tovel/data/lcg64.h"
#include "wall_timer.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

constexpr std::size_t kSlots = 32, kParty = 4, kActions = 8, kEffects = 40;
constexpr std::int32_t kFoeAttack = 193;

ps2f::Vec4 at(float x, float y) { return testkit::at_xy(x, y); }

struct ActionFrame {
  Tables tables = testkit::tables();
  Scene scene;
  Flow flow;
  Party party;
  std::vector<MotionInput> inputs;

  explicit ActionFrame(bool reacting) {
    SkillRow swing = testkit::skill_row({.flags = 0x02});
    swing.motion_name = {'s', 'w', 'i', 'n', 'g'};
    tables.skills[kBasicAttack] = swing;
    tables.skills[kFoeAttack] = testkit::skill_row({.flags = 0x02, .power = 30});
    flow.voiced = 1;
    testkit::SceneBuilder b;
    // The player and three members in a row, the foes in a ring around them.
    for (std::size_t i = 0; i < kParty; ++i) {
      b.slot(testkit::member_fighter(i == 0 ? 0x01 : 0x02, static_cast<std::int16_t>(i)));
      b.last().center = b.last().pos = at(100.0f * static_cast<float>(i), 0);
      b.last().hp = b.last().max_hp = 3000;
      b.last().sp = b.last().max_sp = 300;
      b.last().reaction = reacting ? (i == 0 ? kPlayerReaction : kMemberReaction) : kNoReaction;
      if (i < 3) {
        party.members[i] = i;
        party.ids[i] = static_cast<std::uint32_t>(i);
      }
    }
    party.count = 3;
    for (std::size_t i = kParty; i < kSlots; ++i) {
      b.slot(testkit::foe_fighter(i % 7 == 0 ? 0x40 : 0x20));
      const float x = 50.0f * static_cast<float>(i % 8), y = 120.0f + 60.0f * static_cast<float>(i / 8);
      b.last().center = b.last().pos = at(x, y);
      b.last().hp = b.last().max_hp = 30000;
      b.last().reaction = reacting ? kFoeReaction : kNoReaction;
    }
    scene = b.build();
    Lcg64 rand(7);
    for (std::size_t i = 0; i < kParty; ++i) {
      const Slot foe = kParty + i;
      (void)flow.start(tables, scene, i, 1, foe, kBasicAttack, kOwnStart, rand);
      scene.at(i).target = foe;
    }
    for (std::size_t i = 0; i < kActions - kParty; ++i) {
      const Slot foe = kParty + 8 + i;
      (void)flow.start(tables, scene, foe, 1, i, kFoeAttack, kOwnStart, rand);
    }
    // The members' clips swing and strike every frame; the foes' clips have no events.
    inputs.resize(kActions);
    for (std::size_t i = 0; i < kParty; ++i) inputs[i].events = {{kSwingEvent, 0}, {kHitEvent, 1}};
  }
};

struct Round {
  double ns = 0;
  std::int64_t allocations = 0;
};

// One frame: every action runs once, then the forty effects land on members and foes.
void run_frame(ActionFrame& f, const AffectEnv& env, Rand& rand, Notes& notes, FlowFrameOut& out, Round& round) {
  const std::int64_t before = tovel::bench::allocations();
  round.ns += time_ns([&] {
    for (std::size_t i = 0; i < f.flow.actions.size(); ++i) {
      (void)run_action(f.flow.actions[i], f.tables, f.scene, f.inputs[i], rand, notes, out);
    }
    for (std::size_t i = 0; i < kEffects; ++i) {
      const Slot slot = (i * 7) % kSlots;
      const Slot cause = (slot + 5) % kSlots;
      const std::uint16_t kind = i % 5 == 4 ? kHpGain : kHpLoss;
      affect::inflict(f.tables.skills, f.scene, env, slot, cause, kind,
                      {static_cast<std::int16_t>(10 + i), kBasicAttack, 0}, rand, notes);
    }
  });
  round.allocations += tovel::bench::allocations() - before;
}

void BM_ABusyActionPassFrameAgainstUnreactingSlots(benchmark::State& state) {
  ActionFrame busy(true), quiet(false);
  const Scene busy_scene = busy.scene, quiet_scene = quiet.scene;
  const std::vector<Action> busy_actions = busy.flow.actions, quiet_actions = quiet.flow.actions;
  const auto env_of = [](ActionFrame& f) {
    AffectEnv env;
    env.current_action = [&f](Slot s) { return f.flow.current_action(f.tables, f.scene, s, 0); };
    env.party = &f.party;
    env.hit_notes = true;
    return env;
  };
  const AffectEnv busy_env = env_of(busy), quiet_env = env_of(quiet);
  Lcg64 rand(99);
  Notes notes;
  notes.reserve(1024);
  FlowFrameOut out;
  out.notes.reserve(256);
  out.hit.reserve(64);
  out.resisted.reserve(64);
  out.cues.reserve(64);
  const auto clear_out = [&out] {
    out.notes.clear();
    out.hit.clear();
    out.resisted.clear();
    out.cues.clear();
  };
  Round b, q;
  std::int64_t rounds = 0;
  std::size_t busy_notes = 0;
  for (auto _ : state) {
    notes.clear();
    clear_out();
    busy.scene = busy_scene;
    busy.flow.actions = busy_actions;
    run_frame(busy, busy_env, rand, notes, out, b);
    busy_notes = notes.size();
    notes.clear();
    clear_out();
    quiet.scene = quiet_scene;
    quiet.flow.actions = quiet_actions;
    run_frame(quiet, quiet_env, rand, notes, out, q);
    ++rounds;
    state.SetIterationTime(b.ns * 1e-9 / static_cast<double>(rounds));
  }
  const double r = static_cast<double>(rounds);
  state.counters["frame_us"] = b.ns * 1e-3 / r;
  state.counters["peer_us"] = q.ns * 1e-3 / r;
  state.counters["ratio"] = b.ns / q.ns;
  state.counters["allocs_per_frame"] = static_cast<double>(b.allocations) / r;
  state.counters["peer_allocs"] = static_cast<double>(q.allocations) / r;
  state.counters["notes"] = static_cast<double>(busy_notes);
}
BENCHMARK(BM_ABusyActionPassFrameAgainstUnreactingSlots)->UseManualTime();

}  // namespace
}  // namespace tovel::battle
