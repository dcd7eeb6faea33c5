// Zenthra's hell stepped by the engine itself under its own host, with a seeded source:
// it answers true while it lives and false at its end, its cues are sounds at their
// volumes, its fades move the host's screen values back, and a run is the same every time.
#include <gtest/gtest.h>

#include <unordered_map>
#include <vector>

#include "task_fixture.h"
#include "tovel/battle/boss/zenthra/effect_codes.h"
#include "tovel/data/mt19937.h"
#include "tovel/effect/context.h"
#include "tovel/effect/host.h"
#include "tovel/effect/zenthra_hell.h"

namespace tovel::effect::zenthra {
namespace {

namespace hell = battle::zenthra::hell;
using test::point;

struct HellRun {
  std::uint32_t alive_frames = 0;
  std::vector<HostRequest> requests;
  HellScreen screen;
  std::vector<ps2f::Vec4> anchors;
  std::size_t generators = 0;
};

HellRun run_engine_hell(std::int32_t variant, bool with_rows = false) {
  test::TaskRig rig;
  if (with_rows) {
    // The opening's first effect (2, variant 0) is code 2 × 256 + 20, with a record row of its own.
    const zb::EffectRows rows = *zb::effect_rows(2 * 256 + 20);
    rig.world.files.boss_generators.rows[zb::kRecordTables[rows.record_table] + 56u * rows.record_row] =
        rig.world.files.particle_tables.generators.at(0);
  }
  Mt19937 rand;
  const auto lookup = [](std::string_view) { return battle::AnimInfo{40, 0}; };
  hell::Hell h = hell::make(rand, point(0, 0, 0), point(0, 0, 0), 1, 2, variant, lookup);
  std::unordered_map<std::uint32_t, std::uint32_t> owners;
  HellRun run;
  for (int f = 0; f < 3000; ++f) {
    EffectCx cx = rig.cx();
    const bool alive = step_engine_hell(h, rand, run.screen, rig.world.elements, cx, rig.world.files.boss_generators,
                                        owners);
    if (f == 100) {
      for (std::uint32_t k = 0; k < 5; ++k) {
        run.anchors.push_back(rig.world.elements.anchors.at(std::int32_t(0x40060000u + k)));
      }
    }
    if (!alive) break;
    ++run.alive_frames;
  }
  run.requests = rig.world.requests;
  run.generators = rig.world.particles.live.size();
  return run;
}

TEST(ZenthraHellEngine, TheHellRunsToItsEndWithItsCuesAsSoundsAndTheScreenBack) {
  for (const std::int32_t variant : {0, 2, 3}) {
    SCOPED_TRACE(variant);
    const HellRun a = run_engine_hell(variant), b = run_engine_hell(variant);
    EXPECT_EQ(a.alive_frames, b.alive_frames);
    EXPECT_EQ(a.requests, b.requests);
    // The opening's 71 frames, the rings' journey and the closing clip's 40.
    EXPECT_GT(a.alive_frames, 71u + 40u);
    EXPECT_LT(a.alive_frames, 3000u);
    ASSERT_FALSE(a.requests.empty());
    for (const HostRequest& r : a.requests) EXPECT_EQ(r.tag(), tag::kSoundWith);
    // The first cue of the opening and the three of the blow.
    EXPECT_EQ(a.requests.front(), (HostRequest{{tag::kSoundWith, 174, 36}}));
    std::size_t blow = 0;
    for (const HostRequest& r : a.requests) {
      blow += r == HostRequest{{tag::kSoundWith, 69, 60}} || r == HostRequest{{tag::kSoundWith, 35, 48}};
    }
    EXPECT_EQ(blow, 2u);
    // The closing fades the tint down past the hell's mark and leaves the scale at 1.0.
    EXPECT_LE(a.screen.whole, 0x3080807F);
    EXPECT_EQ(a.screen.fraction, 0x3F800000);
    // The rings are out on their path as anchors.
    ASSERT_EQ(a.anchors.size(), 5u);
    EXPECT_NE(a.anchors[0], a.anchors[1]);
    // A start whose code the tables hold starts its generator; the others start nothing.
    EXPECT_EQ(a.generators, 0u);
  }
  EXPECT_GT(run_engine_hell(0, true).generators, 0u);
}

}  // namespace
}  // namespace tovel::effect::zenthra
