/*
 * Runs the hell attack first alone, against a host that records what it asks for, and then inside
 * the fourth fight. Alone, make builds the path from a seeded generator and step is called once a
 * frame until it answers false. On the way it reads the host's two values, sends requests and
 * lands its blow. In the fight the attack is started by start_hell or act 21 and stepped by the
 * pool pass, with the pool both free and full.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "support/battle_kit.h"
#include "support/zenthra_battle.h"
#include "tovel/battle/boss/zenthra/attacks.h"
#include "tovel/battle/boss/zenthra/fourth.h"
#include "tovel/battle/boss/zenthra/hell.h"
#include "tovel/data/lcg64.h"

namespace tovel::battle {
namespace {

using testkit::pt;
using testkit::ZenthraBattle;
namespace hell = zenthra::hell;

// The points hold their numbers as 32-bit patterns, so they are turned into native floats before a
// comparison with a tolerance.
float fl(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// A host that keeps every request and, like the effect engine's, answers the tint and
// scale the hell last asked for.
class RecordingHost final : public BossEffectHost {
 public:
  std::pair<std::int32_t, std::int32_t> values() override { return {whole, fraction}; }
  std::uint32_t random() override { return rand.next_u32(); }
  void inflict(std::int32_t a, std::int32_t b) override { blows.emplace_back(a, b); }
  void request(const EffectRequest& r) override {
    requests.push_back(r);
    // A tracking host takes the value just requested as its next answer, which is how the closing
    // can walk the two values down from frame to frame. With track off, the answers stay as the
    // test set them.
    if (track && r.kind == 4 && r.sub_kind == 3) whole = r.value;
    if (track && r.kind == 4 && r.sub_kind == 1) fraction = r.value;
  }
  std::vector<std::uint32_t> kinds() const {
    std::vector<std::uint32_t> out;
    for (const EffectRequest& r : requests) out.push_back(r.kind);
    return out;
  }
  // Each host starts from the same seed, so two runs over equal hells draw the same numbers.
  Lcg64 rand{7};
  bool track = true;
  // The same two values that start_hell sends in the fight, so a hell stepped alone begins from
  // the same view.
  std::int32_t whole = 0x65808080, fraction = static_cast<std::int32_t>(0x3F8147AEu);
  std::vector<std::pair<std::int32_t, std::int32_t>> blows;
  std::vector<EffectRequest> requests;
};

// Knows one clip, of length 20. Any other name gets the default AnimInfo, as an unknown clip
// would.
AnimInfo clip_of(std::string_view name) { return name == hell::kClip ? AnimInfo{20, 0} : AnimInfo{}; }

hell::Hell made(std::int32_t variant, std::uint64_t seed = 3) {
  // The fixed seed makes the drawn path repeatable. The 1 and 2 are the owner and the reference,
  // which come back as the pair in the recorded blow.
  Lcg64 rand(seed);
  return hell::make(rand, pt(100.0f, -200.0f, 50.0f), pt(0.0f, 0.0f, 0.7f), 1, 2, variant, clip_of);
}

// Frames until the hell answers false, at most `limit`.
int run(hell::Hell& h, BossEffectHost& host, int limit = 5000) {
  // Counts from 1, so a hell that ends on its first step gives 1. Reaching the limit gives -1,
  // which is why callers check for a result above 0.
  for (int frame = 1; frame <= limit; ++frame) {
    if (!hell::step(h, host)) return frame;
  }
  return -1;
}

TEST(ZenthraHell, TheFarPointRisesByTheVariantsScale) {
  struct Case {
    const char* name;
    std::int32_t variant;
    float rise;
  } kCases[] = {{"variant 3 throws it 1000 up", 3, 1000.0f}, {"variant 2", 2, 40.0f}, {"variant 0", 0, 40.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const hell::Hell h = made(c.variant);
    // The rise is measured from the start's height of 50, so variant 3 puts the far point at about
    // 1050 and the others at about 90.
    EXPECT_NEAR(fl(h.far.z) - 50.0f, c.rise, 0.01f);
    EXPECT_EQ(h.path[0], pt(100.0f, -200.0f, 50.0f));
    EXPECT_EQ(h.rings[hell::kRings - 1], h.path[0]) << "the last ring starts at the start";
    // Each leg climbs 200 (two legs 500 and 400 for variant 2) on a tilt of at most 0.2
    // rad of 800 times the scale (1.2, or -2.0 for variant 3).
    const float first = c.variant == 2 ? 500.0f : 200.0f, second = c.variant == 2 ? 400.0f : 200.0f;
    // The tolerance is the tilt's largest share of the height: 800 * 1.2 * 0.2 = 192, and 800 *
    // 2.0 * 0.2 = 320 for variant 3. The drawn tilt can therefore move a leg without failing the
    // test.
    const float tilt = c.variant == 3 ? 320.0f : 192.0f;
    EXPECT_NEAR(fl(h.path[1].z) - fl(h.path[0].z), first, tilt);
    EXPECT_NEAR(fl(h.path[2].z) - fl(h.path[1].z), second, tilt);
    EXPECT_NEAR(fl(h.path[3].z) - fl(h.path[2].z), -200.0f, tilt);
  }
}

TEST(ZenthraHell, TheRingsStartFifteenAndThirtyFramesLate) {
  hell::Hell h = made(0);
  RecordingHost host;
  // The opening takes 71 steps before phase 2, in which the rings travel.
  for (int frame = 0; frame < 71; ++frame) ASSERT_TRUE(hell::step(h, host));
  ASSERT_EQ(h.phase, 2);
  std::array<int, 3> first_moved{-1, -1, -1};
  // A snapshot from the start of the phase. A ring counts as moved on the first frame it differs
  // from this copy, and -1 means it has not moved yet.
  const hell::Hell before = h;
  for (int frame = 0; frame < 40; ++frame) {
    ASSERT_TRUE(hell::step(h, host));
    for (std::size_t i = 1; i < 3; ++i) {
      if (first_moved[i] < 0 && h.rings[i] != before.rings[i]) first_moved[i] = frame;
    }
  }
  EXPECT_EQ(first_moved[1], 15) << "progress -0.3 at 0.02 a frame";
  EXPECT_EQ(first_moved[2], 30) << "progress -0.6 at 0.02 a frame";
}

// The whole attack for the effect engine's kind of host: the opening, the rings, one blow
// with the owner and the reference, the layers closed, and the closing that walks the
// scale and the tint back before the view returns.
TEST(ZenthraHell, AWholeAttackEndsWithOneBlowAndTheViewBack) {
  hell::Hell h = made(2);
  RecordingHost host;
  hell::announce(host);
  ASSERT_EQ(host.requests.size(), 10u);
  for (const EffectRequest& r : host.requests) EXPECT_EQ(r.kind, 1u);
  std::uint32_t layer = 0;
  // The layer number is the word at byte 4 of the request's head. The first three requests come
  // before layer 1, so index 3 is its slot 0.
  std::memcpy(&layer, host.requests[3].head.data() + 4, 4);
  EXPECT_EQ(layer, 7u + 256u) << "layer 1 slot 0";
  // Drops the announcement, so the indexes below count from the hell's first step. It also makes
  // this record comparable with the second run, which is never announced.
  host.requests.clear();

  const int frames = run(h, host);
  ASSERT_GT(frames, 0) << "the hell ends";
  EXPECT_EQ(host.blows, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 2}}));
  const std::vector<std::uint32_t> kinds = host.kinds();
  EXPECT_EQ((std::vector<std::uint32_t>(kinds.begin(), kinds.begin() + 5)), (std::vector<std::uint32_t>{0, 0, 5, 3, 3}));
  EXPECT_EQ(host.requests.back().kind, 6u);
  // The very last request returns the view, so the last value sent is the one before it.
  EXPECT_EQ(host.requests.back().mode, 6);
  // The closing: the scale falls first to below 1.0, then the tint, then 1.0 and the end.
  const EffectRequest& last_value = host.requests[host.requests.size() - 2];
  EXPECT_EQ(last_value.kind, 4u);
  EXPECT_EQ(last_value.sub_kind, 1u);
  EXPECT_EQ(static_cast<std::uint32_t>(last_value.value), ps2f::kOne);
  // The host tracks the tint, so its whole value is the last one the closing asked for. It is
  // compared as an unsigned word, like the scale above.
  EXPECT_LE(static_cast<std::uint32_t>(host.whole), 0x3080807Fu);
  std::size_t closes = 0;
  for (const EffectRequest& r : host.requests) closes += r.kind == 9 ? 1 : 0;
  // 1 + 3 * 3 = 10 closes, as many as the requests the announcement sent.
  EXPECT_EQ(closes, 1u + 3u * 3u) << "layer 11 and every slot of the three layers";

  // The same seed gives the same stream.
  hell::Hell again = made(2);
  RecordingHost second;
  EXPECT_EQ(run(again, second), frames);
  ASSERT_EQ(second.requests.size(), host.requests.size());
  for (std::size_t i = 0; i < host.requests.size(); ++i) {
    EXPECT_EQ(second.requests[i].kind, host.requests[i].kind);
    EXPECT_EQ(second.requests[i].head, host.requests[i].head);
    EXPECT_EQ(second.requests[i].value, host.requests[i].value);
  }
}

TEST(ZenthraHell, AClipTheLookupDoesNotKnowClosesAtOnce) {
  Lcg64 rand(3);
  hell::Hell h = hell::make(rand, pt(0, 0, 0), pt(0, 0, 0), 0, 0, 0, [](std::string_view) { return AnimInfo{}; });
  RecordingHost host;
  // The host answers 0 for both values and ignores what is asked. The closing, which works from
  // those answers, must still come to an end, and the blow must still land once.
  host.track = false;
  host.whole = 0;
  host.fraction = 0;
  EXPECT_GT(run(h, host), 0);
  EXPECT_EQ(host.blows.size(), 1u);
}

// Inside the fourth fight: the start with its layers, tint and scale; the pool object
// stepped by the fight's pool pass to its end; the same with the pool full.
TEST(ZenthraHell, TheFightsStartAnnouncesItsLayersEvenWithThePoolFull) {
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "pool full" : "pool free");
    ZenthraBattle battle(3, 1);
    BattleCtx& ctx = battle.fight.ctx;
    BossPart& part = battle.body().part;
    if (full) {
      // alloc answers a negative index once there is no room, so this fills the pool to its last
      // place.
      while (part.pool.alloc(PoolBlueprint::of_type(1)) >= 0) {
      }
    }
    ctx.commands.clear();
    const std::int32_t index = hell::start_hell(part, ctx, pt(0, -700, 900), 1, 0, 3);
    EXPECT_EQ(index < 0, full);
    std::size_t starts = 0;
    std::vector<cmd::Instruction> tints;
    std::optional<std::int32_t> spawned;
    for (const BattleCommand& c : ctx.commands) {
      if (std::holds_alternative<cmd::EffectStart>(c)) ++starts;
      if (const auto* i = std::get_if<cmd::Instruction>(&c)) tints.push_back(*i);
      if (const auto* o = std::get_if<cmd::ObjectSpawned>(&c)) spawned = o->pool_index;
    }
    // The counts are the same in both rounds: ten effect starts, then the tint before the scale. A
    // full pool costs the hell its object, not its announcement.
    EXPECT_EQ(starts, 10u);
    ASSERT_EQ(tints.size(), 2u);
    EXPECT_EQ(tints[0].sub_kind, 3u);
    EXPECT_EQ(static_cast<std::uint32_t>(tints[0].value), 0x65808080u);
    EXPECT_EQ(tints[1].sub_kind, 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(tints[1].value), 0x3F8147AEu);
    // The spawn is reported even when nothing was placed, and then carries the same negative index
    // that start_hell returned.
    ASSERT_TRUE(spawned);
    EXPECT_EQ(*spawned, index);
    EXPECT_EQ(hell::alive_in(part.pool), !full);
  }
}

TEST(ZenthraHell, TheHellAttackWaitsForItsHellThenSixtyFrames) {
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "pool full" : "pool free");
    ZenthraBattle battle(3, 1);
    BattleCtx& ctx = battle.fight.ctx;
    Boss& body = battle.body();
    BossPart& part = body.part;
    zenthra::ZenthraSystems systems = zenthra::take_systems(body.systems);
    systems.places = zenthra::places_among(body.systems);
    systems.core->held = boss::LentPart::take(battle.fight.scene, systems.core_slot, zenthra::kCoreKind);
    // The act is entered halfway, so the core is put by hand into the mode the test wants it in.
    zenthra::core_of(*systems.core->held).mode = 6;
    if (full) {
      while (part.pool.alloc(PoolBlueprint::of_type(1)) >= 0) {
      }
    }
    part.set_act(ctx, 21, 0, true);
    // Starts the act at step 1, where the hell is launched. With the pool full there is nothing to
    // wait for and the act goes straight to step 5; otherwise it waits in step 2.
    part.act_timer = 1;
    zenthra::fourth::act_21(part, battle.state(), systems, ctx);
    EXPECT_EQ(part.act_step(), full ? 5 : 2);
    int frames = 0;
    for (; frames < 3000 && part.act_step() < 5; ++frames) {
      // The pool pass comes first in each frame, so the act sees at once that the hell has gone.
      // No strike is handed over.
      zenthra::pool_pass(part, battle.state(), systems, ctx, nullptr);
      zenthra::fourth::act_21(part, battle.state(), systems, ctx);
    }
    EXPECT_EQ(part.act_step(), 5) << "left when the hell was gone";
    EXPECT_FALSE(hell::alive_in(part.pool));
    if (!full) {
      EXPECT_GT(frames, 70) << "the hell lived through its opening";
    }
    // Step 5 counts 0 to 60: sixty frames go by in it and the next moves on.
    for (int frame = 0; frame < 60; ++frame) zenthra::fourth::act_21(part, battle.state(), systems, ctx);
    EXPECT_EQ(part.act_step(), 5) << "sixty frames in step 5";
    zenthra::fourth::act_21(part, battle.state(), systems, ctx);
    EXPECT_EQ(part.act_step(), 6) << "then on";
    // This test has no rig whose destructor would do it, so the core is given back by hand while
    // the scene still exists.
    std::move(*systems.core->held).give_back(battle.fight.scene);
    systems.core->held.reset();
  }
}

}  // namespace
}  // namespace tovel::battle
