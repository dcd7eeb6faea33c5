// One frame of the battle's shared services: 40 `Camera::in_view` tests, a shake step with
// eight busy slots, a board delivery for five members over 16 posts and 24 `weapon_info`
// lookups among 64 named blocks. The target is 20 us for the frame with no allocation in
// the steady state. Peers in the same run: the in-view tests against the two `atan2f`
// and one `sqrtf_sel` call each makes, and the lookups against a linear scan of the
// names ("ratio" is our time over the peer's).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <bit>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "party_battle.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/blocks.h"
#include "tovel/battle/camera.h"
#include "tovel/battle/party_ai.h"
#include "tovel/data/libm.h"
#include "wall_timer.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

constexpr int kPoints = 40;
constexpr int kLookups = 24;
constexpr int kBlocks = 64;
constexpr int kPosts = 16;

// Vec4 components hold the raw bits of a float, so coordinates go in as bit patterns; 1.0f becomes
// 0x3F800000.
std::uint32_t fb(float v) { return std::bit_cast<std::uint32_t>(v); }

// Hands each point back unchanged, so the world adds next to nothing to the time of the in-view
// tests.
class FlatWorld final : public BattleWorld {
 public:
  ps2f::Vec4 near_point(const ps2f::Vec4& p) const override { return p; }
};

// The inputs are built once, before timing starts. The entries of asked are views into the strings
// of names, so names must stay unchanged once they are taken.
struct Frame {
  Camera camera;
  FlatWorld world;
  std::vector<ps2f::Vec4> points;
  CameraShake shake;
  PartyAi party;
  std::vector<std::string> names;
  std::vector<WpInfos> blocks;
  std::vector<std::string_view> asked;

  Frame() {
    camera.selector = 0;
    // The peer passes the same 2 to sqrtf_sel, so both sides are set to the same square root.
    camera.sqrt_selector = 2;
    camera.presets[0].eye = {0, 0, fb(300.0f), ps2f::kOne};
    camera.presets[0].target = {fb(1000.0f), fb(200.0f), 0, ps2f::kOne};
    // The points form a spiral around the eye: the angle ends at 39 * 0.157 = 6.12 rad, just short
    // of a full turn, and the radius grows from 200 to 2540. They therefore lie in front of the
    // camera, beside it and behind it.
    for (int i = 0; i < kPoints; ++i) {
      const float a = static_cast<float>(i) * 0.157f, r = 200.0f + 60.0f * static_cast<float>(i);
      points.push_back({fb(r * std::cos(a)), fb(r * std::sin(a)), fb(50.0f), ps2f::kOne});
    }
    for (std::size_t i = 0; i < shake.slots.size(); ++i) {
      shake.slots[i] = {.frames = 30000, .angle = 0, .priority = static_cast<std::int8_t>(i % 4),
                        .kind = static_cast<std::uint8_t>(i % 3), .turning = static_cast<std::uint8_t>(i & 1)};
    }
    for (Slot s = 0; s < 5; ++s) (void)party.add_member(s);
    for (int i = 0; i < kBlocks; ++i) names.push_back(fmt::format("{:c}{:02}WpInfo", 'a' + i % 26, i));
    // Sorting has to come before the views are taken, since it moves text between the strings. The
    // blocks take over this order: a00, a26, a52, b01 and so on.
    std::ranges::sort(names);
    for (const std::string& n : names) blocks.push_back({n, 0, std::vector<qrEnemyWpInfo>(3)});
    // 5 and 64 share no factor, so the 24 picks are distinct and spread over the table (0, 5, ...
    // 60, 1, 6, ...). Each name exists, so no lookup misses.
    for (int i = 0; i < kLookups; ++i) asked.push_back(names[static_cast<std::size_t>(i * 5 % kBlocks)]);
  }
};

