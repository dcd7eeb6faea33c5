// One frame of a fight's non-model drawing: twelve blades swinging, each trail a ring of
// 32 segments filled with Bezier points, both ribbons and their draw items, and eight
// idle gimmicks stepped through the entry step. The target is 60 us a frame. The peer is
// the same trail work in host floats (ageing, the swing's new segment, the curve point
// and the ribbons) over twelve rings of 32 in the same run; "ratio" is our time over the
// peer's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "entry_kit.h"
#include "wall_timer.h"
#include "tovel/battle/gimetc.h"
#include "tovel/battle/gimmick.h"
#include "tovel/battle/spawn.h"
#include "tovel/battle/weapon.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

// Runs twelve weapon trails and a small stage of gimmicks through one frame, then the same number
// of float trails as the peer. A single frame counter drives both sides: it sets the sweep angle
// of the blades and, through the same formula, the angle given to the float trails. Each float
// trail ages its ring, adds a segment, inserts a curve point and then walks the links to build its
// two ribbons, in that order. The gimmick stage is wired together once and only stepped
// afterwards.
constexpr int kTrails = 12;
constexpr std::uint16_t kLife = 16;

std::uint32_t bench_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

WeaponTrailRow bench_blade(int n) {
  WeaponTrailRow r;
  r.node = {'R', '_', 'H', 'A', 'N', 'D'};
  const float reach = 80.0f + 5.0f * static_cast<float>(n);
  // Only the first two points count, as point_count is 2: one at 10 and one at the reach, which
  // runs from 80 for blade 0 to 135 for blade 11.
  r.points = {ps2f::Vec4{bench_bits(10.0f), 0, 0, ps2f::kOne}, ps2f::Vec4{bench_bits(reach), 0, 0, ps2f::kOne}, {}, {}};
  // Swing slot 0, both ribbons, fixed colours, Bezier fill.
  r.flags = 0x80u | 4u | 8u | 1u | 0x20u;
  r.life = kLife;
  r.subdivisions = 1;
  r.point_count = 2;
  r.glow_size = bench_bits(1.0f);
  r.tension = bench_bits(0.5f);
  return r;
}

// The hand sweeps about z, 0.1 radians a frame.
struct BenchSweep final : TrailCallbacks {
  std::uint32_t frame = 0;
  std::optional<ps2f::Mat4> node_matrix(std::span<const std::uint8_t>, bool) override {
    // The angle runs from 0 to 5.9 radians over 60 frames and then starts again at 0. The node
    // name is ignored, so any blade gets this matrix.
    return ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), bench_bits(0.1f * static_cast<float>(frame % 60)));
  }
};

// The area's rows 0 to 44 with their gimmick kinds.
void bench_rows(GimmickTable& table) {
  for (std::size_t i = 0; i < table.gimmicks.size(); ++i) {
    std::optional<EntryFunc>& f = table.gimmicks[i].func;
    // The limits rise, so the first that fits decides: row 17 passes over 14 and 16 and becomes
    // GimSymbol, and rows from 38 on fall through to GimIdol.
    if (i <= 14) f = EntryFunc::GimBox;
    else if (i <= 16) f = EntryFunc::GimCircle;
    else if (i <= 18) f = EntryFunc::GimSymbol;
    else if (i <= 21) f = EntryFunc::GimEtc;
    else if (i <= 37) f = EntryFunc::GimFood;
    else f = EntryFunc::GimIdol;
  }
}

class BenchSeen final : public EntryWorld {
 public:
  bool on_screen(const ps2f::Vec4&) override { return true; }
  bool near_listener(const ps2f::Vec4&) override { return true; }
};

struct GimmickStage {
  testkit::EntryArea area;
  BenchSeen seen;
  GimmickArea gimmicks;
  DefaultEntryObject inner;
  // Built from inner and gimmicks, so both must be declared above it. The constructor also stores
  // the addresses of seen and hooks inside other members, so a stage must stay where it was built
  // and not be copied or moved.
  BattleEntryObject hooks{inner, enemy_motion::FoeFrame{}, gimmicks.stepper(), gimmicks.builder()};
  std::vector<Slot> slots;

