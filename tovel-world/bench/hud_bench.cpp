// The target display places a marker for every target each frame. Measured in the same
// run: `hud_placement` of eight party and foe slots around the player through a turned
// camera, against its peer, the bare arithmetic of a placement (the three points through
// `gs_transform_point` and the arrow's sine and cosine) on the same slots, without the
// world's wrap, projection windows, camera choice or marker search ("ratio" is the
// placement's time over the peer's). The target is 2 us a call; "allocs" counts the heap
// allocations of the placements.
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cstdint>

#include "alloc_count.h"
#include "bench_timing.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/screen.h"
#include "tovel/world/world.h"
#include "world_fakes.h"

namespace {

using namespace tovel;
using namespace tovel::world;
using tovel::world::bench::time_ns;

std::uint32_t hud_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

constexpr std::size_t kHudSlots = 8;

// The player at slot 0 and seven characters around it, one across the seam, the camera
// looking level along +y from behind the player and turned by its yaw.
WorldState hud_world() {
  TownParts parts{.volume = 1, .town = std::make_unique<testing::BareArea>()};
  WorldState world = WorldState::make(std::move(parts));
  CombatState& c = world.combat;
  c.scene.slots.resize(kHudSlots);
  c.slot_status.assign(kHudSlots, 0);
  for (std::size_t i = 0; i < kHudSlots; ++i) {
    battle::Chara& chara = c.scene.slots[i];
    const float x = i == 7 ? -23800.0f : 1792.0f + 40.0f * static_cast<float>(i);
    chara.pos = {hud_bits(x), hud_bits(2400.0f + 35.0f * static_cast<float>(i)), hud_bits(15.0f), hud_bits(1.0f)};
    battle::CharaHead& head = chara.head();
    head.char_id = static_cast<std::int16_t>(i);
    head.word24 = static_cast<std::int32_t>(hud_bits(100.0f + static_cast<float>(i)));
    head.flags = i < 4 ? 1u : 0x20u;
    (i < 4 ? c.scene.party : c.scene.foes).push_back(i);
    c.pairs.push_back({static_cast<std::int32_t>(i), i});
  }
  c.player_slot = 0;
  c.party_ai.follow_ais[0] = {};
  ps2f::Mat4 m = ps2f::Mat4::identity();
  m[1] = {0, 0, hud_bits(1.0f), 0};
  m[2] = {hud_bits(0.5f), hud_bits(-1.0f), 0, 0};
  m[3] = {0, hud_bits(1900.0f), hud_bits(-2000.0f), hud_bits(1.0f)};
  world.camera.view_projection = m;
  world.camera.camera.presets[0].yaw_radians = hud_bits(0.3f);
  return world;
}

// The peer: a placement's arithmetic alone.
struct HudBare {
  chara::GsPoint mid, top, head;
  std::uint32_t sin = 0, cos = 0;
};
HudBare hud_bare(const ps2f::Mat4& vp, const ps2f::Vec4& at, std::uint32_t height, std::uint32_t angle) {
  const auto raised = [&](std::uint32_t rise) { return ps2f::Vec4{at.x, at.y, ps2f::add(at.z, rise), at.w}; };
  return {chara::gs_transform_point(vp, raised(ps2f::mul(0x3EE66666u, height))),
          chara::gs_transform_point(vp, raised(0x43200000u)),
          chara::gs_transform_point(vp, raised(ps2f::mul(0x3F666666u, height))), libm::sinf(angle),
          libm::cosf(angle)};
}

void BM_HudPlacementAgainstBareProjection(benchmark::State& state) {
  const WorldState world = hud_world();
  constexpr int kRounds = 64;
  double hud_ns = 0, peer_ns = 0;
  std::int64_t calls = 0, allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    hud_ns += time_ns([&] {
      for (int r = 0; r < kRounds; ++r) {
        for (std::uint64_t slot = 0; slot < kHudSlots; ++slot) benchmark::DoNotOptimize(world.hud_placement(slot));
      }
    });
    allocations += tovel::bench::allocations() - before;
    peer_ns += time_ns([&] {
      for (int r = 0; r < kRounds; ++r) {
        for (std::size_t slot = 0; slot < kHudSlots; ++slot) {
          const battle::Chara& c = world.combat.scene.slots[slot];
          benchmark::DoNotOptimize(hud_bare(world.camera.view_projection, c.pos, static_cast<std::uint32_t>(c.head().word24),
                                            static_cast<std::uint32_t>(slot) << 20));
        }
      }
    });
    calls += kRounds * static_cast<std::int64_t>(kHudSlots);
    state.SetIterationTime((hud_ns + peer_ns) * 1e-9 / static_cast<double>(calls / kRounds));
  }
  if (!world.hud_placement(1) || !world.hud_placement(1)->on_screen) std::abort();
  state.counters["hud_us"] = hud_ns * 1e-3 / static_cast<double>(calls);
  state.counters["peer_us"] = peer_ns * 1e-3 / static_cast<double>(calls);
  state.counters["ratio"] = hud_ns / peer_ns;
  state.counters["allocs"] = static_cast<double>(allocations) / static_cast<double>(calls);
}
BENCHMARK(BM_HudPlacementAgainstBareProjection)->UseManualTime();

}  // namespace
