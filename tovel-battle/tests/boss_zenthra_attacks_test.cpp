#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>
#include <vector>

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
  explicit ScriptRand(std::vector<std::uint32_t> draws = {}) : draws_(std::move(draws)) {}
  std::uint32_t next_u32() override {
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
class RecordingBallHost final : public mb::BallHost {
 public:
  explicit RecordingBallHost(bool battle) : battle_(battle) {}
  bool in_battle() override { return battle_; }
  void strike(std::uint32_t kind, const ps2f::Vec4&) override { record.strikes.emplace_back(kind, frame); }
  void emit(const mb::BallCue& cue) override { record.cues.push_back(cue); }
  BallRecord record;
  std::uint32_t frame = 0;

 private:
  bool battle_;
};

// Updates until the ball ends (at most 1000); the number of updates that answered true.
std::uint32_t run_ball(mb::MagicBall& ball, RecordingBallHost& host) {
  for (host.frame = 1; host.frame <= 1000; ++host.frame) {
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
std::vector<SubFive> effects_of(const Commands& commands) {
  std::vector<SubFive> out;
  for (const BattleCommand& c : commands) {
    const auto* e = std::get_if<cmd::EffectStart>(&c);
    std::uint32_t sub = 0;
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
template <class T>
std::vector<T> commands_of(const Commands& commands) {
  std::vector<T> out;
  for (const BattleCommand& c : commands) {
    if (const auto* t = std::get_if<T>(&c)) out.push_back(*t);
  }
  return out;
}

const ps2f::Vec4 kBallCentre{f32(100.0f), f32(-200.0f), f32(50.0f), ps2f::kOne};

// The attack acts each fight reaches in the harness's 3600 frames. The third fight's
// cast (act 20) follows only a shower at the top level with the core below 70 % of its
// health, which this party never brings about in time; the cast's own tests run it.
TEST(ZenthraAttacks, EachFightReachesEveryAttackItHasIn3600Frames) {
  struct Case {
    std::uint8_t fight;
    std::set<std::int16_t> attacks;
  } kCases[] = {
      {0, {3, 4, 5}},
      {1, {3, 4, 5, 6}},
      {2, {3, 4, 5, 6}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(int{c.fight});
    ZenthraBattle b(c.fight, 0);
    b.record = false;
    for (int i = 0; i < 3600; ++i) b.step();
    std::set<std::int16_t> reached;
    for (std::int16_t a : b.acts()) {
      if (c.attacks.contains(a)) reached.insert(a);
    }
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
    EXPECT_EQ(strikes[n - 3], (std::pair<std::uint32_t, std::uint32_t>{3, 177 + 20}));
    EXPECT_EQ(strikes[n - 2], (std::pair<std::uint32_t, std::uint32_t>{1, 177 + 30}));
    EXPECT_EQ(strikes[n - 1], (std::pair<std::uint32_t, std::uint32_t>{2, 177 + 81}));
    for (std::size_t i = 0; i + 3 < n; ++i) {
      EXPECT_EQ(strikes[i].first, 0u);
      EXPECT_GT(strikes[i].second, 27u);
      EXPECT_LT(strikes[i].second, 27u + 120u);
    }
    EXPECT_GT(n, 3u);
    // The growing's two sounds, then the two centre effects and fourteen member lights.
    const auto& c = host.record.cues;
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

TEST(ZenthraBall, GrowingComparesMagnitudes) {
  struct Case {
    float size;
    std::uint32_t frames;
  } kCases[] = {{0.0f, 1}, {-0.0f, 1}, {3.0f, 3}, {-3.0f, 3}, {40.0f, 27}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size);
    ScriptRand rand;
    mb::MagicBall ball = mb::make(rand, f32(c.size), kBallCentre);
    EXPECT_EQ(rand.count, 147u);
    RecordingBallHost host(true);
    std::uint32_t frames = 0;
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
  ball.mode = 2;
  // Exactly 1.0 stays on its segment; the next float up starts the next at t = 0.
  ball.phases.fill(1);
  ball.timers.fill(ps2f::kOne);
  ball.timers[2] = ps2f::kOne + 1;
  RecordingBallHost host(true);
  (void)mb::update(ball, host);
  EXPECT_EQ(ball.phases[0], 1);
  EXPECT_EQ(ball.timers[0], ps2f::add(ps2f::kOne, f32(0.2f)));
  EXPECT_EQ(ball.phases[2], 2);
  EXPECT_EQ(ball.timers[2], f32(0.2f));
  // Phase 2 at t = 0 stands on its far point; the spin starts at 0.
  EXPECT_EQ(ball.anchors_a[2], ps2f::Vec4::add(kBallCentre, ball.far[2]));
  EXPECT_TRUE(host.record.strikes.empty());
  // Every member finishing a round: only two strike.
  ball.phases.fill(3);
  ball.timers.fill(f32(1.5f));
  (void)mb::update(ball, host);
  EXPECT_EQ(host.record.strikes.size(), 2u);
  for (const auto& s : host.record.strikes) EXPECT_EQ(s.first, 0u);
  for (std::int32_t p : ball.phases) EXPECT_EQ(p, 0);
}

TEST(ZenthraBall, OutsideABattleTheBallEmitsNoTints) {
  BallRecord battle, engine;
  for (bool in_battle : {true, false}) {
    Mt19937 rand;
    mb::MagicBall ball = mb::make(rand, f32(40.0f), kBallCentre);
    RecordingBallHost host(in_battle);
    (void)run_ball(ball, host);
    (in_battle ? battle : engine) = host.record;
  }
  EXPECT_GT(count_tag(battle, mb::BallCue::Tag::kTint), 0u);
  EXPECT_EQ(count_tag(engine, mb::BallCue::Tag::kTint), 0u);
  for (auto tag : {mb::BallCue::Tag::kSound, mb::BallCue::Tag::kFlash, mb::BallCue::Tag::kEffect}) {
    EXPECT_EQ(count_tag(engine, tag), count_tag(battle, tag));
  }
  EXPECT_EQ(count_tag(engine, mb::BallCue::Tag::kFlash), 1u);
}

const th::ThunderConfig kBolt{f32(10.0f), f32(10.0f), f32(10.0f), f32(0.5f), 0, 0, 2, 3, 1, 1};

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
    EXPECT_EQ(rand.count, 3u * static_cast<std::size_t>(std::max(c.bolts, 0)));
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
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
    ScriptRand width({2});
    (void)th::update(t, width);
    ASSERT_EQ(t.segments.size(), 11u);
    for (std::size_t k = 0; k < t.segments.size(); ++k) {
      EXPECT_EQ(t.segments[k][0].x, f32(c.width)) << k;
      EXPECT_EQ(t.segments[k][3].x, kBallCentre.x) << k;
      EXPECT_EQ(t.segments[k][3].y, f32(std::bit_cast<float>(t.bolt_starts[0].y) + 200.0f * static_cast<float>(k)))
          << k;
    }
  }
}

TEST(ZenthraThunder, OnlyAnAnnouncedStrikeMovesByItsOffsetAndStartsItsEffects) {
  for (std::uint8_t flag : {0, 1}) {
    SCOPED_TRACE(int{flag});
    ZenthraBattle b(1, 0);
    th::ThunderConfig config = kBolt;
    config.effect_flag = flag;
    th::Thunder t = th::make(b.rand, kBallCentre, 1, 100, 2, config);
    t.first_offset = {0, 0, f32(500.0f), ps2f::kOne};
    b.fight.ctx.commands.clear();
    EXPECT_TRUE(th::step_object(t, b.fight.ctx));
    EXPECT_FALSE(th::step_object(t, b.fight.ctx));
    const ps2f::Vec4 moved{kBallCentre.x, kBallCentre.y, ps2f::add(kBallCentre.z, f32(500.0f)), kBallCentre.w};
    EXPECT_EQ(t.position, flag ? moved : kBallCentre);
    const std::vector<SubFive> e = effects_of(b.fight.ctx.commands);
    if (flag == 0) {
      EXPECT_TRUE(e.empty());
    } else {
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
  EXPECT_EQ(rand.count, 6u);
  for (const ps2f::Vec4& p : s.positions) EXPECT_EQ(p, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  // Exactly 0.984 is still falling; star 1 lands first.
  s.progress[0] = f32(0.984f);
  s.speeds[0] = 0;
  s.progress[1] = f32(0.984f) + 1;
  std::vector<st::StarEvent> events;
  EXPECT_TRUE(st::advance(s, events));
  EXPECT_EQ(s.landed[0], 0);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], (st::StarEvent{st::StarEvent::Kind::kLanded, 1}));
  s.speeds[0] = f32(0.5f);
  std::vector<std::uint32_t> strike_frames;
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
