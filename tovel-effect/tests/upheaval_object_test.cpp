// The upheaval object of levels 3 and 4 stepped frame by frame: the ice's waves by
// volume, the small ice's raises, the hands' hit after their thirteenth hand, the small
// rings' sizes, the tree's held generator, the hands' ground and a cast that stops being
// live.
#include <gtest/gtest.h>

#include <algorithm>

#include "tovel/effect/context.h"
#include "tovel/effect/upheaval_object.h"
#include "upheaval_rig.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;
using test::real;
using upheaval::Object;

// The upheaval host that also counts the pieces standing when each hit arrives, and may
// answer the ground ray with a hit 120 below its start.
struct CountingHost : test::TaskHost {
  // Null until the rig's constructor sets it, and a null pointer skips the count, so pieces_at_hit
  // stays empty without it.
  Tasks* tasks = nullptr;
  // Holds one count for each request with tag 1, in the order they came, so its size is also the
  // number of hits.
  std::vector<std::size_t> pieces_at_hit;
  bool ground = false;
  void request(const HostRequest& r) override {
    // The slots are counted while the request is being made, so the number is the pieces standing
    // at that moment and not at the end of the frame.
    if (r.tag() == 1 && tasks != nullptr)
      pieces_at_hit.push_back(std::size_t(std::ranges::count_if(
          tasks->slots, [](const TaskSlot& s) { return s.kind == task_kind::kUpheavalPiece; })));
    TaskHost::request(r);
  }
  // A miss returns the bits of -1.0f and leaves the end point as it was. A hit rewrites only z, so
  // x and y stay as the caller gave them.
  std::uint32_t ground_hit(const ps2f::Vec4& from, ps2f::Vec4& to, std::uint32_t) override {
    if (!ground) return 0xBF800000u;
    to.z = ps2f::sub(from.z, bits(120.0f));
    return bits(0.24f);
  }
};

// Contexts must come from ccx() here, because it hands over the counting host, whose requests
// hits() reads. The host keeps a pointer to this rig's own task table, so a rig has to stay where
// it was built.
struct ObjectRig : test::UpheavalRig {
  explicit ObjectRig(std::uint8_t volume = 0) : UpheavalRig(volume) {
    counting.tasks = &world.tasks;
    counting.set_view(test::forward_view());
  }
  CountingHost counting;
  EffectCx ccx() { return world.context(counting); }
  // The level follows from the row: a multiple of four is level 4 and the others count as level 3,
  // so 220 gives 4 and 219 gives 3. A failed build is recorded as a test failure and an empty
  // object comes back, so callers that need a part of it still have to check.
  Object make(std::int32_t row) {
    cast_at(row);
    EffectCx cx = ccx();
    auto o = upheaval::build_object(cx, cast(), row % 4 == 0 ? 4 : 3);
    if (!o) ADD_FAILURE() << "no object for row " << row;
    return o ? std::move(*o) : Object{};
  }
  // A running total since the rig was built. A test that wants the hits of one frame takes the
  // difference across the step.
  std::size_t hits() const {
    return std::size_t(std::ranges::count_if(counting.requests, [](const HostRequest& r) { return r.tag() == 1; }));
  }
};

// Reads through o.ice, so it is only for objects built from an ice row.
std::size_t active(const Object& o) {
  return std::size_t(std::ranges::count_if(o.ice->entries, [](const upheaval::IceModel& m) { return m.active != 0; }));
}

// The counts in waves are running totals over 128 entries. Volumes 0 and 1 wake 43, 43 and the
// last 42. Volumes 2 and 3 wake 42 at a time, which leaves 2 for a fourth wave eight frames later.
// In both cases phase 2 sends one hit fewer than it has waves.
TEST(UpheavalObject, TheLevelFourIceWakesItsEntriesInWavesByVolume) {
  struct Case {
    std::uint8_t volume;
    std::vector<std::size_t> waves;  // active entries after each wave of phase 2
    std::vector<std::int32_t> wave_c;
    std::size_t phase_two_hits;
  } kCases[] = {
      {0, {43, 86, 128}, {7, 15, 23}, 2},
      {1, {43, 86, 128}, {7, 15, 23}, 2},
      {2, {42, 84, 126, 128}, {7, 15, 23, 31}, 3},
      {3, {42, 84, 126, 128}, {7, 15, 23, 31}, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.volume));
    ObjectRig rig(c.volume);
    Object o = rig.make(220);
    EffectCx cx = rig.ccx();
    std::vector<std::size_t> waves;
    std::vector<std::int32_t> wave_c;
    std::size_t hits_in_two = 0;
    // The cap of 300 frames turns an object that does not finish into a failed check below instead
    // of an endless loop.
    for (int f = 0; f < 300 && o.header.finished == 0; ++f) {
      const std::size_t before = active(o), hits = rig.hits();
      // Phase and counter are read before the step because the step may change both. The expected
      // wave counters 7, 15, 23 and 31 are these earlier values.
      const std::int32_t phase = o.phase, counter = o.counter;
      upheaval::step_object(o, rig.world.elements, cx);
      if (active(o) != before) {
        waves.push_back(active(o));
        wave_c.push_back(counter);
        EXPECT_EQ(phase, 2);
        // Phase 3 starts in the wave that finds every entry awake.
        EXPECT_EQ(o.phase, active(o) == 128 ? 3 : 2);
      }
      // Uses the phase from before the step, so a hit sent by the wave that moves on to phase 3
      // would still be counted here.
      if (phase == 2) hits_in_two += rig.hits() - hits;
    }
    EXPECT_EQ(waves, c.waves);
    EXPECT_EQ(wave_c, c.wave_c);
    EXPECT_EQ(hits_in_two, c.phase_two_hits);
    EXPECT_EQ(rig.hits(), c.phase_two_hits + 1) << "and the shatter's";
    EXPECT_EQ(o.header.finished, 1u);
  }
}

