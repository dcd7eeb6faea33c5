// The body of a level 3 or 4 convergence: its parts' schedule, the element requests, a
// level 3 cast to its end and a level 4 cast of each element through its finale.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "convergence_rig.h"
#include "golden_file.h"
#include "tovel/data/log.h"
#include "tovel/effect/context.h"
#include "tovel/effect/convergence.h"
#include "tovel/effect/convergence_body.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::body_trace {
namespace {

using test::bits;
using test::point;

const ps2f::Vec4 kTarget = test::kConvergenceTarget;
using BodyRig = test::ConvergenceRig;

// Word 5 holds the code for the tags counted here; it is read only once the tag matches.
std::size_t count_tag(const std::vector<HostRequest>& rs, std::uint32_t tag, std::uint32_t code) {
  std::size_t n = 0;
  for (const HostRequest& r : rs) n += r.tag() == tag && r.words[5] == code ? 1 : 0;
  return n;
}

TEST(ConvergenceBody, ALevelThreeThunderCastEndsWithItsBodyAndHitsOnce) {
  BodyRig s;
  std::vector<HostRequest> seen;
  // All requests of the run are gathered, so the counts below cover the whole cast and would catch
  // a hit or sound repeated on a later frame.
  const int end = s.run(235, 400, &seen);
  EXPECT_EQ(s.cast().level, 3u);
  ASSERT_GT(end, 20);
  std::size_t hits = 0;
  for (const HostRequest& r : seen) hits += r.tag() == tag::kHitC ? 1 : 0;
  EXPECT_EQ(hits, 1u);
  // A strike request once, and the element's letter "#" at each of the four strikes.
  EXPECT_EQ(count_tag(seen, tag::kSoundAt, 63), 1u);
  EXPECT_EQ(count_tag(seen, tag::kSoundAt, 35), 4u);
}

TEST(ConvergenceBody, FourIcePartsStartThreeAtOnceAndTheFourthOnTheFifthStep) {
  BodyRig s;
  s.world.start_spell_2(s.host, 7, 216, 0, 1, 1, 1, 2);
  EffectCx cx = s.cx();
  // The element bits and the level are passed in directly, so the body can be stepped alone,
  // without its task.
  convergence::Body body = convergence::build_body(cx, s.cast(), 0x08, 3);
  ASSERT_EQ(body.parts.size(), 4u);
  std::vector<int> active;
  for (int k = 0; k < 5; ++k) {
    convergence::step_body(body, s.world.elements, cx);
    int n = 0;
    // A part counts as active once its delay has run down to 0 or below. The count is taken after
    // each step, so the fifth entry is the state after the fifth step.
    for (const auto& p : body.parts) n += p.delay <= 0 ? 1 : 0;
    active.push_back(n);
  }
  EXPECT_EQ(active, (std::vector<int>{3, 3, 3, 3, 4}));
}

// Single-letter codes are ASCII values: 35 is #, 65 is A, 67 is C, 68 is D. The last case sets
// bits 3 and 4 together (0x08 + 0x10 = 0x18), which matches no single element and so sends
// nothing.
TEST(ConvergenceBody, TheElementRequestSpeaksTheElement) {
  struct Case {
    const char* name;
    std::uint32_t bits;
    std::int32_t level;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> first, second;  // (tag, code)
  } kCases[] = {
      {"bit 4 is #", 0x10, 3, {{2, 35}}, {{2, 35}}},
      {"bit 5 is C", 0x20, 3, {{2, 67}}, {{2, 67}}},
      {"bit 2 is A", 0x04, 4, {{2, 65}}, {{2, 65}}},
      {"bit 6 is D", 0x40, 3, {{2, 68}}, {{2, 68}}},
      {"bit 7 has its own sound", 0x80, 3, {{5, 170}}, {{5, 170}}},
      {"ice at level 3 speaks once", 0x08, 3, {{5, 66}, {2, 35}, {5, 56}}, {}},
      {"ice at level 4", 0x08, 4, {{2, 65}}, {{2, 65}}},
      {"two elements say nothing", 0x18, 3, {}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BodyRig s;
    EffectCx cx = s.cx();
    convergence::Body body;
    body.bits = c.bits;
    body.level = c.level;
    body.target_point = kTarget;
    // The same body is asked twice without being rebuilt, because it remembers that ice at level 3
    // has spoken: three requests the first time, none the second. Only the request list is cleared
    // in between.
    for (const auto* expected : {&c.first, &c.second}) {
      s.world.requests.clear();
      convergence::element_request(body, cx);
      std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
      for (const HostRequest& r : s.world.requests) {
        got.emplace_back(r.tag(), r.words[5]);
        EXPECT_EQ(r.words[1], kTarget.x);
      }
      // Comparing whole lists also fixes the order of the requests.
      EXPECT_EQ(got, *expected);
    }
  }
}

// One row for each element, all of level 4. The count of exactly one catches a finale that is
// skipped as well as one that plays twice.
TEST(ConvergenceBody, ALevelFourCastOfEachElementPlaysThroughItsFinale) {
  for (const std::int32_t row : {216, 236, 248, 268, 280}) {
    SCOPED_TRACE(row);
    BodyRig s;
    std::vector<HostRequest> seen;
    const int end = s.run(row, 600, &seen);
    EXPECT_EQ(s.cast().level, 4u);
    EXPECT_GT(end, 50);
    // The finale's two sounds at the target.
    EXPECT_EQ(count_tag(seen, tag::kSoundAt, 56), 1u);
  }
}

TEST(ConvergenceBody, TheFinaleOfElementSixStartsTheBlastGeneratorWhenItsTemplateIsKnown) {
  log::install(*log::Filter::parse("warn"));
  struct Case {
    const char* name;
    bool blast;
  } kCases[] = {{"with a blast template", true}, {"without one", false}, {"without one, again", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BodyRig s;
    // The template has to be in place before the run, since the finale looks for it during the
    // cast.
    if (c.blast) s.world.tasks.tables.blast = BlastTemplate{s.world.files.particle_tables.generators[10], {}};
    (void)log::ConsoleLog::take();
    ASSERT_GT(s.run(268, 600), 50);
    std::size_t blasts = 0;
    // The blast is recognised by its texture override together with its place at the target.
    for (const particle::Generator& g : s.world.particles.live)
      if (g.texture_override == 156 && g.position == test::kConvergenceTarget) ++blasts;
    EXPECT_EQ(blasts, c.blast ? 1u : 0u);
    const auto said = log::ConsoleLog::take();
    // Said once a run: never a second time.
    if (c.blast || std::string_view(c.name).ends_with("again")) {
      // The warning is given once for the whole process, so the second case accepts silence too:
      // an earlier cast of row 268 without a template may have used it up. The third case must be
      // silent.
      EXPECT_TRUE(said.empty());
    } else if (!said.empty()) {
      EXPECT_EQ(said,
                std::vector<std::string>{"WARN: the blast template is not ported yet: no blast generator starts"});
    }
  }
}

// Every request of a level 4 cast of each element, the random draws of every frame that
// drew and, each fifth frame, its body's parts: state and place as bits.
std::vector<std::string> finale_trace() {
  std::vector<std::string> lines;
  for (const std::int32_t row : {216, 236, 248, 268, 280}) {
    BodyRig s;
    s.cast_at(row);
    lines.push_back(fmt::format("row {}", row));
    // Starting values, so that a frame is listed only when it changes one of the two.
    std::size_t draws = s.host.battle_draws;
    std::uint64_t generator = s.host.random_state();
    lines.push_back(fmt::format("start r{}:{:016x}", draws, generator));
    for (int f = 0; f <= 400; ++f) {
      // The frame number is set by hand and start_spell then advances the cast. The world is
      // updated only while the cast is unfinished, and the random state is read after both, so
      // draws from either are traced.
      s.cast().frame = std::uint32_t(f);
      s.world.requests.clear();
      s.world.start_spell(s.host, 7);
      const bool ended = s.cast().finished != 0;
      if (!ended) s.world.update(s.host);
      // Every random draw shows: the battle's count and the host generator's state, on
      // each frame that drew.
      const std::uint64_t state = s.host.random_state();
      if (s.host.battle_draws != draws || state != generator) {
        draws = s.host.battle_draws;
        generator = state;
        lines.push_back(fmt::format("{} r{}:{:016x}", f, draws, generator));
      }
      for (const HostRequest& r : s.world.requests) {
        std::string line = fmt::format("{} request", f);
        for (const std::uint32_t w : r.words) line += fmt::format(" {:x}", w);
        lines.push_back(line);
      }
      // Checked after the requests are written, so those of the last frame are kept; its parts are
      // not sampled.
      if (ended) {
        lines.push_back(fmt::format("{} ended", f));
        break;
      }
      // Parts are sampled at frames 0, 5, 10 and so on, and only when the cast's task exists and
      // its slot is within the list.
      if (f % 5 != 0 || !s.cast().task_made || s.cast().task_slot >= s.world.tasks.slots.size()) continue;
      const auto* body = std::get_if<std::unique_ptr<convergence::Body>>(&s.world.tasks.slots[s.cast().task_slot].task);
      // The slot may hold another kind of task, or a body pointer that is empty; both are passed
      // over.
      if (body == nullptr || !*body) continue;
      for (const auto& p : (*body)->parts)
        lines.push_back(fmt::format("{} part {} {:08x} {:08x} {:08x} {:08x}", f, p.state, p.draw.position.x,
                                    p.draw.position.y, p.draw.position.z, p.draw.alpha));
    }
  }
  return lines;
}

TEST(ConvergenceBody, TheLevelFourFinalesMatchTheGoldenTrace) {
  const std::vector<std::string> lines = finale_trace();
  // Row and start lines alone make 10, so a trace in which the casts did nothing fails here,
  // before the comparison. Values are traced as bits, so even a last-digit change in a position,
  // or one more random draw, breaks the match.
  ASSERT_GT(lines.size(), 50u);
  test::expect_golden(lines, "convergence_finale.txt");
}

}  // namespace
}  // namespace tovel::effect::body_trace
