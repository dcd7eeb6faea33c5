// A scripted final-boss sequence of 120 frames kept as a golden trace: the requests that
// start each weapon's own copy and its mirrored one, the boss code's scripted updates, the
// battle's objects leaving, and each frame's pool, anchors, generators and requests.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>

#include "golden_file.h"
#include "particle_fixture.h"
#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/boss/mirror.h"
#include "tovel/effect/boss/requests.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"

namespace tovel::effect::boss {
namespace {

using test::bits;
using test::point;
namespace zb = battle::zenthra;

// The updates below are handed only their weapon's state, so they read the frame from here. The
// test's loop uses it as its counter.
int g_frame = 0;

float f(int n) { return float(n); }

// The boss code's stand-ins: the shots fly and the first strikes at frame 40; the bolt
// changes every fifth frame and lands at 30; the ball drifts; the pillar shows from 20.
bool fly_volley(zb::Volley& v) {
  // Shot j keeps its x and climbs with the frames: at frame 40 shot 1 stands at (10, 200, 50).
  for (std::size_t j = 0; j < v.shots.size(); ++j) v.shots[j].position = point(f(10 * int(j)), f(5 * g_frame), 50);
  if (g_frame == 40 && !v.shots.empty()) v.shots[0].hit = true;
  // The four updates answer false from frames 60, 80, 100 and 110, so each kind's end falls on a
  // frame of its own within the 120 traced.
  return g_frame < 60;
}
bool flash_thunder(zb::Thunder& t) {
  t.active = 1;
  t.value = 260;
  t.position = point(100, 200, 0);
  if (g_frame % 5 == 0) ++t.changes;
  t.landing = g_frame >= 30 ? 1 : 0;
  return g_frame < 80;
}
bool drift_ball(zb::MagicBall& b) {
  b.points = {{point(f(g_frame), 0, 0), point(0, f(g_frame), 0)}, {point(1, 1, f(g_frame)), point(2, 2, 2)}};
  b.position = point(f(g_frame), 0, 0);
  return g_frame < 100;
}
bool raise_hell(zb::HellPillar& h) {
  h.visible = g_frame >= 20 ? 1 : 0;
  // The points move before the pillar shows too: at frame 10 the last one stands at z 40, though
  // visible is still 0.
  for (std::uint32_t k = 0; k < 5; ++k) h.points[k] = point(0, 0, f(g_frame * int(k)));
  return g_frame < 110;
}

std::uint32_t hash_anchors(const Elements& e) {
  // Sorting by key makes the hash depend on the anchors alone and not on the order in which their
  // container yields them. The mixing is that of FNV-1a, taken a whole word at a time; with no
  // anchors it gives the seed, 811c9dc5 in the trace.
  const std::map<std::int32_t, ps2f::Vec4> sorted(e.anchors.begin(), e.anchors.end());
  std::uint32_t h = 2166136261u;
  for (const auto& [k, p] : sorted)
    for (const std::uint32_t w : {std::uint32_t(k), p.x, p.y, p.z, p.w}) h = (h ^ w) * 16777619u;
  return h;
}

BossSnapshot battle_objects(int frame) {
  BossSnapshot s;
  if (frame >= 90) return s;  // the battle's objects are gone
  // The numbers 11 to 14 are the ones the requests of frame 10 name in their first word, so the
  // two places have to change together.
  s.objects.emplace_back(11, zb::Volley{{{point(f(frame), 1, 1)}, {point(1, f(frame), 1)}}});
  zb::Thunder t;
  t.active = 1;
  t.value = 300 + frame;
  // Whole division: the count goes up on every seventh frame, so frame 20 gives 2.
  t.changes = std::uint32_t(frame / 7);
  s.objects.emplace_back(12, t);
  s.objects.emplace_back(13, zb::MagicBall{{{point(3, 3, f(frame)), point(4, 4, 4)}}, {}, {}, 0});
  zb::HellPillar h;
  h.points[2] = point(f(frame), 0, 0);
  s.objects.emplace_back(14, h);
  s.anchors.push_back({2, std::uint8_t(frame % 4), 0, point(f(frame), 0, 0)});
  return s;
}

TEST(ZenthraTrace, AScriptedFinalBossSequenceKeepsItsTrace) {
  test::TaskRig rig;
  auto& t = rig.world.files.boss_generators;
  const particle::GeneratorRow row = test::emitting_row(1.0f);
  for (const std::uint32_t r : {0x5EF1B0u, 0x5EF1E8u, 0x5EF220u, 0x5EFBB0u, 0x5EFBE8u, 0x5EFC58u, 0x5EFC20u}) t.rows[r] = row;
  // The world's own pool, so that the requests, start_boss and start_2 work on the same entries.
  BossFxPool& pool = rig.world.boss_fx;
  pool.updates = {fly_volley, flash_thunder, drift_ball, raise_hell};
  const auto ask = [&](std::uint8_t kind, std::vector<std::uint32_t> words) {
    EffectCx cx = rig.cx();
    return request(pool, cx, rig.world.files.boss_generators, {kind, std::move(words)});
  };
  std::vector<std::string> lines;
  for (g_frame = 0; g_frame < 120; ++g_frame) {
    std::string started;
    if (g_frame == 0)
      for (const auto& [kind, words] : std::vector<std::pair<std::uint8_t, std::vector<std::uint32_t>>>{
               {12, {1, 3}}, {14, {2}}, {16, {3}}, {18, {4}}})
        started += fmt::format(" {}:{}", kind, ask(kind, words));
    if (g_frame == 10)
      for (const auto& [kind, words] : std::vector<std::pair<std::uint8_t, std::vector<std::uint32_t>>>{
               {13, {11, 2}}, {15, {12}}, {17, {13}}, {19, {14}}})
        started += fmt::format(" {}:{}", kind, ask(kind, words));
    // The boss passes come first, so what they start or move is there for the element and particle
    // passes of the same frame. Another order can change the trace.
    rig.world.start_boss(rig.host);
    EffectCx cx = rig.cx();
    start_2(pool, rig.world.elements, cx, rig.world.files.boss_generators, battle_objects(g_frame));
    rig.world.update(rig.host);
    rig.world.update_particles(rig.host);
    std::array<int, 4> kinds{};
    // The kinds from kVolley to kHell index the four counts by their distance from kVolley; other
    // entries are left out.
    for (const BossFx& e : pool.entries)
      if (e.kind() >= fx_kind::kVolley && e.kind() <= fx_kind::kHell) ++kinds[e.kind() - fx_kind::kVolley];
    // Unlike the anchors, the requests are hashed in the order they stand, so a reordering alone
    // changes the line.
    std::uint32_t requests = 2166136261u;
    for (const HostRequest& r : rig.world.requests) requests = (requests ^ test::request_hash(r)) * 16777619u;
    lines.push_back(fmt::format(
        "frame {:3}:{} volleys {} thunder {} balls {} pillars {}, anchors {} {:08x}, generators {}, particles {}, "
        "requests {} {:08x}, battle draws {}",
        g_frame, started, kinds[0], kinds[1], kinds[2], kinds[3], rig.world.elements.anchors.size(),
        hash_anchors(rig.world.elements), rig.world.particles.live.size(),
        std::count_if(rig.world.particles.pool.begin(), rig.world.particles.pool.end(),
                      [](const auto& p) { return !p.free(); }),
        rig.world.requests.size(), requests, rig.host.battle_draws));
  }
  test::expect_golden(lines, "zenthra_sequence.txt");
}

}  // namespace
}  // namespace tovel::effect::boss
