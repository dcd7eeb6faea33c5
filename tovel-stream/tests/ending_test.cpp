// The ending's piece system and specials: bursts and their draws, rock emitters' rates and
// lives, the spin's wrap, the sprites' last alpha, the second stream's first row, a row
// cue's neighbour, and the kept special's way out.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "special_fixture.h"
#include "tovel/data/lcg64.h"
#include "tovel/stream/ending.h"

namespace tovel::stream {
namespace {

using test_special::name_bytes;
using test_special::special_scene;

std::uint32_t eb(float v) { return std::bit_cast<std::uint32_t>(v); }

constexpr std::string_view kEndingObjects[] = {"rock_a", "spark_b", "spark_c"};

// With the default range of 0 a burst makes exactly count sprites and spends no draw on choosing
// the number. The default alpha, 1 less 0.1 a step, keeps sprites alive through the few steps that
// the tests below take.
EventEffect burst_block(std::int32_t count, std::int32_t range = 0, float alpha = 1.0f, float alpha_step = -0.1f) {
  EventEffect e{};
  e.f0 = 1.0f;  // velocity x
  e.f8 = 2.0f;  // value a
  e.f12 = alpha;
  e.f13 = alpha_step;
  e.f14 = 360.0f;
  e.f15 = 50.0f;
  e.f16 = 5.0f;
  e.f17 = 10.0f;
  e.w0 = count;
  e.w1 = range;
  e.w2 = 77;
  return e;
}

// The rate is in 4096ths of a rock a frame: 2048 makes one every second frame, 4096 one in each.
EventRock rock_block(std::int32_t rate, std::int32_t range, std::int32_t duration) {
  EventRock r{};
  r.f0 = 2.0f;
  r.f2 = 3.0f;
  r.f4 = -0.5f;
  r.f5 = 40.0f;
  r.f6 = 10.0f;
  r.f8 = 5.0f;
  r.w0 = rate;
  r.w1 = range;
  r.w2 = duration;
  return r;
}

TEST(PieceSystem, ABurstOfThreeMakesThreeSpritesAndTakesItsDraws) {
  // Both states start from the same seed, so replaying the expected number of draws must end in
  // the same state.
  PieceSystem p;
  std::uint64_t random = 5, replay = 5;
  p.burst(burst_block(3), Vec4{eb(100.0f), 0, 0, ps2f::kOne}, random);
  ASSERT_EQ(p.pieces.size(), 3u);
  for (int i = 0; i < 12; ++i) (void)lcg64_next(replay);  // three draws and a step each
  EXPECT_EQ(random, replay);
  for (const auto& s : p.pieces) {
    EXPECT_EQ(s.kind, 0);
    EXPECT_EQ(s.sprite, 77u);
    EXPECT_EQ(s.velocity.x, eb(1.0f));
    EXPECT_LT(s.variant, 4);
  }
  // Block and origin are the same for all three, so the difference in position comes from the
  // draws.
  EXPECT_NE(p.pieces[0].position, p.pieces[1].position);
  // A count range takes one draw more; a count below 1 makes nothing.
  PieceSystem none;
  none.burst(burst_block(0), {}, random);
  EXPECT_TRUE(none.pieces.empty());
}

TEST(PieceSystem, EmittersSpawnAtTheirRateAndEnd) {
  auto fx = special_scene("str0580", kEndingObjects);
  PieceSystem p;
  p.emitters.push_back({true, fx.ids[0], rock_block(2048, 0, 100), 0, {}});
  std::uint64_t random = 9;
  std::vector<PieceDraw> draws;
  std::vector<std::size_t> counts;
  for (int frame = 0; frame < 6; ++frame) {
    p.update(fx.queries(), {eb(1.0f), eb(2.0f), eb(3.0f)}, random, draws);
    counts.push_back(p.pieces.size());
  }
  // Half a rock is gathered in each update, and one appears whenever a whole one is reached: at
  // the second, fourth and sixth. No rock ends within these six frames.
  EXPECT_EQ(counts, (std::vector<std::size_t>{0, 1, 1, 2, 2, 3}));
  // Rocks start around their object and fall; they draw as models of their scale.
  const auto& rock = p.pieces.front();
  EXPECT_EQ(rock.kind, 1);
  EXPECT_EQ(rock.acceleration.z, eb(-0.5f));
  EXPECT_LT(rock.model, 3u);
  // The scale is looked up by model in the three values given to the update, so model 0 has scale
  // 1 and model 2 has scale 3.
  EXPECT_EQ(rock.scale, eb(float(rock.model + 1)));
  EXPECT_EQ(draws.back().kind, 1);

  PieceSystem once;
  once.emitters.push_back({true, fx.ids[0], rock_block(4096, 0, 1), 0, {}});
  once.update(fx.queries(), {}, random, draws);
  // A duration of 1 still gives the emitter its one update: it makes its rock, then goes, and the
  // rock lives on without it.
  EXPECT_TRUE(once.emitters.empty());
  EXPECT_EQ(once.pieces.size(), 1u);
}

TEST(PieceSystem, ASpinWrapsJustPastPi) {
  const std::uint32_t ten = radians(eb(10.0f));
  const std::uint32_t near_pi = eb(3.1f);
  // 3.1 plus 0.1745 is 3.2745, past pi, so a full turn is taken off and about -3.009 is left. The
  // opposite turn from -3.1 ends at about 3.009.
  const std::uint32_t turned = wrap_turn(near_pi, ten);
  EXPECT_TRUE(float_negative(turned));
  EXPECT_GT(std::bit_cast<float>(turned), -3.1416f);
  EXPECT_LT(std::bit_cast<float>(turned), -2.9f);
  EXPECT_EQ(wrap_turn(eb(1.0f), ten), ps2f::add(eb(1.0f), ten));
  EXPECT_TRUE(!float_negative(wrap_turn(eb(-3.1f), ps2f::neg(ten))));
}

TEST(PieceSystem, ASpriteAtAHundredthStaysAndOneBelowGoes) {
  const struct {
    std::uint32_t alpha;
    // 0x3C23D70A is the float nearest to 0.01, and its neighbours on both sides are tried, so the
    // limit is exact and includes the value itself.
    bool stays;
  } cases[] = {{0x3C23D70A, true}, {0x3C23D709, false}, {0x3C23D70B, true}, {0, false}, {eb(-0.5f), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    PieceSystem p;
    Piece s;
    s.alpha = c.alpha;
    p.pieces.push_back(s);
    std::uint64_t random = 1;
    std::vector<PieceDraw> draws;
    p.update({}, {}, random, draws);
    EXPECT_EQ(p.pieces.size(), c.stays ? 1u : 0u);
    // A sprite that goes is not drawn in the update that removes it.
    EXPECT_EQ(draws.size(), c.stays ? 1u : 0u);
  }
}

// The rows differ only in their cue number, so what a test sees depends on which row is found and
// not on its contents.
std::vector<EventObj> rows_of(std::initializer_list<std::uint32_t> cues) {
  std::vector<EventObj> rows;
  for (const auto c : cues) rows.push_back({c, "spark_b", burst_block(2), std::nullopt});
  return rows;
}

TEST(EndingSpecial, TheSecondStreamStartsAtItsOwnRows) {
  auto fx = special_scene("str0581", kEndingObjects);
  const struct {
    std::vector<EventObj> rows;
    std::uint64_t cursor;
  } cases[] = {{rows_of({600, 601, 602, 603, 604, 605}), 0},
               {rows_of({500, 501, 502, 600, 601, 602, 603, 604}), 2},
               {{}, 0}};
  for (const auto& c : cases) {
    SpecialTables t;
    t.ending_rows = c.rows;
    std::uint64_t random = 1;
    const auto e = EndingSpecial::new_second(t, fx.queries(), random);
    EXPECT_EQ(e.cursor, c.cursor);
    EXPECT_EQ(e.last.found, !c.rows.empty());
  }
}

TEST(EndingSpecial, RowCuesBurstAndCue611RestartsTheNoise) {
  auto fx = special_scene("str0581", kEndingObjects);
  SpecialTables t;
  t.ending_rows = rows_of({600, 601, 602, 603, 604, 605});
  t.ending_rows[2].eff.reset();  // 602 starts nothing
  std::uint64_t random = 1;
  auto s = SceneSpecial::create(name_bytes("str0581"), fx.files, fx.scene, t, random);
  ASSERT_TRUE(s && s->ending);
  EXPECT_EQ(s->far_request, eb(3000.0f));
  const StreamCue cues[] = {{611, 0}, {601, 0}, {699, 12}};  // 699, then 601, then 611
  (void)s->step(fx.queries(), cues, 10, 500, false, random);
  EXPECT_TRUE(s->ending->base.noise_on);
  // Cue 601 matches row 1, whose burst makes the two sprites checked next.
  EXPECT_EQ(s->ending->cursor, 1u);
  EXPECT_EQ(s->ending->pieces.pieces.size(), 2u);
  EXPECT_EQ(s->ending->draws.size(), 2u);
  EXPECT_EQ(s->ending->marks, (std::vector<ValueMark>{{12, eb(210.0f)}}));
  const StreamCue none{602, 0};
  (void)s->step(fx.queries(), {&none, 1}, 11, 500, false, random);
  // The cursor moves to row 2 even though that row has no effect. The two sprites are still those
  // of cue 601.
  EXPECT_EQ(s->ending->cursor, 2u);
  EXPECT_EQ(s->ending->pieces.pieces.size(), 2u);
}

TEST(EndingSpecial, AKeptFirstSpecialFadesOutInFourSteps) {
  auto fx = special_scene("str0580", kEndingObjects);
  SpecialTables t;
  t.ending_rows = rows_of({500, 510});
  std::uint64_t random = 1;
  auto s = SceneSpecial::create(name_bytes("str0580"), fx.files, fx.scene, t, random);
  ASSERT_TRUE(s && s->ending);
  EXPECT_EQ(s->far_request, eb(2000.0f));
  const StreamCue burst{510, 0};
  (void)s->step(fx.queries(), {&burst, 1}, 1500, 3000, false, random);
  EXPECT_EQ(s->ending->base.wash.mode, 1);  // the pulse of frame 1500
  EXPECT_EQ(s->ending->base.wash.offset, 0x3E23D70Au);
  EXPECT_FALSE(s->ending->pieces.pieces.empty());
  // From here the special is on its way out, and it goes on through the same step calls, now with
  // neither cues nor frame numbers that advance.
  s->ending->finish = 2;
  std::vector<std::uint8_t> states;
  for (int i = 0; i < 4; ++i) {
    (void)s->step(fx.queries(), {}, 0, 0, false, random);
    states.push_back(s->ending->state);
  }
  // State 2 lasts for two steps. At state 3 the pieces are gone, and a further step draws nothing.
  EXPECT_EQ(states, (std::vector<std::uint8_t>{1, 2, 2, 3}));
  EXPECT_TRUE(s->ending->pieces.pieces.empty());
  EXPECT_TRUE(s->step(fx.queries(), {}, 0, 0, false, random).empty());
}

}  // namespace
}  // namespace tovel::stream
