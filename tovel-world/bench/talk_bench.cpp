// The talk lookup runs every frame. Measured: one lookup of a world with 8 battle
// characters and 30 people of the cast around the player, with the allocations it makes
// once its lists have grown ("allocs" per lookup); and the talk step's distance sort of
// the same candidates: its stable insertion over the filled-in distances against its
// peer, std::stable_sort of the same distances, in the same run ("ratio" is insertion
// time over peer time), with the whole sort's time beside them ("sort_ns": the square
// roots and bearings included).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "alloc_count.h"
#include "bench_timing.h"
#include "load_fakes.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/world.h"


namespace {

using namespace tovel;
using namespace tovel::world;
using tovel::world::bench::time_ns;

std::uint32_t fbits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Thirty townspeople in a ring of widening radius around the player.
class Crowd final : public NpcCast {
 public:
  Crowd() {
    for (std::int32_t i = 0; i < 30; ++i) {
      TalkTarget t;
      t.kind = static_cast<std::uint16_t>(CharTag::Npc);
      t.id = i;
      const float r = 80.0f + 60.0f * static_cast<float>(i);
      const float a = 0.7f * static_cast<float>(i);
      t.offset = {fbits(r * std::cos(a)), fbits(r * std::sin(a)), 0, fbits(1.0f)};
      t.flags = i % 3 == 0 ? 0x08u : 0x400u;
      t.radius = fbits(30.0f);
      people.push_back(t);
      entries.push_back({0, {i, static_cast<std::uint16_t>(i), i}});
    }
  }
  void talk_targets(TalkTargets& targets) override {
    targets.list.insert(targets.list.end(), people.begin(), people.end());
  }
  std::vector<TalkTarget> people;
};

// The player, two members and five foes in the scene.
WorldState busy_world() {
  WorldState world;
  world.save_record.save = SaveData::zeroed();
  world.area = std::make_unique<tovel::world::testing::RecordingArea>(AreaType::Field, 0);
  world.place.kind = 1;
  world.volume = 2;
  auto& scene = world.combat.scene;
  scene.slots.resize(8);
  for (std::size_t i = 0; i < 8; ++i) {
    battle::Chara& c = scene.slots[i];
    const bool party = i < 3;
    c.head().flags = party ? 0x01 : 0x20;
    c.head().char_id = static_cast<std::int16_t>(i);
    const float r = 150.0f * static_cast<float>(i);
    c.pos = {fbits(r), fbits(0.5f * r), 0, fbits(1.0f)};
    (party ? scene.party : scene.foes).push_back(i);
  }
  world.combat.player_slot = 0;
  world.combat.party_ai.follow_ais[0].rot.z = fbits(1.5707963f);
  for (std::size_t i = 0; i < 3; ++i) world.combat.party.members[i] = i;
  world.combat.party.count = 3;
  world.talk.settle = 5;
  return world;
}

void BM_TalkLookup(benchmark::State& state) {
  WorldState world = busy_world();
  Crowd crowd;
  std::uint8_t cycle = 0;
  // Let the lists grow before anything is counted.
  for (int i = 0; i < 4; ++i) world.talk_lookup(0, 0, crowd);
  world.host_requests.reserve(16);
  std::size_t frames = 0;
  std::int64_t allocations = 0;
  for (auto _ : state) {
    world.host_requests.clear();
    cycle ^= 0x80;
    const std::int64_t before = tovel::bench::allocations();
    world.talk_lookup(0, cycle, crowd);
    allocations += tovel::bench::allocations() - before;
    ++frames;
  }
  state.counters["candidates"] = static_cast<double>(world.talk_scratch.candidates.size());
  state.counters["allocs"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_TalkLookup)->Unit(benchmark::kMicrosecond);

void BM_SortAgainstStableSort(benchmark::State& state) {
  WorldState world = busy_world();
  Crowd crowd;
  world.talk_lookup(0, 0, crowd);
  std::vector<TalkCandidate> candidates = world.talk_scratch.candidates;
  const Talker talker{.volume = 2};
  std::vector<std::size_t> order, peer;
  order.reserve(64);
  peer.reserve(64);

  constexpr int kRounds = 256;
  double sort_ns = 0, order_ns = 0, peer_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    sort_ns += time_ns([&] {
      for (int i = 0; i < kRounds; ++i) {
        sort_by_distance(talker, candidates, order);
        benchmark::DoNotOptimize(order.data());
      }
    });
    order_ns += time_ns([&] {
      for (int i = 0; i < kRounds; ++i) {
        order_by_distance(candidates, order);
        benchmark::DoNotOptimize(order.data());
      }
    });
    // The peer sorts the same kept distances, already computed.
    peer_ns += time_ns([&] {
      for (int i = 0; i < kRounds; ++i) {
        peer.clear();
        for (std::size_t k = 0; k < candidates.size(); ++k) {
          if (ps2f::le(candidates[k].distance, 0x453B8000u)) peer.push_back(k);
        }
        std::stable_sort(peer.begin(), peer.end(), [&](std::size_t a, std::size_t b) {
          return ps2f::lt(candidates[a].distance, candidates[b].distance);
        });
        benchmark::DoNotOptimize(peer.data());
      }
    });
    done += kRounds;
    state.SetIterationTime((order_ns + peer_ns) * 1e-9 / static_cast<double>(done / kRounds));
  }
  state.counters["sort_ns"] = sort_ns / static_cast<double>(done);
  state.counters["order_ns"] = order_ns / static_cast<double>(done);
  state.counters["stable_sort_ns"] = peer_ns / static_cast<double>(done);
  state.counters["ratio"] = order_ns / peer_ns;
  state.counters["kept"] = static_cast<double>(order.size());
}
BENCHMARK(BM_SortAgainstStableSort)->UseManualTime();

}  // namespace
