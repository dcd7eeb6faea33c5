// The summons class of spells traced frame by frame as host requests: the element
// summons by level and volume, the two rows of their own, a missing target, and the
// summoned body holding the end.
#include <gtest/gtest.h>

#include <map>

#include "particle_fixture.h"
#include "tovel/effect/context.h"
#include "tovel/effect/spell.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::summons_trace {
namespace {

using test::bits;
using test::point;

// Characters 1 (the caster) and 2 (the target) stand ahead of the camera.
class SummonHost : public test::ScriptedHost {
 public:
  // An entry here is both a character's position and its validity, since chara_flag answers from
  // the same map. An id left out, such as 9, reads as a missing target standing at the origin.
  std::map<std::uint32_t, ps2f::Vec4> at{{1, point(0, 300, 0)}, {2, point(0, 800, 0)}};
  std::uint32_t size_class = 0;
  ps2f::Vec4 chara_position(std::uint32_t c) override { return at.contains(c) ? at[c] : point(0, 0, 0); }
  ps2f::Vec4 object_position(std::uint32_t) override { return {0, 0, bits(1.5f), 0}; }
  bool chara_flag(std::uint32_t c) override { return at.contains(c); }
  std::uint32_t chara_flags(std::uint32_t) override { return 0x55; }
  std::uint32_t chara_height(std::uint32_t) override { return bits(100); }
  std::uint32_t chara_size_class(std::uint32_t) override { return size_class; }
};

using Trace = std::map<int, std::vector<HostRequest>>;

// The world keeps only the address of kinds, and the recording starts capture this, so a rig has
// to stay where it was built. A copied or moved rig would still point into the old one.
struct SummonRig {
  test::ParticleRig rig{16};
  SummonHost host;
  KindStarts kinds = kind_starts();
  std::vector<KindCall> calls;  // the summons' own owners, as they were called
  explicit SummonRig(std::uint8_t volume = 0) {
    host.set_view(test::forward_view());
    rig.world.files.volume = volume;
    auto& t = rig.world.tasks.tables;
    t.elements.assign(300, 0);
    // Each of these rows gets a single element bit. The others stay zero, so rows 289 to 293 run
    // without an element unless a test writes their word first.
    for (int r = 205; r <= 208; ++r) t.elements[std::size_t(r)] = 0x04;
    for (int r = 221; r <= 224; ++r) t.elements[std::size_t(r)] = 0x08;
    for (int r = 285; r <= 288; ++r) t.elements[std::size_t(r)] = 0x80;
    for (const char* owner : {"summons::start_wave", "summons::start_column", "summons::start_creatures"})
      kinds[owner] = [this](Elements*, EffectCx&, const KindCall& call) {
        // The recorder makes no task. It notes the call and reports success, so the cast goes on
        // and the test can read the owners and their words in calling order.
        calls.push_back({call.owner, call.fixed, call.args});
        return StartResult{true, 0};
      };
    rig.world.tasks.kinds = &kinds;
  }
  Effects& w() { return rig.world; }
  SpellCast& cast() { return w().tasks.spells.back(); }
  void cast_at(std::int32_t row, std::uint32_t target = 2, std::uint32_t mode = 0) {
    w().start_spell_2(host, 7, row, mode, 1, 1, 1, target);
  }
  // A running summoned body that the test later marks finished.
  void with_body() {
    // This replaces an entry in the map the world already points to, so it has to happen before
    // the cast reaches its body. The task stays unfinished until a test sets its header by hand.
    kinds["summoned::start"] = [](Elements*, EffectCx& cx, const KindCall&) {
      return cx.tasks.insert(task_kind::kSummonedBody, std::make_unique<ElementDraw>());
    };
  }
  Trace run(int first, int last) {
    Trace out;
    // Both ends are included, and a frame without requests gets no entry, so comparing a whole
    // trace also proves the other frames silent. The loop calls start_spell but not update, so the
    // world's tasks and elements are not stepped between frames.
    for (int f = first; f <= last; ++f) {
      cast().frame = std::uint32_t(f);
      // Raised again before each call, so a zero read after a run was written by the last
      // start_spell and is not left over from an earlier frame.
      cast().in_progress = 1;
      w().requests.clear();
      EXPECT_TRUE(w().start_spell(host, 7));
      if (!w().requests.empty()) out[f] = w().requests;
    }
    return out;
  }
};

HostRequest sound_at(const ps2f::Vec4& p, std::uint32_t code) { return {{tag::kSoundAt, p.x, p.y, p.z, p.w, code}}; }
// The aim travels as raw float bits, so a match is exact. The 2 is the target, the 7 is the id the
// cast was started with, and 0x55 is what the host answers for chara_flags.
HostRequest hit(const ps2f::Vec4& aim, std::uint32_t row) {
  return {{tag::kHitB, 1, 1, 2, 7, aim.x, aim.y, aim.z, aim.w, 0x55, row}};
}
const HostRequest kRelease{{tag::kRelease, 1}};
const HostRequest kSignal{{tag::kSignal, 20}};
const ps2f::Vec4 kCaster = point(0, 300, 0), kTarget = point(0, 800, 0);

TEST(Summons, TheLevelComesFromTheRowAndItsElement) {
  struct Case {
    std::int32_t row;
    std::uint32_t word;  // 0xFFFF: the rig's own
    std::int32_t level;
  } cases[] = {{221, 0xFFFF, 1}, {224, 0xFFFF, 4}, {205, 0xFFFF, 1}, {288, 0xFFFF, 4}, {293, 0, 3},
               {291, 0, 1},      {289, 0, 1},      {290, 0x0C, 1},  {289, 0x80, 5},   {269, 0x40, 1}};
  // With a single element bit the level is the row's place counted from the element's first row:
  // 224 is fourth from 221, and 289 given 0x80 is fifth from 285. With no bit, 291 counts as 1 and
  // 293 as 3. Two bits, as in 0x0C, count as no element.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    SummonRig s;
    if (c.word != 0xFFFF) s.w().tasks.tables.elements[std::size_t(c.row)] = c.word;
    s.cast_at(c.row);
    s.run(0, 0);
    EXPECT_EQ(std::int32_t(s.cast().level), c.level);
  }
}

