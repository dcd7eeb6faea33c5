// Rides the scripted flag race of the synthetic race town headless for N frames, from
// the start of the race to the return beside the merchant and on, and prints one line a
// frame, "frame {n} {hash} requests={..} hud={..} world={..} save={..}": the whole hash in
// 16 hexadecimal digits, then each component's in 8. Usage:
// tovel-world-race-steps --frames N [--check FILE]
// The kept lines are regenerated with: tovel-world-race-steps --frames 760 >
// tovel-world/tests/golden/race_steps.txt
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "fnv_hash.h"
#include "race_walk.h"
#include "step_lines.h"

namespace {

using namespace tovel;

constexpr std::array<std::string_view, 4> kRaceStepParts{"requests", "hud", "world", "save"};

std::array<std::uint64_t, 4> race_step_parts(const world::testing::RaceWalk& walk) {
  const world::testing::RaceWalkFrame& f = walk.frame();
  test::Fnv fnv;
  for (const moggle::RaceCastOutput& out : f.outputs) {
    fnv.u32(out.sub_kind);
    fnv.u16(out.request.kind);
    fnv.u16(out.request.half);
    fnv.i32(out.request.value);
    fnv.vec(out.request.position);
    fnv.i32(out.gate_value);
    fnv.vec(out.position);
  }
  const std::uint64_t requests = fnv.take();
  for (const moggle::Placement& p : f.overlay) {
    fnv.vec(p.rotation);
    fnv.vec(p.translation);
  }
  for (const moggle::HudSprite& s : f.sprites) {
    fnv.u64(s.texture);
    fnv.i32(s.cell);
    fnv.f32(s.x);
    fnv.f32(s.y);
    fnv.f32(s.width);
    fnv.f32(s.height);
    fnv.u32(s.cell_width);
    fnv.u32(s.cell_height);
  }
  fnv.u16(static_cast<std::uint16_t>(f.time));
  fnv.byte(f.laps);
  for (const std::int16_t t : f.lap_times) fnv.u16(static_cast<std::uint16_t>(t));
  const std::uint64_t hud = fnv.take();
  fnv.byte(f.racing ? 1 : 0);
  fnv.byte(f.state);
  fnv.i32(f.phase);
  fnv.u16(f.intro_phase);
  fnv.vec(f.player);
  fnv.vec(f.moggle);
  fnv.byte(f.locked ? 1 : 0);
  fnv.byte(f.selector);
  for (const auto& preset : walk.world.camera.camera.presets) {
    fnv.vec(preset.eye);
    fnv.vec(preset.target);
  }
  const std::uint64_t world = fnv.take();
  fnv.bytes(walk.world.save_record.save.bytes());
  const std::uint64_t save = fnv.take();
  return {requests, hud, world, save};
}

std::string race_step_line(std::uint32_t n, const std::array<std::uint64_t, 4>& parts) {
  test::Fnv whole;
  for (const std::uint64_t p : parts) whole.u64(p);
  std::string line = fmt::format("frame {} {:016x}", n, whole.value());
  for (std::size_t i = 0; i < parts.size(); ++i)
    line += fmt::format(" {}={:08x}", kRaceStepParts[i], static_cast<std::uint32_t>(parts[i] ^ (parts[i] >> 32)));
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = test::step_args(argc, argv);
  if (!args) {
    fmt::print(stderr, "usage: tovel-world-race-steps --frames N [--check FILE]\n");
    return 2;
  }
  world::testing::RaceWalk walk;
  std::vector<std::string> lines;
  for (std::uint32_t n = 0; n < args->frames; ++n) {
    walk.step();
    lines.push_back(race_step_line(n, race_step_parts(walk)));
  }
  return test::finish_step_lines(lines, args->check, [](const std::string& kept, const std::string& now) {
    return test::joined(test::differing_hash_parts(kept, now, kRaceStepParts));
  });
}