  GimmickStage() {
    bench_rows(area.gimmicks);
    area.cx.world = &seen;
    gimmicks.hooks = &hooks;
    // Four boxes (0, 2, 6, 13), then one each of symbol, food, idol and etc; the row number also
    // spreads them out, 100 units per row.
    for (const std::int32_t row : {0, 2, 6, 13, 17, 22, 38, 20}) {
      EntryPlacement p = area.at(100.0f * static_cast<float>(row), 50.0f, 1, row);
      p.group_kind = -1;
      p.mode = 1;
      p.key = area.chains.key;
      p.ground = 0;
      slots.push_back(entry::spawn_object(area.chains, area.cx, hooks, p));
    }
  }
  void step() {
    // Requests are dropped at the start of a frame, so the list holds those of one frame at most.
    gimmicks.requests.clear();
    for (const Slot s : slots) gimmick::step(gimmicks, area.chains, area.cx, s);
  }
};

// The same trail work in host floats: a ring of 32 segments of two points.
struct HostSegment {
  std::array<std::array<float, 3>, 2> p{};
  std::array<std::uint32_t, 2> colour{};
  float fade = 1.0f;
  int life = 0;
  // Index of the next older segment in the ring, or -1 at the end of the chain.
  int older = -1;
};
struct HostRibbon {
  std::array<float, 3> a, b;
  std::uint32_t ca, cb;
  std::uint8_t cont;
};
struct HostTrail {
  std::array<HostSegment, 32> ring{};
  int newest = -1;
  float reach = 0;
  std::vector<HostRibbon> list_a, list_b;

  static std::uint32_t alpha(std::uint32_t c, float f) {
    // Scales the top byte and leaves the other 24 bits alone. The result is truncated: 0x80 at
    // 0.975 is 124.8 and becomes 124, and at 1.1 it becomes 140.
    const int a = std::clamp(static_cast<int>(static_cast<float>(c >> 24) * f), 0, 255);
    return (c & 0xFFFFFFu) | (static_cast<std::uint32_t>(a) << 24);
  }
  // Returns the first free slot (life 0), or else the one with the least life left, the lowest
  // index winning a tie. Lives of 5, 4, 3 with none free would give the third.
  int take() {
    int oldest = 0;
    for (int i = 0; i < 32; ++i) {
      if (ring[static_cast<std::size_t>(i)].life == 0) return i;
      if (ring[static_cast<std::size_t>(i)].life < ring[static_cast<std::size_t>(oldest)].life) oldest = i;
    }
    return oldest;
  }
  void frame(float angle) {
    // Ageing comes first, so slots that run out in this frame can be taken again below. The fade
    // is applied to the already faded colour, so alpha drops faster than fade itself: 128, 124,
    // 117 while fade goes 1, 0.975, 0.95.
    for (HostSegment& s : ring) {
      if (s.life == 0) continue;
      s.fade = std::max(0.0f, s.fade - 0.4f / kLife);
      for (std::uint32_t& c : s.colour) c = alpha(c, s.fade);
      --s.life;
    }
    const int k = take();
    HostSegment& s = ring[static_cast<std::size_t>(k)];
    const float c = std::cos(angle), sn = std::sin(angle);
    s = HostSegment{};
    s.p[0] = {10.0f * c, 10.0f * sn, 0};
    s.p[1] = {reach * c, reach * sn, 0};
    s.colour = {0x80FFFFFFu, 0x80FFFFFFu};
    s.life = kLife;
    // The link must be taken before newest moves on to k, or the segment would point at itself.
    s.older = newest;
    newest = k;
    // The curve point between the newest four.
    std::array<int, 4> n{newest, -1, -1, -1};
    for (std::size_t i = 1; i < 4 && n[i - 1] >= 0; ++i) n[i] = ring[static_cast<std::size_t>(n[i - 1])].older;
    // Four linked segments exist from the fourth frame on; before that no curve point is made.
    if (n[3] >= 0) {
      const int m = take();
      HostSegment& in = ring[static_cast<std::size_t>(m)];
      for (std::size_t p = 0; p < 2; ++p) {
        for (std::size_t x = 0; x < 3; ++x) {
          const float t = 0.5f, u = 0.5f;
          // Cubic Bezier weights, which at t = 0.5 are 1/8, 3/8, 3/8 and 1/8: coordinates 0, 8,
          // 16, 24 give 12.
          in.p[p][x] = u * u * u * ring[static_cast<std::size_t>(n[0])].p[p][x] +
                       3 * t * u * u * ring[static_cast<std::size_t>(n[1])].p[p][x] +
                       3 * t * t * u * ring[static_cast<std::size_t>(n[2])].p[p][x] +
                       t * t * t * ring[static_cast<std::size_t>(n[3])].p[p][x];
        }
      }
      in.colour = {0x80FFFFFFu, 0x80FFFFFFu};
      // One less than a new segment, which matches the life left in n[1], the neighbour it is
      // linked behind, so the two run out together.
      in.life = kLife - 1;
      in.older = n[2];
      ring[static_cast<std::size_t>(n[1])].older = m;
    }
    list_a.clear();
    list_b.clear();
    std::uint8_t cont = 0;
    int at = newest;
    // Links are not cleared when a segment dies and its slot may be taken again, so the count
    // limit keeps the walk finite whatever the links say.
    for (int count = 0; at >= 0 && count < 32; ++count) {
      const HostSegment& g = ring[static_cast<std::size_t>(at)];
      if (g.life == 0) break;
      list_a.push_back({g.p[0], g.p[1], g.colour[0], g.colour[1], cont});
      list_b.push_back({g.p[0], g.p[1], alpha(g.colour[0], 1.1f), alpha(g.colour[1], 1.1f), cont});
      cont = 1;
      at = g.older;
    }
  }
};