TEST(Summons, AWaterSummonOfLevelTwoHitsAtFiftyTwoAndEndsAtSixtyTwo) {
  SummonRig s;
  s.cast_at(222);
  Trace expected;
  expected[0] = {sound_at(kTarget, 62)};
  expected[30] = {sound_at(kTarget, 62)};
  // Order within a frame is compared too: the caster's sounds come first, then the hit, then the
  // screen request and the signal. The release follows ten frames later, at 62.
  expected[52] = {sound_at(kCaster, 35),
                  {{tag::kSoundAtWith, kCaster.x, kCaster.y, kCaster.z, kCaster.w, 66, 48}},
                  hit(kTarget, 222),
                  {{tag::kScreen, 2, 2, 30, 2}},
                  kSignal};
  expected[62] = {kRelease};
  EXPECT_EQ(s.run(0, 62), expected);
  EXPECT_EQ(s.cast().level, 2u);
  EXPECT_EQ(s.cast().finished, 1u);
  EXPECT_EQ(s.cast().in_progress, 0u);
  // run sets in_progress back to 1 on these frames, so the empty trace shows that a finished cast
  // stays silent even when it is still being driven.
  EXPECT_TRUE(s.run(63, 80).empty());
  // The element burst on the target: water's two rows.
  const auto& added = s.w().particles.added;
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0].row.reference, 130u);
  EXPECT_EQ(added[1].row.reference, 137u);
}

TEST(Summons, ALevelOneSummonIsReleasedWithItsEndOnlyOnTheFirstVolume) {
  for (const std::uint8_t volume : {0, 1, 3}) {
    SCOPED_TRACE(volume);
    SummonRig s(volume);
    s.cast_at(205);
    const ps2f::Vec4 aim = volume == 0 ? kTarget : point(5, 5, 5);
    // The aim is moved away from the target, so the sounds at 0 and 30 and the hit at 52 match
    // only if they are sent from fixed_aim. The sounds at 52 stay with the caster.
    if (volume != 0) s.cast().fixed_aim = aim;  // later volumes keep their own aim
    Trace expected;
    expected[0] = {sound_at(aim, 62)};
    expected[30] = {sound_at(aim, 62)};
    expected[52] = {sound_at(kCaster, 35), sound_at(kCaster, 56), hit(aim, 205), {{tag::kScreen, 0, 2, 20, 0}},
                    kSignal};
    // Only the release differs by volume: ten frames after the hit on volume 0, eight on the
    // others. Running on to 70 shows that no second release follows.
    expected[volume == 0 ? 62 : 60] = {kRelease};
    EXPECT_EQ(s.run(0, 70), expected);
  }
}