// Raises of 11 use up the 32 entries in three goes: 11, 11 and the 10 that are left. Unlike the
// waves test, this list holds the entries woken by each raise and not the running total.
TEST(UpheavalObject, TheLevelThreeIceRaisesThreeTimesAndNeverAFourth) {
  ObjectRig rig;
  Object o = rig.make(219);
  ASSERT_EQ(o.ice->entries.size(), 32u);
  EXPECT_FALSE(o.ice->main);
  EffectCx cx = rig.ccx();
  std::vector<std::size_t> raises;
  std::size_t raise_sounds = 0;
  for (int f = 0; f < 300 && o.header.finished == 0; ++f) {
    const std::size_t before = active(o), requests = rig.counting.requests.size();
    upheaval::step_object(o, rig.world.elements, cx);
    if (active(o) != before) raises.push_back(active(o) - before);
    // Looks only at the requests this step added, so each one is examined once and a sound is not
    // counted again on later frames.
    for (std::size_t i = requests; i < rig.counting.requests.size(); ++i) {
      const HostRequest& r = rig.counting.requests[i];
      raise_sounds += r.tag() == tag::kSoundAtWith && r.words[5] == 56;
    }
  }
  EXPECT_EQ(raises, (std::vector<std::size_t>{11, 11, 10}));
  EXPECT_EQ(raise_sounds, 3u);
  EXPECT_EQ(rig.hits(), 3u) << "two raise hits and the shatter's";
  EXPECT_EQ(o.header.finished, 1u);
}

TEST(UpheavalObject, TheHandsHitComesAfterTheirThirteenthHand) {
  ObjectRig rig;
  Object o = rig.make(284);
  EffectCx cx = rig.ccx();
  // Only the object is stepped, not the task table, so the hands it places do not age and keep
  // their slots. That is why the three later hits all find 16 pieces. The loop makes 147 steps, by
  // the end of which the object must be finished.
  for (int f = 0; f <= 146; ++f) upheaval::step_object(o, rig.world.elements, cx);
  EXPECT_EQ(rig.counting.pieces_at_hit, (std::vector<std::size_t>{13, 16, 16, 16}));
  EXPECT_EQ(o.header.finished, 1u);
}

TEST(UpheavalObject, SmallRingsEnlargeTheirRocksAndTrees) {
  struct Case {
    const char* name;
    std::int32_t row;
    float scale;
    // A scale of 0 in the table means the sizes are not compared, since level 4 rocks differ from
    // one another.
    std::size_t pieces;
  } kCases[] = {
      {"level 3 rocks", 203, 2.0f, 12},
      {"level 3 trees", 251, 3.0f, 12},
      {"level 4 rocks keep their own sizes", 204, 0.0f, 16},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ObjectRig rig;
    Object o = rig.make(c.row);
    EffectCx cx = rig.ccx();
    int frames = 0;
    // After the loop, frames is the number of steps taken, including the one that finished the
    // object: 112 for a ring of 12 and 132 for a ring of 16.
    for (; o.header.finished == 0 && frames < 300; ++frames) upheaval::step_object(o, rig.world.elements, cx);
    EXPECT_EQ(frames, c.pieces == 16 ? 132 : 112);
    std::size_t pieces = 0;
    for (const TaskSlot& s : rig.world.tasks.slots) {
      if (s.kind != task_kind::kUpheavalPiece) continue;
      const auto& p = *std::get<std::unique_ptr<upheaval::Piece>>(s.task);
      ++pieces;
      if (c.scale != 0.0f) {
        EXPECT_EQ(p.scale, (ps2f::Vec4{bits(c.scale), bits(c.scale), bits(c.scale), ps2f::kOne}));
      }
    }
    EXPECT_EQ(pieces, c.pieces);
  }
}