void BM_TrailsAndGimmicksFrame(benchmark::State& state) {
  std::vector<WeaponTrailRow> rows;
  for (int i = 0; i < kTrails; ++i) rows.push_back(bench_blade(i));
  std::vector<WeaponTrail> trails = WeaponTrail::from_rows(rows);
  BenchSweep cb;
  GimmickStage stage;
  std::vector<HostTrail> host(kTrails);
  for (int i = 0; i < kTrails; ++i) host[static_cast<std::size_t>(i)].reach = 80.0f + 5.0f * static_cast<float>(i);
  std::int16_t frame = 0;
  auto ours_frame = [&] {
    cb.frame = static_cast<std::uint32_t>(frame);
    TrailDrawList out;
    WeaponTrail::step(trails, Swing{.kind = 6, .frame = frame, .slot = 0, .on = 1}, cb, out);
    stage.step();
    benchmark::DoNotOptimize(out.items.data());
  };
  // The first frames fill the rings.
  for (; frame < 40; ++frame) ours_frame();
  double ours = 0, peer = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    ours += time_ns(ours_frame);
    const float angle = 0.1f * static_cast<float>(frame % 60);
    peer += time_ns([&] {
      for (HostTrail& t : host) t.frame(angle);
      benchmark::DoNotOptimize(host.data());
    });
    // Restarts well below the 16-bit limit of 32767. Going from 30000 to 1 keeps the sweep
    // unbroken, as 30000 % 60 is 0 and 1 follows it.
    frame = static_cast<std::int16_t>(frame == 30000 ? 1 : frame + 1);
    ++rounds;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(rounds));
  }
  const double r = static_cast<double>(rounds);
  state.counters["frame_us"] = ours * 1e-3 / r;
  state.counters["host_float_us"] = peer * 1e-3 / r;
  state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_TrailsAndGimmicksFrame)->UseManualTime();

}  // namespace
}  // namespace tovel::battle