TEST(Summons, TheOpeningWaveAndColumnStartAtTheCasterOnFrameThirty) {
  struct Case {
    std::int32_t row;
    std::uint32_t mode;
  } cases[] = {{205, 0}, {289, 1}, {290, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    SummonRig s;
    s.host.size_class = 1;
    s.cast_at(c.row);
    s.run(0, 30);
    const std::uint32_t m = s.w().tasks.tables.elements[std::size_t(c.row)];
    const std::uint32_t level = s.cast().level;
    ASSERT_GE(s.calls.size(), 2u);
    EXPECT_EQ(s.calls[0].owner, "summons::start_wave");
    const std::vector<std::uint32_t> at{kCaster.x, kCaster.y, kCaster.z, kCaster.w};
    std::vector<std::uint32_t> wave = at, column = at;
    // Row 205 in mode 0 has the word 0x04 and level 1, so its wave carries the four position words
    // and then 4, 1, 0. The column carries no level; it has the height and heading in front of the
    // word and mode.
    wave.insert(wave.end(), {m, level, c.mode});
    column.insert(column.end(), {bits(100), bits(1.5f), m, c.mode});  // height, then heading
    EXPECT_EQ(s.calls[0].fixed, wave);
    EXPECT_EQ(s.calls[1].owner, "summons::start_column");
    EXPECT_EQ(s.calls[1].fixed, column);
    if (c.row == 289) {
      ASSERT_EQ(s.calls.size(), 3u);
      EXPECT_EQ(s.calls[2].owner, "summons::start_creatures");
      EXPECT_EQ(s.calls[2].fixed.back(), 2u);  // size class 1 sends the big pack
    } else {
      EXPECT_EQ(s.calls.size(), 2u);
    }
  }
}

TEST(Summons, TheTwoRowsOfTheirOwnRunTheirLongerTimelines) {
  struct Case {
    std::int32_t row;
    int hit, end;
  } cases[] = {{289, 150, 190}, {290, 115, 125}};
  for (const std::uint8_t volume : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.row << " on volume " << int(volume));
      SummonRig s(volume);
      s.cast_at(c.row);
      if (volume != 0) s.cast().fixed_aim = kTarget;
      Trace expected;
      expected[0] = {sound_at(kTarget, 62)};
      expected[30] = {sound_at(kTarget, 62)};
      expected[c.hit] = {hit(kTarget, std::uint32_t(c.row))};
      // On a later volume the caster is freed at 100, ahead of the hit at 150 or 115. The release
      // therefore does not close the timeline, and the hit must still arrive after it.
      expected[volume == 0 ? c.end : 100] = {kRelease};
      EXPECT_EQ(s.run(0, 200), expected);
      EXPECT_EQ(s.cast().finished, 1u);
    }
  }
}

TEST(Summons, TheChargeGathersOverTheTargetForEightyFrames) {
  SummonRig s;
  s.cast_at(290);
  s.run(0, 30);
  const auto slot = s.w().elements.free_slot();
  // Checked before the element is read: with slot 1 the next free one, slot 0 must hold the
  // charge. As run does not update the world, its life and position are still those it started
  // with.
  ASSERT_EQ(slot, 1u);  // the charge took the first
  const Element& e = s.w().elements.at(0);
  EXPECT_EQ(e.effect_id, negative_id(26));
  EXPECT_EQ(e.life, 80);
  EXPECT_EQ(e.position, point(0, 800, 50));  // raised by half the target's 100
}

TEST(Summons, AMissingTargetEndsTheCastAtOnceAndReleasesTheCasterOnce) {
  for (const std::uint8_t volume : {0, 1}) {
    SCOPED_TRACE(volume);
    SummonRig s(volume);
    s.cast_at(205, 9);
    const Trace trace = s.run(0, 70);
    // The release stands alone on frame 0, so the opening sound at the target is left out as well.
    EXPECT_EQ(trace.at(0), std::vector<HostRequest>{kRelease});
    EXPECT_EQ(s.cast().finished, 1u);
    int releases = 0;
    for (const auto& [frame, requests] : trace)
      for (const HostRequest& r : requests) releases += r.tag() == tag::kRelease;
    // The cast still passes frames 60 and 62, where a valid target would bring the release. The
    // count shows that the one given at frame 0 is not repeated there.
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(trace.contains(52));  // the timeline still runs
  }
}

