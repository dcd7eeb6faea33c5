// Steps one Moggle headless for N frames in a small town of markers: it roams between
// its waypoints, is fed once at frame 10 and changes into a form from frame 150, its
// models (the town's files, one block each) drawn into a recording target every frame. Prints one line a frame, "frame {n} {hash}
// creature={..} draws={..} save={..}": the whole hash in 16 hexadecimal digits, then
// each component's in 8. Usage: tovel-world-moggle-steps --frames N [--check FILE]
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "../moggle/moggle_fixture.h"
#include "body_recording.h"
#include "fnv_hash.h"
#include "moggle_models.h"
#include "step_lines.h"
#include "tovel/data/fatal.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/hit.h"
#include "tovel/world/moggle/behaviour.h"

namespace {

using namespace tovel;
using moggle::testing::point;

// The order must match the array Town::frame returns: moggle_line pairs names with values by
// index, and the check callback looks for the same names in the kept lines.
constexpr std::array<std::string_view, 3> kMoggleParts{"creature", "draws", "save"};

using test::Fnv;

// A model of the town's files; the program stops when it is missing.
moggle::PropRef town_model(const ArchiveRef& files, std::string_view name) {
  // A null archive is turned into the same kind of error as a failed load, so the one test below
  // handles both.
  auto prop = files ? chara::load_prop(*files, name, "CMP_trall") : std::unexpected(std::string("no archive"));
  if (!prop) fatal("the headless Moggle's model is missing");
  return std::make_shared<const chara::Prop>(std::move(*prop));
}

// The Moggle and what it acts on, kept for the whole run. Each frame starts from the state the
// last one left, the two random generators included, so a changed number of random draws in one
// frame can alter the frames after it.
struct Town {
  ArchiveRef files = test::moggle_town_archive();
  hit::HitSet hits = hit::HitSet::make(0, {});
  moggle::testing::MapMarkers markers;
  SaveData save = SaveData::zeroed();
  battle::Camera camera;
  Lcg64 random{2026};
  Mt19937 rand;
  test::RecordingTarget target;
  chara::UnlitParts lighting;
  moggle::Moggle m;

  Town() {
    markers.points = {{"DMY_marker34", point(0, 0)}, {"DMY_marker35", point(900, 0)}, {"DMY_marker36", point(450, 700)}};
    camera.presets[0].eye = point(-1200, -1200, 400);
    camera.presets[0].target = point(450, 300);
    moggle::MoggleInputs in = moggle::testing::grown_adult_inputs(save, markers, hits, files,
                                                                  town_model(files, "cdogbodb"),
                                                                  town_model(files, "cdogboda"));
    in.position = point(0, 0);
    auto made = moggle::Moggle::make(in);
    if (!made) fatal("the headless Moggle could not be made");
    m = std::move(*made);
  }

  // Runs one frame and returns its creature, draws and save hashes. Call it with n rising by one
  // from 0: the events test n for equality, so a skipped number loses its event. The form change
  // needs a run of at least 151 frames, since 150 frames end at n = 149.
  std::array<std::uint32_t, 3> frame(std::uint32_t n) {
    // Given before the update, so this same frame's hashes already cover its effect.
    if (n == 10) m.command(19, 0, 3, camera);
    if (n == 150) {
      // The form is set directly, not through a command. The step and frame counters go back to 0
      // with the state, so state 7 does not inherit the progress of the activity it interrupts.
      m.form = 1;
      m.state = 7;
      m.sub_step = 0;
      m.activity_step = 0;
      m.activity_frames = 0;
    }
    moggle::MoggleContext ctx{.camera = &camera, .hits = &hits, .world_random = &random, .effect_random = &rand,
                              .save = &save, .player = point(100, 100)};
    m.update(ctx);
    // Emptied before drawing so that the draws hash covers this frame's parts alone.
    target.parts.clear();
    m.draw(target, lighting, {});

    Fnv creature, draws, block;
    creature.add(m.position);
    creature.add(m.heading);
    if (m.adult_pose) creature.add(m.adult_pose->time);
    // The cast keeps a negative sub_step from sign-extending over the state in the high half.
    // State 7 with sub_step 0 adds 0x700000000.
    creature.add(static_cast<std::uint64_t>(m.state) << 32 | static_cast<std::uint32_t>(m.sub_step));
    // Growth is narrowed to 16 bits first: -1 fills bits 32 to 47 as 0xFFFF and leaves the stage
    // above it intact.
    creature.add(std::uint64_t{m.stage} << 48 | std::uint64_t{static_cast<std::uint16_t>(m.growth)} << 32 |
                 std::uint64_t{m.mood} << 8 | m.eating);
    for (const std::int16_t s : m.stats) creature.add(static_cast<std::uint16_t>(s));
    creature.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(m.activity)) << 32 |
                 static_cast<std::uint32_t>(m.form));
    for (const moggle::MoggleRequest& r : m.requests) {
      creature.add(static_cast<std::uint32_t>(r.tag));
      for (const std::int32_t w : r.words) creature.add(static_cast<std::uint32_t>(w));
    }
    for (const moggle::MoggleDraw& d : m.draws) draws.add(std::uint64_t{d.value} << 16 | d.part << 8 | d.scaled);
    for (const test::DrawnPart& p : target.parts) draws.add(std::uint64_t{p.alpha} << 16 | static_cast<std::uint16_t>(p.layer));
    for (const std::uint8_t b : save.bytes()) block.add(b);
    // These lists are emptied only after the hashing above. Footsteps are dropped without entering
    // a hash.
    m.requests.clear();
    m.footsteps.clear();
    m.draws.clear();
    const auto low = [](const Fnv& f) { return f.folded(); };
    return {low(creature), low(draws), low(block)};
  }
};

// The whole hash is taken over the three folded values, not over the frame's raw data, so lines
// with equal parts have equal whole hashes.
std::string moggle_line(std::uint32_t n, const std::array<std::uint32_t, 3>& parts) {
  Fnv whole;
  for (const std::uint32_t p : parts) whole.add(p);
  std::string line = fmt::format("frame {} {:016x}", n, whole.value());
  for (std::size_t i = 0; i < parts.size(); ++i) line += fmt::format(" {}={:08x}", kMoggleParts[i], parts[i]);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = test::step_args(argc, argv);
  if (!args) {
    fmt::print(stderr, "usage: tovel-world-moggle-steps --frames N [--check FILE]\n");
    return 2;
  }
  // One town serves every frame; a new one per frame would restart the walk.
  Town town;
  std::vector<std::string> lines;
  for (std::uint32_t n = 0; n < args->frames; ++n) lines.push_back(moggle_line(n, town.frame(n)));
  return test::finish_step_lines(lines, args->check, [](const std::string& kept, const std::string& now) {
    return test::joined(test::differing_hash_parts(kept, now, kMoggleParts));
  });
}