void BM_OneFrameOfCameraShakeBoardAndBlocks(benchmark::State& state) {
  Frame f;
  double view_ns = 0, shake_ns = 0, board_ns = 0, lookup_ns = 0, view_peer = 0, lookup_peer = 0;
  std::int64_t rounds = 0, allocations = 0;
  for (auto _ : state) {
    // The count spans only the four measured parts; the peers run after it is read again.
    const std::int64_t before = tovel::bench::allocations();
    view_ns += time_ns([&] {
      int seen = 0;
      for (const ps2f::Vec4& p : f.points) seen += f.camera.in_view(f.world, p) ? 1 : 0;
      benchmark::DoNotOptimize(seen);
    });
    shake_ns += time_ns([&] {
      f.shake.update();
      benchmark::DoNotOptimize(f.shake.offset);
    });
    board_ns += time_ns([&] {
      // Without this reset the counts of one round could carry into the next and change the work
      // measured.
      for (auto& [slot, ai] : f.party.member_ais) ai.inbox_count = 0;
      // Six of the 16 posts (i = 0, 3, ... 15) pass -1 as the third argument; the others repeat
      // the i % 5 of the second.
      for (int i = 0; i < kPosts; ++i) {
        (void)f.party.post(0x10008, static_cast<std::int16_t>(i % 5), i % 3 == 0 ? -1 : static_cast<std::int16_t>(i % 5),
                           static_cast<std::int16_t>(i & 1), 1, i, Slot{1});
      }
      f.party.step();
      benchmark::DoNotOptimize(f.party.history_next);
    });
    lookup_ns += time_ns([&] {
      std::size_t rows = 0;
      for (std::string_view n : f.asked) rows += blocks::weapon_info(f.blocks, n, 1).size();
      benchmark::DoNotOptimize(rows);
    });
    allocations += tovel::bench::allocations() - before;
    view_peer += time_ns([&] {
      // The xor uses every result, so none of the calls can be dropped as dead code.
      std::uint32_t sum = 0;
      for (const ps2f::Vec4& p : f.points) {
        sum ^= libm::atan2f(p.y, p.x) ^ libm::atan2f(f.camera.presets[0].target.y, f.camera.presets[0].target.x) ^
               libm::sqrtf_sel(2, ps2f::Vec4::dot3(p, p));
      }
      benchmark::DoNotOptimize(sum);
    });
    lookup_peer += time_ns([&] {
      std::size_t rows = 0;
      for (std::string_view n : f.asked) {
        const auto it = std::ranges::find(f.blocks, n, &WpInfos::name);
        // Each block has 3 rows, so a hit adds 3 - 1 = 2.
        if (it != f.blocks.end()) rows += it->rows.size() - 1;
      }
      benchmark::DoNotOptimize(rows);
    });
    ++rounds;
    // Passes the mean over the rounds so far, without the peers: rounds of 10 and 20 us report 10,
    // then 15.
    state.SetIterationTime((view_ns + shake_ns + board_ns + lookup_ns) * 1e-9 / static_cast<double>(rounds));
  }
  const double r = static_cast<double>(rounds);
  state.counters["frame_us"] = (view_ns + shake_ns + board_ns + lookup_ns) * 1e-3 / r;
  // View and lookup times are per call, while shake and board times are per round.
  state.counters["in_view_ns"] = view_ns / r / kPoints;
  state.counters["shake_ns"] = shake_ns / r;
  state.counters["board_ns"] = board_ns / r;
  state.counters["lookup_ns"] = lookup_ns / r / kLookups;
  state.counters["in_view_ratio"] = view_ns / view_peer;
  state.counters["lookup_ratio"] = lookup_ns / lookup_peer;
  state.counters["allocs_per_round"] = static_cast<double>(allocations) / r;
}
BENCHMARK(BM_OneFrameOfCameraShakeBoardAndBlocks)->UseManualTime();

// Three members the party AI decides for fight 24 foes for 10,000 frames: the party AI's
// part of a frame (target 60 us) beside the same frames' foe steps, with its 99th
// percentile and its allocations a frame.
std::int64_t clock_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void BM_PartyFightTenThousandFrames(benchmark::State& state) {
  constexpr std::uint32_t kFrames = 10000;
  double ai = 0, foes = 0, p99 = 0, allocations = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    testkit::PartyFight fight =
        testkit::run_party_fight(kFrames, 0, {.foes = 24, .clock = clock_ns, .allocations = tovel::bench::allocations});
    std::int64_t ai_sum = 0, foe_sum = 0;
    // Pairs the two lists by index, so foe_ns must be at least as long as ai_ns.
    for (std::size_t i = 0; i < fight.ai_ns.size(); ++i) ai_sum += fight.ai_ns[i], foe_sum += fight.foe_ns[i];
    // Only the percentile needs sorted samples. With 10,000 of them it reads index 9900, which
    // leaves 99 at or above it; the list must not be empty.
    std::sort(fight.ai_ns.begin(), fight.ai_ns.end());
    ai += static_cast<double>(ai_sum) / kFrames;
    foes += static_cast<double>(foe_sum) / kFrames;
    // Adds up one percentile per fight, so the counter is the mean of the fights' percentiles, not
    // that of the pooled frames.
    p99 += static_cast<double>(fight.ai_ns[fight.ai_ns.size() * 99 / 100]);
    allocations += static_cast<double>(fight.ai_allocations) / kFrames;
    ++rounds;
    state.SetIterationTime(ai * 1e-9 / static_cast<double>(rounds));
  }
  const double r = static_cast<double>(rounds);
  state.counters["ai_us"] = ai * 1e-3 / r;
  state.counters["ai_p99_us"] = p99 * 1e-3 / r;
  state.counters["foes_us"] = foes * 1e-3 / r;
  state.counters["ratio"] = ai / foes;
  state.counters["allocs_per_frame"] = allocations / r;
}
// The reported time is one frame's, though an iteration plays a whole fight. Left to choose, the
// library would repeat until those small times filled its minimum: at 60 us, 0.5 s takes over
// 8,000 fights.
BENCHMARK(BM_PartyFightTenThousandFrames)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace tovel::battle
