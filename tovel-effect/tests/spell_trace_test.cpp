// Scripted spell traces, one per class, kept as a golden transcript: a fall of each
// level on the first and a later volume, a tornado of level 3 and a skill start of each
// row, each frame's host requests (tag and a hash of their words) and live slots.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "golden_file.h"
#include "task_fixture.h"
#include "tovel/effect/skillstart.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;

// Builds the same world for each trace, plays a cast or a skill start in it frame by frame, and
// turns every frame into one line of text. trace_cast and the skill loop in scripted_traces each
// make a fresh TraceRig, so no slot or request carries over from one trace to the next. Within a
// frame the world advances first and line() then reads the requests and slots it left. All lines
// go in one fixed order into a single list, so moving a trace changes the golden file.
struct TraceRig : test::TaskRig {
  explicit TraceRig(std::uint8_t volume) {
    world.files.volume = volume;
    host.set_view(test::forward_view());
    host.position[2] = point(0, 800, 0);
    host.height[2] = bits(120);
    auto& t = world.tasks.tables;
    t.elements.assign(300, 0);
    // Spells 193 to 196 are the fall levels 1 to 4, matching the 192 + level used below; 199 is
    // the tornado of level 3.
    for (int s = 193; s <= 196; ++s) t.elements[std::size_t(s)] = 0x04;
    t.elements[199] = 0x04;
    t.fall.pieces = {3, 2, 2, 2};
    t.fall.delay = {10, 5, 0, 0};
    t.fall.shower_pieces = {0, 0, 2, 3};
    t.fall.shower_hits = {2, 4, 6, 8};
    t.tornado_starts[0] = {5, 15, 25, 0};
    t.tornado_starts[2] = {10, 20, 30, 0};
    t.tornado_starts[4] = {0, 0, 71, 0};
  }
  std::string line(const std::string& name, int f) {
    std::size_t elements = 0, tasks = 0, bolts = 0;
    for (const Element& e : world.elements.slots) elements += e.live != 0;
    for (const TaskSlot& s : world.tasks.slots) tasks += s.kind != task_kind::kFree;
    for (const ThunderSlot& s : world.tasks.fall_slots) bolts += s.active != 0;
    std::string out = fmt::format("{} {:3} e{} t{} b{}", name, f, elements, tasks, bolts);
    for (const HostRequest& r : world.requests) out += fmt::format(" {}:{:08x}", r.tag(), test::request_hash(r));
    return out;
  }
};

void trace_cast(std::vector<std::string>& lines, const std::string& name, std::int32_t spell, std::uint8_t volume) {
  TraceRig rig(volume);
  rig.world.start_spell_2(rig.host, 7, spell, 0, 1, 1, 1, 2);
  if (volume != 0) rig.world.tasks.spells.back().fixed_aim = rig.world.tasks.spells.back().aim;
  // The finished flag is read before a frame is played, so the frame that sets it still gets its
  // line. The limit of 100 frames ends a cast that does not finish.
  for (int f = 0; f < 100 && rig.world.tasks.spells.back().finished == 0; ++f) {
    rig.world.tasks.spells.back().frame = std::uint32_t(f);
    rig.world.requests.clear();
    rig.world.start_spell(rig.host, 7);
    rig.world.update(rig.host);
    lines.push_back(rig.line(name, f));
  }
}

std::vector<std::string> scripted_traces() {
  std::vector<std::string> lines;
  for (const std::uint8_t volume : {0, 1})
    for (int level = 1; level <= 4; ++level)
      trace_cast(lines, fmt::format("fall{}v{}", level, volume), 192 + level, volume);
  trace_cast(lines, "tornado3", 199, 0);
  for (const std::uint32_t row : {157u, 164u, 171u, 178u}) {
    TraceRig rig(0);
    rig.host.present[2] = true;
    {
      EffectCx cx = rig.cx();
      skillstart::start_2(rig.world.elements, cx, 2, row, 0x10, row & 1u, true, row >= 171 ? 1 : 0);
    }
    for (int f = 0; f < 40; ++f) {
      // Frame 0 keeps any request that start_2 itself has listed; clearing there would lose the
      // start's own output from the transcript.
      if (f > 0) rig.world.requests.clear();
      rig.world.update(rig.host);
      lines.push_back(rig.line(fmt::format("skill{}", row), f));
    }
  }
  return lines;
}

TEST(SpellTrace, EachClassMatchesTheGoldenTranscript) {
  const std::vector<std::string> lines = scripted_traces();
  EXPECT_EQ(scripted_traces(), lines) << "a second run gives the same transcript";
  test::expect_golden(lines, "spell_traces.txt");
}

}  // namespace
}  // namespace tovel::effect
