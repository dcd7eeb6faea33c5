// The two combat steps of a fight's frame at the largest fight an area holds: the
// player, three members, 24 foes, 16 magic circles and 8 field objects, the members' own
// controls running as in play, the other neighbours answering at once and an effect host
// that does nothing. Each step's time is set beside its peer, the foes' part of the
// character step alone over the same 24 foes in the same run ("ratio" is both steps over
// the peer), with the heap allocations a frame of both steps makes and those of the peer.
#include <benchmark/benchmark.h>

#include "alloc_count.h"
#include "bench_timing.h"
#include "synthetic_fight.h"
#include "tovel/world/combat/foe_step.h"
#include "tovel/world/combat/frame.h"

namespace {

using namespace tovel::world;
using tovel::world::bench::time_ns;

constexpr std::size_t kFightFoes = 24, kFightCircles = 16, kFightObjects = 8;

// The harness's fight grown to the largest: a third member, then the circles and objects.
void grow_fight(testing::SyntheticFight& fight) {
  CombatState& c = fight.f.world.combat;
  const tovel::battle::Slot member = c.scene.push(c.scene.at(1), 0);
  c.enemy_states.resize(c.scene.slot_count());
  c.pairs.push_back({3, member});
  tovel::battle::FollowAi::entry(c.party_ai, member);
  c.members[member] = MemberRecord{.flag = 1, .kind = 2, .sub_id = 3};
  for (std::size_t i = 0; i < kFightCircles; ++i) testing::add_entry_slot(c, tovel::battle::EntryChains::kCircles);
  for (std::size_t i = 0; i < kFightObjects; ++i) testing::add_entry_slot(c, tovel::battle::EntryChains::kObjects);
  fight.hooks->members_play = true;
}

void BM_FightFrameTwoSteps(benchmark::State& state) {
  testing::SyntheticFight fight(kFightFoes), peer(kFightFoes);
  grow_fight(fight);
  EmptyEffectView host;
  // A few frames first, so the lists the steps reuse have their room.
  for (int i = 0; i < 30; ++i) fight.step();
  for (int i = 0; i < 30; ++i) step_foes(peer.f.world, peer.context);
  double characters_ns = 0, actions_ns = 0, peer_ns = 0;
  std::int64_t frames = 0, allocations = 0, peer_allocations = 0;
  for (auto _ : state) {
    WorldState& w = fight.f.world;
    const std::int64_t before = tovel::bench::allocations();
    FrameResult result;
    characters_ns += time_ns([&] { result = combat_step_characters(w, fight.context); });
    actions_ns += time_ns([&] { combat_step_actions(w, fight.context, host, result); });
    allocations += tovel::bench::allocations() - before;
    combat_step_late(w, fight.context, host);
    w.combat.events.clear();
    w.combat.handed_over = 0;
    const std::int64_t peer_before = tovel::bench::allocations();
    peer_ns += time_ns([&] {
      step_foes(peer.f.world, peer.context);
      benchmark::ClobberMemory();
    });
    peer_allocations += tovel::bench::allocations() - peer_before;
    peer.f.world.combat.events.clear();
    ++frames;
    state.SetIterationTime((characters_ns + actions_ns) * 1e-9 / static_cast<double>(frames));
  }
  const auto per_frame = [&](double ns) { return ns / static_cast<double>(frames) * 1e-3; };
  state.counters["characters_us"] = per_frame(characters_ns);
  state.counters["actions_us"] = per_frame(actions_ns);
  state.counters["frame_us"] = per_frame(characters_ns + actions_ns);
  state.counters["peer_foes_us"] = per_frame(peer_ns);
  state.counters["ratio"] = (characters_ns + actions_ns) / peer_ns;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["peer_allocs_per_frame"] = static_cast<double>(peer_allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_FightFrameTwoSteps)->Iterations(600)->UseManualTime();

}  // namespace
