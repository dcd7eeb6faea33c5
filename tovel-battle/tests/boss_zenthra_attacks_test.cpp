/*
 * Tests Zenthra's attacks at two levels. The ball, the thunder and the stars are made from a
 * random source and stepped alone until their update answers false, with their strikes, cues and
 * events recorded and compared. The acts run inside a ZenthraBattle: a test takes the boss's
 * systems, sets an act and a step by hand, calls the act function and reads the commands and state
 * it leaves. Positions, sizes and speeds are passed as the bits of floats, so most comparisons are
 * exact and adding 1 to a value gives the next float up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "support/battle_kit.h"
#include "support/zenthra_battle.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/zenthra/attacks.h"
#include "tovel/battle/boss/zenthra/fight.h"
#include "tovel/battle/boss/zenthra/magic_ball.h"
#include "tovel/battle/boss/zenthra/stars.h"
#include "tovel/battle/boss/zenthra/thunder.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::ZenthraBattle;
namespace mb = zenthra::magic_ball;
namespace th = zenthra::thunder;
namespace st = zenthra::stars;

// Hands out the given draws, then zeros, and counts them.
class ScriptRand final : public Rand {
 public:
  // With no script every draw is 0, which gives a test fixed results while the draws are still
  // counted.
  explicit ScriptRand(std::vector<std::uint32_t> draws = {}) : draws_(std::move(draws)) {}
  std::uint32_t next_u32() override {
    // The count is also the read position. It keeps growing past the script's end, and setting it
    // back to 0 replays the script.
    const std::uint32_t d = count < draws_.size() ? draws_[count] : 0;
    ++count;
    return d;
  }
  std::size_t count = 0;

 private:
  std::vector<std::uint32_t> draws_;
};

struct BallRecord {
  std::vector<mb::BallCue> cues;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> strikes;  // kind, update number
};
// Stands in for the battle: it answers in_battle as it was told and keeps each strike and cue in
// the order they came. A strike's point is dropped.
class RecordingBallHost final : public mb::BallHost {
 public:
  explicit RecordingBallHost(bool battle) : battle_(battle) {}
  bool in_battle() override { return battle_; }
  void strike(std::uint32_t kind, const ps2f::Vec4&) override { record.strikes.emplace_back(kind, frame); }
  void emit(const mb::BallCue& cue) override { record.cues.push_back(cue); }
  BallRecord record;
  // The driver has to set this before each update. run_ball does; a test that calls update
  // directly leaves it at 0, and its strikes then carry no useful number.
  std::uint32_t frame = 0;

 private:
  bool battle_;
};

// Updates until the ball ends (at most 1000); the number of updates that answered true.
std::uint32_t run_ball(mb::MagicBall& ball, RecordingBallHost& host) {
  for (host.frame = 1; host.frame <= 1000; ++host.frame) {
    // The update that answers false is not counted: a ball that ends on update 258 gives 257.
    if (!mb::update(ball, host)) return host.frame - 1;
  }
  return 1000;
}

std::size_t count_tag(const BallRecord& r, mb::BallCue::Tag tag) {
  return static_cast<std::size_t>(
      std::count_if(r.cues.begin(), r.cues.end(), [&](const mb::BallCue& c) { return c.tag == tag; }));
}

struct SubFive {
  std::uint32_t code;
  ps2f::Vec4 point;
  std::uint8_t key_kind, key_index;
};
// Picks out the effect starts of sub-kind 5 in queue order and reads their fields from the raw
// request. The offsets repeat the request's layout: the sub-kind at 0, the point at 12, the two
// key bytes at 30 and 31, and the code at 32.
std::vector<SubFive> effects_of(const Commands& commands) {
  std::vector<SubFive> out;
  for (const BattleCommand& c : commands) {
    const auto* e = std::get_if<cmd::EffectStart>(&c);
    std::uint32_t sub = 0;
    // The comma runs the copy first and then tests its result, and the check for null before it
    // keeps other commands from being read at all.
    if (e == nullptr || (std::memcpy(&sub, e->request.data(), 4), sub != 5)) continue;
    SubFive f{};
    std::memcpy(&f.code, e->request.data() + 32, 4);
    std::memcpy(&f.point, e->request.data() + 12, 16);
    f.key_kind = e->request[30];
    f.key_index = e->request[31];
    out.push_back(f);
  }
  return out;
}
// Copies the matching commands out in queue order, so the result stays usable after the queue is
// cleared.
template <class T>
std::vector<T> commands_of(const Commands& commands) {
  std::vector<T> out;
  for (const BattleCommand& c : commands) {
    if (const auto* t = std::get_if<T>(&c)) out.push_back(*t);
  }
  return out;
}

// The three coordinates differ in size and sign, so a swapped axis shows up in a comparison.
const ps2f::Vec4 kBallCentre{f32(100.0f), f32(-200.0f), f32(50.0f), ps2f::kOne};

// The attack acts each fight reaches in the harness's 3600 frames. The third fight's
// stars (act 5) and cast (act 20) come only at the top level, the cast after a shower
// with the core below 70 % of its health.
TEST(ZenthraAttacks, EachFightReachesEveryAttackItHasIn3600Frames) {
  struct Case {
    std::uint8_t fight;
    std::set<std::int16_t> attacks;
  } kCases[] = {
      {0, {3, 4, 5}},
      {1, {3, 4, 5, 6}},
      {2, {3, 4, 5, 6, 20}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(int{c.fight});
    ZenthraBattle b(c.fight, 0);
    b.record = false;
    for (int i = 0; i < 3600; ++i) b.step();
    std::set<std::int16_t> reached;
    for (std::int16_t a : b.acts()) {
      // Acts outside the case's set are passed over, so the comparison fails when an expected
      // attack is missing and says nothing about further acts.
      if (c.attacks.contains(a)) reached.insert(a);
    }
    // The whole list of acts goes into the failure message, since `reached` alone does not show
    // what the fight did instead.
    std::string all;
    for (std::int16_t a : b.acts()) all += std::to_string(a) + " ";
    EXPECT_EQ(reached, c.attacks) << all;
  }
}

}  // namespace
}  // namespace tovel::battle

namespace tovel::battle {
namespace {

TEST(ZenthraBall, GrowsCirclesAndEndsOnItsTimetableTheSameEveryRun) {
  std::vector<BallRecord> runs;
  for (int run = 0; run < 2; ++run) {
    // Each run gets a fresh generator, so both balls see the same draws. Sharing one would give
    // the second run other values and break the comparison at the end.
    Mt19937 rand;
    mb::MagicBall ball = mb::make(rand, f32(40.0f), kBallCentre);
    RecordingBallHost host(true);
    // 27 frames of growing, 150 of circling, 81 of ending; the last answers false.
    EXPECT_EQ(run_ball(ball, host), 27u + 150u + 80u);
    runs.push_back(host.record);
    const auto& strikes = host.record.strikes;
    ASSERT_GE(strikes.size(), 3u);
    // The ending: the shake at its frame 20, the great hit at 30, the end at 81.
    const std::size_t n = strikes.size();
    // The ending starts after update 27 + 150 = 177, so its strikes fall on updates 197, 207 and
    // 258.
    EXPECT_EQ(strikes[n - 3], (std::pair<std::uint32_t, std::uint32_t>{3, 177 + 20}));
    EXPECT_EQ(strikes[n - 2], (std::pair<std::uint32_t, std::uint32_t>{1, 177 + 30}));
    EXPECT_EQ(strikes[n - 1], (std::pair<std::uint32_t, std::uint32_t>{2, 177 + 81}));
    // Everything before those three must be a member's strike of kind 0 during the circling.
    // Writing i + 3 < n avoids an unsigned subtraction.
    for (std::size_t i = 0; i + 3 < n; ++i) {
      EXPECT_EQ(strikes[i].first, 0u);
      EXPECT_GT(strikes[i].second, 27u);
      EXPECT_LT(strikes[i].second, 27u + 120u);
    }
    // The loop above would pass with nothing to look at, so this demands at least one member
    // strike.
    EXPECT_GT(n, 3u);
    // The growing's two sounds, then the two centre effects and fourteen member lights.
    const auto& c = host.record.cues;
    // Two sounds, two centre effects and fourteen lights make 18 cues, the highest index read
    // below being 17.
    ASSERT_GE(c.size(), 18u);
    EXPECT_EQ(c[0], mb::BallCue::sound(61, 36));
    EXPECT_EQ(c[1], mb::BallCue::sound(246, 65));
    EXPECT_EQ(c[2], mb::BallCue::effect_at(kBallCentre, 0));
    EXPECT_EQ(c[3], mb::BallCue::effect_at(kBallCentre, 256));
    EXPECT_EQ(c[4], mb::BallCue::effect_following(5, 0, 1));
    EXPECT_EQ(c[17], mb::BallCue::effect_following(6, 6, 1));
    EXPECT_EQ(c[4].code(), 256u + 18u);
  }
  EXPECT_EQ(runs[0].cues, runs[1].cues);
  EXPECT_EQ(runs[0].strikes, runs[1].strikes);
}

// A size of -3 takes the same 3 frames as 3, so the sign does not end the growing early. Zero of
// either sign still needs one update, because the comparison is made inside it.
TEST(ZenthraBall, GrowingComparesMagnitudes) {
  struct Case {
    float size;
    std::uint32_t frames;
  } kCases[] = {{0.0f, 1}, {-0.0f, 1}, {3.0f, 3}, {-3.0f, 3}, {40.0f, 27}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size);
    ScriptRand rand;
    mb::MagicBall ball = mb::make(rand, f32(c.size), kBallCentre);
    // Making the ball costs 147 draws whatever its size. A change here would shift each later draw
    // of a battle that shares the generator.
    EXPECT_EQ(rand.count, 147u);
    RecordingBallHost host(true);
    std::uint32_t frames = 0;
    // Mode 1 is the growing. The bound of 100 keeps a ball that never leaves it from hanging the
    // test.
    while (ball.mode == 1 && frames < 100) {
      (void)mb::update(ball, host);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
  }
}

TEST(ZenthraBall, OnlyATimerAboveOneMovesAMemberOnAndOnlyMembersThreeAndSixStrike) {
  Mt19937 rand;
  mb::MagicBall ball = mb::make(rand, f32(40.0f), kBallCentre);
  // Puts the ball straight into its circling, so the phases and timers below are the ones the next
  // update works on.
  ball.mode = 2;
  // Exactly 1.0 stays on its segment; the next float up starts the next at t = 0.
  ball.phases.fill(1);
  ball.timers.fill(ps2f::kOne);
  ball.timers[2] = ps2f::kOne + 1;
  RecordingBallHost host(true);
  (void)mb::update(ball, host);
  EXPECT_EQ(ball.phases[0], 1);
  // The member that stays still moves its timer on by 0.2, which leaves it above 1 for the
  // following update.
  EXPECT_EQ(ball.timers[0], ps2f::add(ps2f::kOne, f32(0.2f)));
  EXPECT_EQ(ball.phases[2], 2);
  // The member that moves on starts from 0 and then takes the same step of 0.2. What the old timer
  // had beyond 1 is not carried over.
  EXPECT_EQ(ball.timers[2], f32(0.2f));
  // Phase 2 at t = 0 stands on its far point; the spin starts at 0.
  EXPECT_EQ(ball.anchors_a[2], ps2f::Vec4::add(kBallCentre, ball.far[2]));
  // Going from phase 1 to phase 2 is not the end of a round, so no strike may come yet.
  EXPECT_TRUE(host.record.strikes.empty());
  // Every member finishing a round: only two strike.
  ball.phases.fill(3);
  // All timers are past 1 in the last phase, so every member wraps to phase 0 in the same update,
  // and the count of 2 shows which of them are allowed to strike.
  ball.timers.fill(f32(1.5f));
  (void)mb::update(ball, host);
  EXPECT_EQ(host.record.strikes.size(), 2u);
  for (const auto& s : host.record.strikes) EXPECT_EQ(s.first, 0u);
  for (std::int32_t p : ball.phases) EXPECT_EQ(p, 0);
}

TEST(ZenthraBall, OutsideABattleTheBallEmitsNoTints) {
  BallRecord battle, engine;
  // Both balls draw the same values, so the host's answer is the one difference between the two
  // records.
  for (bool in_battle : {true, false}) {
    Mt19937 rand;
    mb::MagicBall ball = mb::make(rand, f32(40.0f), kBallCentre);
    RecordingBallHost host(in_battle);
    (void)run_ball(ball, host);
    (in_battle ? battle : engine) = host.record;
  }
  EXPECT_GT(count_tag(battle, mb::BallCue::Tag::kTint), 0u);
  EXPECT_EQ(count_tag(engine, mb::BallCue::Tag::kTint), 0u);
  // The other cues must match in number, so leaving out the tints must not drop or add anything
  // else.
  for (auto tag : {mb::BallCue::Tag::kSound, mb::BallCue::Tag::kFlash, mb::BallCue::Tag::kEffect}) {
    EXPECT_EQ(count_tag(engine, tag), count_tag(battle, tag));
  }
  EXPECT_EQ(count_tag(engine, mb::BallCue::Tag::kFlash), 1u);
}

// The common base of the thunder tests. They copy it and change the one field they are about.
const th::ThunderConfig kBolt{f32(10.0f), f32(10.0f), f32(10.0f), f32(0.5f), 0, 0, 2, 3, 1, 1};

// A life of n takes n + 1 updates: n answer true and one more answers false. The ending update
// still costs its full draws, so the random sequence does not depend on whether the thunder is
// about to end.
TEST(ZenthraThunder, ALifeOfNFramesAnswersTrueNTimesAndBoltsCostTheirDraws) {
  struct Case {
    const char* name;
    std::int32_t life, bolts;
    std::vector<bool> answers;
    std::size_t draws_per_update;
  } kCases[] = {
      {"life 0 ends on its first update", 0, 1, {false}, 28},
      {"life 2", 2, 1, {true, true, false}, 28},
      {"no bolts only count frames", 2, 0, {true, true, false}, 0},
      {"a negative count is none", 1, -3, {true, false}, 0},
      {"two bolts", 1, 2, {true, false}, 56},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptRand rand;
    th::Thunder t = th::make(rand, kBallCentre, c.life, 100, c.bolts, kBolt);
    // Each bolt costs three draws when it is made. The clamp turns a count of -3 into none, which
    // the cast to an unsigned type would otherwise make huge.
    EXPECT_EQ(rand.count, 3u * static_cast<std::size_t>(std::max(c.bolts, 0)));
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      // Counting starts over for each update, so every single one has to cost the same: 28 draws
      // for a bolt, 56 for two.
      rand.count = 0;
      EXPECT_EQ(th::update(t, rand), c.answers[i]) << i;
      EXPECT_EQ(rand.count, c.draws_per_update);
    }
    EXPECT_EQ(t.done, 1);
  }
}

TEST(ZenthraThunder, SegmentsClimbFromTheRingWithTheDrawnWidth) {
  struct Case {
    std::int32_t modulus;
    // The draw of 2 leaves remainder 2 with a modulus of 3 or -3 and widens the bolt from 2 to 4.
    // A modulus of 0 must add nothing, since there is no remainder by 0.
    float width;
  } kCases[] = {{0, 2.0f}, {3, 4.0f}, {-3, 4.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.modulus);
    th::ThunderConfig config = kBolt;
    config.width_modulus = c.modulus;
    ScriptRand none;
    th::Thunder t = th::make(none, kBallCentre, 5, 100, 1, config);
    // Zero draws: ten segments after the first, the ring straight up y, no tilt or yaw.
    ASSERT_EQ(t.segment_counts, std::vector<std::int16_t>{10});
    EXPECT_EQ(t.bolt_starts[0].y, ps2f::add(kBallCentre.y, f32(100.0f)));
    // A second generator is used so that `make` sees zeros alone and the 2 is the update's first
    // draw, the one that sets the width.
    ScriptRand width({2});
    (void)th::update(t, width);
    // The first segment comes on top of the ten counted ones.
    ASSERT_EQ(t.segments.size(), 11u);
    for (std::size_t k = 0; k < t.segments.size(); ++k) {
      EXPECT_EQ(t.segments[k][0].x, f32(c.width)) << k;
      EXPECT_EQ(t.segments[k][3].x, kBallCentre.x) << k;
      // The bolt starts at y = -200 + 100 = -100 and each segment stands 200 higher: -100, 100,
      // 300, up to 1900. These values are exact as floats, so equality is the right test.
      EXPECT_EQ(t.segments[k][3].y, f32(std::bit_cast<float>(t.bolt_starts[0].y) + 200.0f * static_cast<float>(k)))
          << k;
    }
  }
}

// A segment's matrix and step are worked out without the full rotations: they must give
// the rotations' bits for every turn a strike draws and for the zeros of either sign,
// the patterns of a zero exponent and the values at the quarter turns.
TEST(ZenthraThunder, ASegmentsMatrixAndStepAreTheFullRotationsBits) {
  std::vector<ps2f::SinCos> turns = {{0, ps2f::kOne},         {0x80000000u, ps2f::kOne}, {ps2f::kOne, 0},
                                     {0xBF800000u, 0x80000000u}, {0x00000001u, 0x3F7FFFFFu}, {0x807FFFFFu, 0x00400000u},
                                     {0x33800000u, 0xBF800000u}, {0x3F3504F3u, 0xBF3504F3u}};
  // The 129 angles run from about -3.142 to 3.142, a little past half a turn on both sides.
  for (int k = -64; k <= 64; ++k) turns.push_back(ps2f::sin_cos(f32(0.0491f * static_cast<float>(k))));
  turns.push_back(ps2f::sin_cos(f32(1e-30f)));
  turns.push_back(ps2f::sin_cos(f32(-1e-20f)));
  // Zeros of both signs, a pattern with a zero exponent and a negative width are included, because
  // a shortcut that skips a multiplication tends to differ there first.
  const std::uint32_t widths[] = {0, 0x80000000u, 0x00012345u, f32(1.0f), f32(12.0f), f32(-3.0f)};
  const std::uint32_t length = ps2f::mul(0x3A91A2B4u, f32(200.0f));
  const ps2f::Vec4 places[] = {{0, 0, 0, ps2f::kOne},
                               {0x80000000u, 0x00000007u, f32(-5.5f), 0},
                               {f32(310.25f), f32(-1e6f), f32(3e-38f), ps2f::kOne}};
  int checked = 0;
  for (std::size_t a = 0; a < turns.size(); ++a) {
    // Every tilt with a spread of yaws keeps the table short and still meets each pair kind.
    for (std::size_t b = a % 5; b < turns.size(); b += 5) {
      const ps2f::SinCos& tilt = turns[a];
      const ps2f::SinCos& yaw = turns[b];
      // The reference turns about x first and then about z. Swapping the two gives another matrix,
      // and segment_step and segment_matrix must both follow this order.
      const ps2f::Mat4 turn = ps2f::Mat4::rotate_z_by(ps2f::Mat4::rotate_x_by(ps2f::Mat4::identity(), tilt), yaw);
      const ps2f::Vec4 step = ps2f::Mat4::apply(turn, {0, f32(200.0f), 0, ps2f::kOne});
      const ps2f::Vec4 got = th::segment_step(tilt, yaw);
      // The arrays hold raw bits, so 0 and -0 count as different here. The fourth component is
      // left out of the comparison.
      ASSERT_EQ((std::array{got.x, got.y, got.z}), (std::array{step.x, step.y, step.z})) << a << " " << b;
      for (std::uint32_t width : widths) {
        // The unturned segment is a scale of width, length, width on the diagonal; the tilt, the
        // yaw and the place are applied to it in that order.
        ps2f::Mat4 shape = ps2f::Mat4::identity();
        shape[0].x = width;
        shape[1].y = length;
        shape[2].z = width;
        for (const ps2f::Vec4& at : places) {
          const ps2f::Mat4 want =
              ps2f::Mat4::translate(ps2f::Mat4::rotate_z_by(ps2f::Mat4::rotate_x_by(shape, tilt), yaw), at);
          ASSERT_EQ(th::segment_matrix(width, length, tilt, yaw, at), want) << a << " " << b << " " << width;
          ++checked;
        }
      }
    }
  }
  // The table yields 3865 * 6 * 3 = 69570 checks. The floor catches a change that leaves the loops
  // nearly empty.
  EXPECT_GT(checked, 5000);
}

TEST(ZenthraThunder, OnlyAnAnnouncedStrikeMovesByItsOffsetAndStartsItsEffects) {
  for (std::uint8_t flag : {0, 1}) {
    SCOPED_TRACE(int{flag});
    ZenthraBattle b(1, 0);
    th::ThunderConfig config = kBolt;
    config.effect_flag = flag;
    th::Thunder t = th::make(b.rand, kBallCentre, 1, 100, 2, config);
    // The offset is set by hand after `make`, so that the first step has something visible to
    // apply.
    t.first_offset = {0, 0, f32(500.0f), ps2f::kOne};
    b.fight.ctx.commands.clear();
    // A life of 1 gives two steps. The offset must be applied once, not again on the second step,
    // so z ends at 50 + 500 = 550.
    EXPECT_TRUE(th::step_object(t, b.fight.ctx));
    EXPECT_FALSE(th::step_object(t, b.fight.ctx));
    const ps2f::Vec4 moved{kBallCentre.x, kBallCentre.y, ps2f::add(kBallCentre.z, f32(500.0f)), kBallCentre.w};
    EXPECT_EQ(t.position, flag ? moved : kBallCentre);
    const std::vector<SubFive> e = effects_of(b.fight.ctx.commands);
    if (flag == 0) {
      EXPECT_TRUE(e.empty());
    } else {
      // Two effects in all, although there are two steps: the second step starts none.
      ASSERT_EQ(e.size(), 2u);
      EXPECT_EQ(e[0].code, 2064u);
      EXPECT_EQ(e[1].code, 2577u);
      EXPECT_EQ(e[0].point, moved);
    }
  }
}

TEST(ZenthraStars, AStarLandsOnlyPastTheMarkAndTheStrikesFollowStarZero) {
  ScriptRand rand;
  st::StarShower s = st::make(rand, kBallCentre, f32(500.0f), 2);
  // Three draws per star.
  EXPECT_EQ(rand.count, 6u);
  // Making a shower does not place its stars. They stay at the origin until the first advance,
  // which the trails of the stars act rely on below.
  for (const ps2f::Vec4& p : s.positions) EXPECT_EQ(p, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  // Exactly 0.984 is still falling; star 1 lands first.
  s.progress[0] = f32(0.984f);
  // A speed of 0 keeps star 0 on the mark itself through the first advance; with any speed it
  // would pass it and land.
  s.speeds[0] = 0;
  s.progress[1] = f32(0.984f) + 1;
  std::vector<st::StarEvent> events;
  EXPECT_TRUE(st::advance(s, events));
  EXPECT_EQ(s.landed[0], 0);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], (st::StarEvent{st::StarEvent::Kind::kLanded, 1}));
  s.speeds[0] = f32(0.5f);
  std::vector<std::uint32_t> strike_frames;
  // The advance above answered true and counts as the first. The loop adds those that answer true,
  // so the final false one is left out.
  std::uint32_t frames = 1;
  while (st::advance(s, events) && frames < 500) {
    ++frames;
  }
  std::uint32_t strikes = 0, landed_zero = 0;
  for (const st::StarEvent& e : events) {
    strikes += e.kind == st::StarEvent::Kind::kStrike;
    landed_zero += e.kind == st::StarEvent::Kind::kLanded && e.star == 0;
  }
  EXPECT_EQ(strikes, 2u);
  EXPECT_EQ(landed_zero, 1u);
  // Star 0 lands on the second advance and counts 90 frames after.
  EXPECT_EQ(frames, 2u + 90u - 1u);
  EXPECT_EQ(s.after_landing[0], 90);
}

}  // namespace
}  // namespace tovel::battle

namespace tovel::battle {
namespace {

using testkit::kBossSlot;

// The systems a step of the body sees, the core lent when asked.
zenthra::ZenthraSystems attack_systems(ZenthraBattle& b, bool lend) {
  // Prepares what an act expects when it is called on its own: the systems, the boss as the
  // current slot and an empty queue. With `lend` the core is held as well; without it the acts
  // that need the core see it missing.
  zenthra::ZenthraSystems s = zenthra::take_systems(b.body().systems);
  if (lend) {
    s.core->held = boss::LentPart::take(b.fight.scene, s.core_slot, zenthra::kCoreKind);
    // This function returns a value, where gtest's fatal assertions do not compile, so the failure
    // is recorded and the test goes on.
    if (!s.core->held) ADD_FAILURE() << "no core to lend";
  }
  b.fight.ctx.current = kBossSlot;
  b.fight.ctx.commands.clear();
  return s;
}
void at_step(BossPart& part, std::int16_t act, std::uint16_t step, std::uint16_t counter = 0) {
  part.act = act;
  // The timer holds the counter in its upper 16 bits and the step in its lower 16: counter 5 with
  // step 3 is 5 * 65536 + 3 = 327683. The shift is done unsigned, so a counter of 0x8000 or more
  // does not overflow a signed type.
  part.act_timer = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) << 16 | step);
}

// The third fight's cast in the harness, step by step: the tint and the sound as the
// camera leaves, the ball (object kind 18) once it has settled, the ball's whole life of
// 27 frames growing, 150 circling and 81 ending before its last strike moves the act on,
// the tint back once the camera is home, and act 0 once the parts are ready.
TEST(ZenthraCast, TheCastRunsThroughTheBallsWholeLife) {
  ZenthraBattle b(2, 0);
  struct Change {
    int frame = 0;
    std::int16_t act = 0;
    std::uint16_t step = 0;
    std::vector<std::string> marks;
  };
  // Reduces a transcript line to the one mark it contains, or to an empty string. The spawn mark
  // is left open at its end, so it matches whatever fields follow.
  const auto mark_of = [](const std::string& line) -> std::string {
    for (const char* m : {"Instruction{3, 1619034240, 0}", "Instruction{3, 813727872, 0}", "CueByte{191, 60}",
                          "ObjectSpawned{12"}) {
      if (line.find(m) != std::string::npos) return m;
    }
    return {};
  };
  std::vector<Change> changes;
  for (int frame = 0; frame < 3600; ++frame) {
    b.step();
    const BossPart& part = b.body().part;
    // The second half keeps this true for one more change after the cast, so that the act which
    // follows it is recorded too.
    const bool in_cast = part.act == 20 || (!changes.empty() && changes.back().act == 20);
    // A frame is recorded when the act or the step differs from the last record, so each entry is
    // the first frame of its step.
    if (!in_cast || (!changes.empty() && changes.back().act == part.act && changes.back().step == part.act_step())) {
      continue;
    }
    Change c{frame, part.act, part.act_step(), {}};
    for (const std::string& line : b.transcript()) {
      if (std::string m = mark_of(line); !m.empty()) c.marks.push_back(m);
    }
    changes.push_back(std::move(c));
    if (part.act != 20) break;
  }
  // Steps 1 to 5 and the act after the cast. The list below has the five steps, and the sixth
  // change is checked at the end.
  ASSERT_EQ(changes.size(), 6u);
  const std::vector<std::pair<std::uint16_t, std::vector<std::string>>> kSteps{
      {1, {}},
      {2, {"Instruction{3, 1619034240, 0}", "CueByte{191, 60}"}},
      {3, {"ObjectSpawned{12"}},
      {4, {}},
      {5, {"Instruction{3, 813727872, 0}"}},
  };
  for (std::size_t i = 0; i < kSteps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(changes[i].act, 20);
    EXPECT_EQ(changes[i].step, kSteps[i].first);
    for (const std::string& m : kSteps[i].second) {
      // The marks have to be present; further ones in the same frame are allowed.
      EXPECT_NE(std::find(changes[i].marks.begin(), changes[i].marks.end(), m), changes[i].marks.end()) << m;
    }
  }
  // Step 3 starts with the spawn and ends with the ball's last strike, so the gap is the ball's
  // whole 258 updates.
  EXPECT_EQ(changes[3].frame - changes[2].frame, 27 + 150 + 81);
  EXPECT_EQ(changes[5].act, 0);
}

TEST(ZenthraCast, AFullPoolEndsTheCastAtOnceWithoutABall) {
  for (bool full : {false, true}) {
    SCOPED_TRACE(full);
    ZenthraBattle b(2, 0);
    BossPart& part = b.body().part;
    if (full) {
      // Allocates until the pool answers with a negative index, which leaves no room for the ball.
      while (part.pool.alloc(PoolBlueprint::of_type(1)) >= 0) {
      }
    }
    const zenthra::ZenthraSystems s = attack_systems(b, true);
    at_step(part, 20, 2);
    zenthra::ball_cast_act(part, b.state(), s, b.fight.ctx);
    std::size_t balls = 0;
    for (std::size_t i = 0; i < part.pool.size(); ++i) balls += part.pool.at(i).kind == mb::kStateKind;
    EXPECT_EQ(balls, full ? 0u : 1u);
    // A full pool skips step 3, which waits for the ball's last strike. With no ball that strike
    // would never come and the act would hang.
    EXPECT_EQ(part.act_step(), full ? 4 : 3);
    EXPECT_EQ(b.state().attacks.cast_failed, full ? 1 : 0);
    EXPECT_EQ(part.view.mode, full ? 4 : 0);
    // A ball's last strike is what moves the cast on.
    if (!full) {
      mb::BattleBallHost host(part, b.state(), s, b.fight.ctx);
      // Ends at the same step and view mode as the failed cast, so the rest of the act need not
      // know which way it came.
      host.strike(2, kBallCentre);
      EXPECT_EQ(part.act_step(), 4);
      EXPECT_EQ(part.view.mode, 4);
    }
  }
}

TEST(ZenthraCast, TheBattleHostTurnsCuesIntoCommandsAndKeepsTheCurrentSlot) {
  ZenthraBattle b(2, 0);
  BossPart& part = b.body().part;
  const zenthra::ZenthraSystems s = attack_systems(b, true);
  mb::BattleBallHost host(part, b.state(), s, b.fight.ctx);
  host.emit(mb::BallCue::effect_following(5, 3, 1));
  host.emit(mb::BallCue::sound(229, 60));
  host.emit(mb::BallCue::tint(3, 0x30808080u));
  host.emit(mb::BallCue::flash(5, 0x50FFFFFFu));
  host.strike(3, kBallCentre);
  const Commands& c = b.fight.ctx.commands;
  // Five calls but four commands: the last strike pushes none and shows in the state's shake
  // instead.
  ASSERT_EQ(c.size(), 4u);
  const std::vector<SubFive> e = effects_of(c);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].code, 274u);
  EXPECT_EQ(e[0].key_kind, 255);
  EXPECT_EQ(std::get<cmd::CueByte>(c[1]), (cmd::CueByte{229, 60}));
  EXPECT_EQ(std::get<cmd::Instruction>(c[2]), cmd::Instruction::word(3, 0x30808080));
  EXPECT_EQ(std::get<cmd::Kind6>(c[3]), (cmd::Kind6{5, 0x50FFFFFF}));
  EXPECT_EQ(b.state().shake, (std::array<std::uint32_t, 3>{f32(30.0f), f32(30.0f), f32(30.0f)}));
  b.fight.ctx.notes.clear();
  // The point is a member's own position, so the strike has someone to reach. The current slot
  // must still be the boss's afterwards, since the rest of his step goes on under it.
  host.strike(0, b.fight.scene.at(b.fight.party.members[0].value()).pos);
  EXPECT_EQ(b.fight.ctx.current, kBossSlot);
}

TEST(ZenthraFigure, TheCopiesComeOnlyOnTheScriptsLastCycle) {
  for (bool last : {false, true}) {
    SCOPED_TRACE(last);
    ZenthraBattle b(0, 0);
    BossPart& part = b.body().part;
    const zenthra::ZenthraSystems s = attack_systems(b, true);
    // The copies depend on the cycle having reached cycle_max. The model command comes in both
    // cases and shows that the act did run.
    b.state().cycle = last ? b.state().cycle_max : 0;
    at_step(part, 3, 5);
    zenthra::figure_act(part, b.state(), s, b.fight.ctx);
    EXPECT_EQ(commands_of<cmd::Kind30>(b.fight.ctx.commands).size(), last ? 1u : 0u);
    EXPECT_EQ(commands_of<cmd::ModelCommand>(b.fight.ctx.commands).size(), 1u);
  }
}

// The figure's timetable, in every fight: its two steps sound at the sides on the
// figure's frames 12 and 20, its strike lands on frame 48 with the disc's sound (and in
// the first fight the disc's cue), and its clip's end moves the act on.
TEST(ZenthraFigure, TheFiguresStepsAndStrikeComeOnItsFramesInEveryFight) {
  using Timetable = std::vector<std::pair<int, std::string>>;
  // The loop below counts from 0, so entry 47 is the 48th call.
  const Timetable common{{12, "sound 206 68"}, {20, "sound 206 68"}, {47, "sound 56 72"}, {62, "step 6"}};
  Timetable first = common;
  // The cue stands behind the sound of the same frame because the loop collects all CueAtByte
  // commands before the CueAt ones, whatever order they were pushed in.
  first.insert(first.begin() + 3, {47, "cue 40"});
  for (std::uint8_t fight = 0; fight < 4; ++fight) {
    SCOPED_TRACE(int{fight});
    ZenthraBattle b(fight, 0);
    BossPart& part = b.body().part;
    const zenthra::ZenthraSystems s = attack_systems(b, true);
    at_step(part, 3, 5);
    Timetable seen;
    for (int frame = 0; frame < 100 && part.act_step() == 5; ++frame) {
      // Without the clear, a command would be seen again on each later frame.
      b.fight.ctx.commands.clear();
      zenthra::figure_act(part, b.state(), s, b.fight.ctx);
      for (const cmd::CueAtByte& c : commands_of<cmd::CueAtByte>(b.fight.ctx.commands)) {
        seen.emplace_back(frame, fmt::format("sound {} {}", c.cue, c.byte));
      }
      for (const cmd::CueAt& c : commands_of<cmd::CueAt>(b.fight.ctx.commands)) {
        seen.emplace_back(frame, fmt::format("cue {}", c.cue));
      }
      // The step is read after the call, so the change is listed on the frame whose call made it.
      if (part.act_step() != 5) seen.emplace_back(frame, fmt::format("step {}", part.act_step()));
    }
    EXPECT_EQ(seen, fight == 0 ? first : common);
  }
}

TEST(ZenthraFigure, TheFinalStageNeitherWithdrawsNorWaitsAndTheTopLevelKeepsTheCamera) {
  // Fights count from 0, so 3 is the fourth. `step` is where the act is put and `after` where one
  // call leaves it; the same number in both means that the act waits.
  struct Case {
    const char* name;
    bool final;
    std::uint8_t fight;
    std::uint16_t level;
    std::uint16_t step, after;
    std::int32_t mode;
  } kCases[] = {
      {"without the flag the core not held holds the act", false, 0, 1, 0, 0, 0},
      {"the final stage goes on without the core", true, 0, 1, 0, 1, 0},
      {"the final stage does not wait for the withdrawal", true, 0, 1, 1, 2, 0},
      {"the fourth fight at level 4 keeps the camera", false, 3, 4, 2, 3, 0},
      {"the fourth fight below it moves the camera", false, 3, 2, 2, 3, 3},
      {"the first fight moves the camera", false, 0, 1, 2, 3, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ZenthraBattle b(2, 0);
    BossPart& part = b.body().part;
    // The core is deliberately not lent: the first two rows differ in nothing but the final
    // stage's flag, which decides whether that matters.
    const zenthra::ZenthraSystems s = attack_systems(b, false);
    zenthra::ZenthraState& state = b.state();
    // The battle is always built as the third fight and the number is then overwritten, so the
    // rows share one set of parts and differ in the values the act reads.
    state.fight = c.fight;
    s.disc->level = c.level;
    if (c.final) state.final_stage = zenthra::FinalStageRecord{.flag = 1};
    at_step(part, 3, c.step);
    zenthra::figure_act(part, state, s, b.fight.ctx);
    EXPECT_EQ(part.act_step(), c.after);
    EXPECT_EQ(part.view.mode, c.mode);
  }
}

TEST(ZenthraBolts, TheMemberPointsFollowTheLivingMembers) {
  struct Case {
    const char* name;
    std::array<std::int16_t, 3> hp;
  } kCases[] = {
      {"none living keeps the points", {0, 0, 0}},
      {"one living takes all three", {0, 500, 0}},
      {"two living give the third by a draw's parity", {500, 0, 500}},
      {"three living", {500, 500, 500}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ZenthraBattle b(1, 0);
    BossPart& part = b.body().part;
    const zenthra::ZenthraSystems s = attack_systems(b, true);
    std::vector<ps2f::Vec4> living;
    for (std::size_t i = 0; i < 3; ++i) {
      Chara& m = b.fight.scene.at(b.fight.party.members[i].value());
      // Each member gets its own x, 100, 200 or 300, so a point can be traced to the member it was
      // taken from.
      m.pos = {f32(100.0f * static_cast<float>(i + 1)), f32(-50.0f), 0, ps2f::kOne};
      m.hp = c.hp[i];
      if (m.hp > 0) living.push_back(m.pos);
    }
    const ps2f::Vec4 kept{f32(7.0f), f32(7.0f), f32(7.0f), ps2f::kOne};
    b.state().attacks.member_points.fill(kept);
    // A copy of the generator looks ahead without using up the battle's own draws. The act takes
    // 18 draws before the one that decides, so a change in how many it takes earlier needs the
    // same change here.
    Mt19937 copy = b.rand;
    for (int i = 0; i < 18; ++i) (void)copy.next_u32();
    const bool odd = (copy.next_u32() & 1) != 0;
    at_step(part, 4, 2);
    zenthra::bolts_act(part, b.state(), s, b.fight.ctx);
    const auto& mp = b.state().attacks.member_points;
    switch (living.size()) {
      case 0: for (const ps2f::Vec4& p : mp) EXPECT_EQ(p, kept); break;
      case 1: for (const ps2f::Vec4& p : mp) EXPECT_EQ(p, living[0]); break;
      case 2:
        EXPECT_EQ(mp[0], living[0]);
        EXPECT_EQ(mp[1], living[1]);
        // Two living members leave one place over; an odd draw gives it to the first of them, an
        // even one to the second.
        EXPECT_EQ(mp[2], odd ? living[0] : living[1]);
        break;
      default:
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(mp[i], living[i]);
    }
    EXPECT_EQ(part.act_step(), 3);
    EXPECT_EQ(b.state().attacks.bolt_speed, f32(0.04f));
  }
}

TEST(ZenthraBolts, TheHitsFollowThePartysOrderAndExactlyOneStaysOnTheStage) {
  ZenthraBattle b(1, 0);
  BossPart& part = b.body().part;
  const zenthra::ZenthraSystems s = attack_systems(b, true);
  zenthra::ZenthraState& state = b.state();
  // Progress 1.0 is still on its stage.
  state.bolt_stage = 1;
  state.attacks.bolt_speed = f32(0.04f);
  state.attacks.bolt_progress = ps2f::kOne;
  at_step(part, 4, 5);
  zenthra::bolts_act(part, state, s, b.fight.ctx);
  EXPECT_EQ(state.bolt_stage, 1);
  // Member 0 down: its place gets no hit, though bolt 0 came down on member 1.
  b.fight.scene.at(b.fight.party.members[0].value()).hp = 0;
  for (std::size_t i = 1; i < 3; ++i) b.fight.scene.at(b.fight.party.members[i].value()).hp = 500;
  // From stage 3 a finished progress goes back to stage 1 and moves the act on to step 6.
  state.bolt_stage = 3;
  state.attacks.bolt_progress = ps2f::kOne + 1;
  b.fight.ctx.commands.clear();
  zenthra::bolts_act(part, state, s, b.fight.ctx);
  EXPECT_EQ(state.bolt_stage, 1);
  EXPECT_EQ(part.act_step(), 6);
  const std::vector<SubFive> e = effects_of(b.fight.ctx.commands);
  // One effect per living member, each at the bolt head with that member's own index. With member
  // 0 down, heads 1 and 2 are used and nothing moves up into the free place.
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].point, state.bolt_heads[1]);
  EXPECT_EQ(e[1].point, state.bolt_heads[2]);
  EXPECT_EQ(e[0].code, 4u);
}

TEST(ZenthraStorm, ARecordlessStormStrikesOnceAtLengthZero) {
  ZenthraBattle b(1, 0);
  BossPart& part = b.body().part;
  const zenthra::ZenthraSystems s = attack_systems(b, true);
  // A variant of -1 has no record, so the storm runs on a default one. Its length is 0, which
  // makes the very first call the final strike.
  b.state().storm_variant = -1;
  at_step(part, 6, 3);
  zenthra::storm_act(part, b.state(), s, b.fight.ctx);
  const auto flashes = commands_of<cmd::Kind6>(b.fight.ctx.commands);
  ASSERT_EQ(flashes.size(), 1u);
  EXPECT_EQ(flashes[0], (cmd::Kind6{10, 0x08FFFFFF}));
  EXPECT_EQ(part.act_step(), 4);
  EXPECT_EQ(b.state().storm, zenthra::StormConfig{});
}

TEST(ZenthraStorm, FightTwoWaitsForTheMobblesWithoutWritingTheRecordBack) {
  // With the Mobbles not idle, fight 2 ends the frame before the write-back; fight 3
  // rebuilds its record from the tables while it waits.
  for (std::uint8_t fight : {1, 2}) {
    SCOPED_TRACE(int{fight});
    ZenthraBattle b(fight, 0);
    BossPart& part = b.body().part;
    const zenthra::ZenthraSystems s = attack_systems(b, true);
    // A length that can be recognised: if it is still there after the call, the record was not
    // written.
    b.state().storm.length = 1234;
    b.state().storm_variant = 1;
    at_step(part, 6, 0);
    zenthra::storm_act(part, b.state(), s, b.fight.ctx);
    EXPECT_EQ(b.state().storm.length, fight == 1 ? 1234 : 90);
    EXPECT_EQ(part.act_step(), 0);
    EXPECT_EQ(b.state().shake[2], fight == 1 ? f32(10.0f) : f32(20.0f));
  }
}

TEST(ZenthraStorm, RowsPastTheLengthNeverFire) {
  ZenthraBattle b(1, 0);
  BossPart& part = b.body().part;
  const zenthra::ZenthraSystems s = attack_systems(b, true);
  zenthra::ZenthraState& state = b.state();
  state.storm_variant = 0;
  state.storm = zenthra::storm_config(1, 0);
  state.storm.length = 40;
  at_step(part, 6, 3);
  // The counter runs from 0 to 40, so 41 calls are enough. The queue is not cleared in between,
  // and the flashes of the whole storm add up for the count below.
  for (int i = 0; i <= 40 && part.act_step() == 3; ++i) zenthra::storm_act(part, state, s, b.fight.ctx);
  EXPECT_EQ(part.act_step(), 4);
  // Rows at 10, 25 and 30 and the final strike; the rows at 50 and 78 never come.
  EXPECT_EQ(commands_of<cmd::Kind6>(b.fight.ctx.commands).size(), 4u);
}

TEST(ZenthraStorm, TheCountdownStartsOverWhileTheCameraMoves) {
  ZenthraBattle b(1, 0);
  BossPart& part = b.body().part;
  const zenthra::ZenthraSystems s = attack_systems(b, true);
  b.state().storm = zenthra::storm_config(1, 0);
  part.view.camera_state = 0;
  // Mode 3 stands for the camera on its way; mode 0 further down lets the countdown run.
  part.view.mode = 3;
  at_step(part, 6, 2);
  for (int i = 0; i < 80; ++i) zenthra::storm_act(part, b.state(), s, b.fight.ctx);
  EXPECT_EQ(part.act_step(), 2);
  // The counter is back at 0 rather than merely stopped, so the full countdown has to pass once
  // the camera rests.
  EXPECT_EQ(part.act_counter(), 0);
  part.view.mode = 0;
  for (int i = 0; i < 80; ++i) zenthra::storm_act(part, b.state(), s, b.fight.ctx);
  EXPECT_EQ(part.act_step(), 3);
}

TEST(ZenthraStorm, TheRollingThunderTakesTheDrawsSign) {
  struct Case {
    std::int32_t draw;
    std::uint8_t number;
  } kCases[] = {{-19, 51}, {-7, 63}, {0, 70}, {13, 83}, {39, 89}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.draw);
    ZenthraBattle b(1, 0);
    BossPart& part = b.body().part;
    const zenthra::ZenthraSystems s = attack_systems(b, true);
    b.state().storm = zenthra::storm_config(1, 0);
    ScriptRand rand({static_cast<std::uint32_t>(c.draw)});
    b.fight.ctx.rand = &rand;
    // Starts at counter 5, between the storm's first call and its first row at 10.
    at_step(part, 6, 3, 5);
    zenthra::storm_act(part, b.state(), s, b.fight.ctx);
    const auto sounds = commands_of<cmd::CueByte>(b.fight.ctx.commands);
    ASSERT_FALSE(sounds.empty());
    // The last sound is compared, so others may come before it in the same frame.
    EXPECT_EQ(sounds.back(), (cmd::CueByte{70, c.number}));
  }
}

TEST(ZenthraStarsAct, TheTrailsStartAtTheOriginBeforeTheShowersFirstStep) {
  ZenthraBattle b(0, 0);
  BossPart& part = b.body().part;
  const zenthra::ZenthraSystems s = attack_systems(b, true);
  at_step(part, 5, 5);
  zenthra::stars_act(part, b.state(), s, b.fight.ctx);
  const std::vector<SubFive> e = effects_of(b.fight.ctx.commands);
  // Seven stars with two trails each, pushed star by star, which is why the two codes alternate.
  ASSERT_EQ(e.size(), 14u);
  for (std::size_t i = 0; i < e.size(); ++i) {
    EXPECT_EQ(e[i].code, i % 2 == 0 ? 1552u : 1808u);
    // The act starts the trails in the same call that makes the shower, before any advance has
    // placed a star, so each trail's point is still the origin.
    EXPECT_EQ(e[i].point, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  }
  std::size_t showers = 0;
  // The shower is counted by its object kind, so a second one made in the same call would be
  // noticed.
  for (std::size_t i = 0; i < part.pool.size(); ++i) showers += part.pool.at(i).kind == st::kStateKind;
  EXPECT_EQ(showers, 1u);
  EXPECT_EQ(part.act_step(), 6);
}

}  // namespace
}  // namespace tovel::battle