TEST(Summons, ASummonedBodyHoldsTheEndAndTheLaterVolumesReleaseAtAHundred) {
  for (const std::uint8_t volume : {0, 1}) {
    SCOPED_TRACE(volume);
    SummonRig s(volume);
    s.with_body();
    s.cast_at(207);
    if (volume != 0) s.cast().fixed_aim = kTarget;
    Trace trace = s.run(0, 120);
    ASSERT_EQ(s.cast().task_made, 1u);
    EXPECT_EQ(s.cast().finished, 0u);
    // The body sends the hits of these levels; the cast sends only its frame-52 sound.
    EXPECT_EQ(trace.at(52), (std::vector<HostRequest>{sound_at(kCaster, 35), sound_at(kCaster, 56)}));
    // On a later volume the caster goes free at 100 although the body is still running. On volume
    // 0 it waits for the body.
    EXPECT_EQ(trace.contains(100), volume != 0);
    if (volume != 0) {
      EXPECT_EQ(trace.at(100), std::vector<HostRequest>{kRelease});
    }
    auto& slot = s.w().tasks.slots[s.cast().task_slot];
    // Marking the header stands in for the body's own end, which the next start_spell notices on
    // frame 121. There volume 0 releases the caster, while a later volume has already done so and
    // only finishes.
    std::get<std::unique_ptr<ElementDraw>>(slot.task)->header.finished = 1;
    trace = s.run(121, 121);
    EXPECT_EQ(s.cast().finished, 1u);
    EXPECT_EQ(s.cast().in_progress, 0u);
    EXPECT_EQ(trace.contains(121), volume == 0);
    if (volume == 0) {
      EXPECT_EQ(trace.at(121), std::vector<HostRequest>{kRelease});
    }
  }
}

TEST(Summons, ASlotTheBodyLeftAndAnotherTaskTookDoesNotEndTheCast) {
  struct Case {
    const char* name;
    bool reused;
  } kCases[] = {{"the body's own finish ends it", false}, {"another task's finish does not", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SummonRig s;
    s.with_body();
    s.cast_at(207);
    s.run(0, 40);
    ASSERT_EQ(s.cast().task_made, 1u);
    auto& slot = s.w().tasks.slots[s.cast().task_slot];
    if (c.reused) {
      drop(slot);
      // The new task has the same kind and lands in the same slot, so neither can tell it from the
      // body the cast started. The check on the slot number also makes sure that the finish set
      // below goes to this new task.
      ASSERT_EQ(s.w().tasks.insert(task_kind::kSummonedBody, std::make_unique<ElementDraw>()).slot, s.cast().task_slot);
    }
    std::get<std::unique_ptr<ElementDraw>>(slot.task)->header.finished = 1;
    s.run(41, 41);
    EXPECT_EQ(s.cast().finished, c.reused ? 0u : 1u);
  }
}

TEST(Summons, ABodyThatFoundNoSlotEndsTheCastOnFrameThirty) {
  SummonRig s;
  s.kinds["summoned::start"] = [](Elements*, EffectCx&, const KindCall&) { return StartResult{false, 1024}; };
  s.cast_at(208);
  const Trace trace = s.run(0, 40);
  // The failed start ends the cast within the same frame: the sound is sent first and the release
  // follows it, with no wait for frame 52.
  EXPECT_EQ(trace.at(30), (std::vector<HostRequest>{sound_at(kTarget, 62), kRelease}));
  EXPECT_EQ(s.cast().finished, 1u);
  EXPECT_EQ(s.cast().task_made, 0u);
}

TEST(Summons, TheCreaturesPackBySizeOfTheTarget) {
  struct Case {
    std::uint32_t size_class, target, pack;
  } cases[] = {{1, 2, 2}, {3, 2, 1}, {0, 2, 0}, {2, 2, 0}, {1, 9, 0}};
  // Class 1 gives pack 2, class 3 gives pack 1 and the rest give 0. The host reports the class for
  // whatever id it is asked, so pack 0 for target 9 comes from the target being missing, not from
  // its size.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size_class << " at " << c.target);
    SummonRig s;
    s.host.size_class = c.size_class;
    s.cast_at(289, c.target);
    s.run(0, 30);
    ASSERT_EQ(s.calls.size(), 3u);
    EXPECT_EQ(s.calls[2].fixed.back(), c.pack);
  }
}

TEST(Summons, ACasterOffScreenGetsTheHitWithoutTheScreenRequests) {
  SummonRig s;
  s.host.at[1] = point(0, -300, 0);  // behind the camera
  s.cast_at(221);
  const Trace trace = s.run(0, 52);
  const ps2f::Vec4 behind = point(0, -300, 0);
  const HostRequest water{{tag::kSoundAtWith, behind.x, behind.y, behind.z, behind.w, 66, 48}};
  // The signal and the screen request are gone, yet both sounds are still sent from the caster's
  // place behind the camera and the hit still reaches the target.
  EXPECT_EQ(trace.at(52), (std::vector<HostRequest>{sound_at(behind, 35), water, hit(kTarget, 221)}));
}

}  // namespace
}  // namespace tovel::effect::summons_trace