// The release comes at the later of two moments. The tree is up at counter 20, so a fade-in of 15
// frames changes nothing, while one of 30 frames moves the release to 30.
TEST(UpheavalObject, TheTreesGeneratorWaitsForTheTreeToRiseAndSettle) {
  struct Case {
    const char* name;
    std::uint32_t ramp_speed;  // of the tree's fade-in
    std::int32_t released_at;  // the counter value of the frame that lets it emit
  } kCases[] = {
      {"the fade-in ends before the tree has risen", bits(1.0f / 15.0f), 20},
      {"a slower fade-in holds it longer", bits(1.0f / 30.0f), 30},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ObjectRig rig;
    Object o = rig.make(252);
    ASSERT_TRUE(o.tree);
    // The speed is replaced after the build and before the first step, so the whole fade-in runs
    // at the speed of the case.
    o.tree->motion.ramp.speed = c.ramp_speed;
    EffectCx cx = rig.ccx();
    const particle::Generator* g = rig.world.particles.find_generator(o.tree->generator);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->paused, 1);
    // Stays -1 if the generator is still paused after 60 frames, which matches neither expected
    // counter.
    std::int32_t released = -1;
    for (int f = 0; f < 60 && released < 0; ++f) {
      const std::int32_t counter = o.counter;
      upheaval::step_object(o, rig.world.elements, cx);
      if (rig.world.particles.find_generator(o.tree->generator)->paused == 0) released = counter;
    }
    EXPECT_EQ(released, c.released_at);
    EXPECT_EQ(o.phase, 1);
    // The offset is compared as bits, so the tree must stand exactly at its final height when the
    // generator is let go.
    EXPECT_EQ(o.tree->offset.z, 0u);
  }
}

TEST(UpheavalObject, TheHandsRiseFromTheGroundUnderTheTarget) {
  struct Case {
    const char* name;
    bool ground;
    float z;
  } kCases[] = {{"no ground: the target's own point", false, 0.0f}, {"ground 120 below", true, -120.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ObjectRig rig;
    // Has to be set before make(), because the ground ray is cast while the object is being built.
    // The ray starts at height 0 here, so a hit gives 0 - 120 = -120.
    rig.counting.ground = c.ground;
    const Object o = rig.make(283);
    EXPECT_EQ(real(o.target.z), c.z);
    EXPECT_EQ(o.aim, test::kUpheavalTarget) << "the aim stays the target's";
  }
}

TEST(UpheavalObject, OnlyTheFourElementsBuildAnObjectAndAFullTableDropsIt) {
  ObjectRig rig;
  // The last word, 0x0C, joins 0x04 and 0x08. It is refused although 0x04 alone builds an object
  // further down, so the word must name a single element.
  for (const std::uint32_t word : {0x00u, 0x10u, 0x40u, 0x0Cu}) {
    rig.world.tasks.tables.elements[203] = word;
    rig.cast_at(203);
    EffectCx cx = rig.ccx();
    EXPECT_FALSE(upheaval::build_object(cx, rig.cast(), 3)) << word;
    EXPECT_EQ(upheaval::start_object(cx, rig.world.tasks.spells.size() - 1, 3), StartResult{}) << word;
  }
  rig.world.tasks.tables.elements[203] = 0x04;
  // With the element valid again and no slot free, the full table is the one thing left that can
  // stop the start.
  for (TaskSlot& s : rig.world.tasks.slots) s.kind = task_kind::kPlaceholder;
  EffectCx cx = rig.ccx();
  EXPECT_EQ(upheaval::start_object(cx, rig.world.tasks.spells.size() - 1, 3), (StartResult{false, 1024}));
}

TEST(UpheavalObject, ACastNoLongerLiveKeepsItsAimAndSendsNoHit) {
  ObjectRig rig;
  Object o = rig.make(204);
  EffectCx cx = rig.ccx();
  for (int f = 0; f < 60; ++f) {
    // The aim moves one unit along x before each step, so the x the object holds tells which frame
    // it last copied: 59 after the first 60 steps.
    rig.cast().aim = point(float(f), 800, 0);
    upheaval::step_object(o, rig.world.elements, cx);
  }
  EXPECT_EQ(rig.hits(), 1u);  // c = 49
  EXPECT_EQ(o.aim, point(59, 800, 0));
  rig.cast().live = 0;
  for (int f = 60; f < 132; ++f) {
    // The cast's aim goes on moving after it stops being live, so an object that still followed it
    // would end at x 131 and not 59.
    rig.cast().aim = point(float(f), 800, 0);
    upheaval::step_object(o, rig.world.elements, cx);
  }
  EXPECT_EQ(rig.hits(), 1u);
  EXPECT_EQ(o.aim, point(59, 800, 0));
  // The ring's sounds still come, at the kept aim.
  const auto& requests = rig.counting.requests;
  // Guards the size() - 2 below, which would wrap round to a huge index if there were fewer than
  // two requests.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests.back().tag(), tag::kScreen);
  EXPECT_EQ(requests[requests.size() - 2].tag(), tag::kSoundAtWith);
  EXPECT_EQ(requests[requests.size() - 2].words[1], bits(59.0f));
  EXPECT_EQ(o.header.finished, 1u);
}

}  // namespace
}  // namespace tovel::effect
