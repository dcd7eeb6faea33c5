// Volume 2's specials: the caption cues' order, the parts' creators by the blocks the
// table has, a creator's random part count, and a turn mark past its list.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "special_fixture.h"
#include "tovel/stream/gleamrot.h"

namespace tovel::stream {
namespace {

using test_special::name_bytes;
using test_special::special_scene;

// The tables and the specials' state hold floats as raw 32-bit words, so expected values are
// compared bit for bit and not within a tolerance.
std::uint32_t gb(float v) { return std::bit_cast<std::uint32_t>(v); }

constexpr std::string_view kGleamObjects[] = {"orb"};

// Cues given to one step are handled from the end of the array to its start. The test makes that
// order visible with two cues whose results would differ the other way round.
TEST(Str1040, CaptionCuesRunFromTheLast) {
  auto fx = special_scene("str1040", kGleamObjects);
  SpecialTables t;
  // Text k is k + 1 copies of its own letter, 'a', 'bb', 'ccc', 'dddd', so a line shows by itself
  // which table row it came from.
  for (std::size_t k = 0; k < 4; ++k)
    t.str1040_texts[k][0] = {Bytes(k + 1, std::uint8_t('a' + k)), Bytes{}, Bytes{}, Bytes{}};
  std::uint64_t random = 1;
  auto s = SceneSpecial::create(name_bytes("str1040"), fx.files, fx.scene, t, random);
  ASSERT_TRUE(s && s->captions);
  auto& c = *s->captions;
  const StreamCue first{700, 0};
  (void)s->step(fx.queries(), {&first, 1}, 10, 5000, false, random);
  // The block counts all four strings of the row, though three of them are empty.
  EXPECT_EQ(c.blocks[0].count, 4u);
  EXPECT_EQ(c.blocks[0].lines[0].text, Bytes(1, 'a'));
  EXPECT_EQ((std::pair{c.blocks[0].lines[0].x, c.blocks[0].lines[0].y}), (std::pair{251, 151}));
  // 710 goes into the current block first; 709 then fades that block out.
  const StreamCue both[] = {{709, 0}, {710, 0}};
  (void)s->step(fx.queries(), both, 40, 5000, false, random);
  // Had 709 run first, the block holding 'a' would have faded and 'bb' would have gone into block
  // 1. Instead block 0 holds 'bb' with a negative step, and block 1 is current and empty.
  EXPECT_EQ(c.current, 1u);
  EXPECT_EQ(c.blocks[0].lines[0].text, Bytes(2, 'b'));
  EXPECT_TRUE(float_negative(c.blocks[0].step));
  EXPECT_EQ(c.blocks[1].count, 0u);
  // Frame 340's bands fade their alpha over 20 frames.
  (void)s->step(fx.queries(), {}, 340, 5000, false, random);
  EXPECT_EQ(c.base.bands.size(), 2u);
  EXPECT_EQ(c.base.band_fade.countdown, 19);
  // 20 * -314572 is -6291440, and the shift by 16 rounds down to -96. As a 16-bit value that is
  // 65440; adding 96 gives 65536, whose low byte is 0, so the expected alpha is 0.
  EXPECT_EQ(c.base.bands[0].colour >> 24, std::uint32_t(std::uint16_t((20 * -314572) >> 16) + 96) & 0xFF);
}

// The two rate fields decide how many parts come out, so the tests vary those and share the other
// values. Fields not named here stay zero through p{}.
PartParam1070 creator(std::int32_t rate, std::int32_t range, std::int32_t life = 1000) {
  PartParam1070 p{};
  p.values = {100.0f, 10.0f, 0.0f, 360.0f, 2.0f, 1.0f, 50.0f, 5.0f, 0.5f, 0.1f, 3.0f, 1.0f, 4.0f, 1.0f};
  p.rate = rate;
  p.rate_rand = range;
  p.life = life;
  return p;
}

TEST(Str1070, CreatorsComeFromTheBlocksThatExist) {
  auto fx = special_scene("str1070", kGleamObjects);
  // Each case pairs a table size with a frame that sets creators. Frame 411 shows the limit: with
  // two blocks it gives none, with three it gives one. Frame 260 gives two from a full table and
  // none from an empty one.
  const struct {
    std::size_t blocks;
    std::uint32_t frame;
    std::size_t creators;
  } cases[] = {{2, 411, 0}, {3, 411, 1}, {5, 505, 1}, {5, 636, 1}, {7, 781, 1}, {7, 260, 2}, {0, 260, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} blocks at frame {}", c.blocks, c.frame));
    SpecialTables t;
    t.str1070.blocks.assign(c.blocks, creator(0, 0));
    std::uint64_t random = 1;
    auto s = SceneSpecial::create(name_bytes("str1070"), fx.files, fx.scene, t, random);
    ASSERT_TRUE(s && s->parts);
    // With this entry in place, the cases that expect 0 also show that the old set is dropped when
    // no block exists to replace it.
    s->parts->creators.push_back({creator(0, 0), {}, 0});  // an older set goes
    (void)s->step(fx.queries(), {}, c.frame, 5000, false, random);
    EXPECT_EQ(s->parts->creators.size(), c.creators);
  }
}

TEST(Str1070, ARateRangeOf8192MakesRModTwoParts) {
  auto fx = special_scene("str1070", kGleamObjects);
  SpecialTables t;
  t.str1070.blocks = {creator(0, 8192), creator(0, 8192)};
  t.str1070.models = {{3, gb(2.0f)}};
  std::uint64_t random = 3;
  auto s = SceneSpecial::create(name_bytes("str1070"), fx.files, fx.scene, t, random);
  ASSERT_TRUE(s && s->parts);
  (void)s->step(fx.queries(), {}, 260, 5000, false, random);
  s->parts->parts.clear();
  // Frame 260 made two creators; one is left, so that each later step makes a single draw for the
  // part count.
  s->parts->creators.resize(1);
  for (int frame = 0; frame < 30; ++frame) {
    // special_draw advances the state it is given, so it works on a copy here. The step then
    // starts from the same state and draws the same r, which holds only while the part count is
    // the step's first draw.
    std::uint64_t peek = random;
    const std::uint32_t r = special_draw(peek);
    // The sizes are unsigned, so the difference is right only while no part expires during these
    // 30 frames.
    const std::size_t before = s->parts->parts.size();
    (void)s->step(fx.queries(), {}, 1261, 5000, false, random);  // a frame of no action
    ASSERT_EQ(s->parts->parts.size() - before, r % 2) << "frame " << frame;
  }
  ASSERT_FALSE(s->parts->parts.empty());
  EXPECT_EQ(s->parts->draws.size(), s->parts->parts.size());
  for (const auto& d : s->parts->draws) EXPECT_EQ(d.kind, 2);
  // Parts keep the first spin lane they drew, and turn by the second.
  const auto& p = s->parts->parts.front();
  EXPECT_NE(p.spin.x, 0u);
  EXPECT_NE(p.spin.y, 0u);
  EXPECT_EQ(p.spin.z, 0u);
  EXPECT_EQ(p.rotation.z, 0u);
}

TEST(Str0880, TheFourthMarkOfThreeRotationsIsZero) {
  auto fx = special_scene("str0880", kGleamObjects);
  SpecialTables t;
  // There are three rows for the four cues 601 to 604. Cue 604 would need a fourth row, and its
  // mark gets a zero rotation while keeping its own second number, 43.
  t.hit_rot_0880 = {{gb(90.0f), 0, 0}, {0, gb(180.0f), 0}, {0, 0, gb(45.0f)}};
  std::uint64_t random = 1;
  auto s = SceneSpecial::create(name_bytes("str0880"), fx.files, fx.scene, t, random);
  ASSERT_TRUE(s);
  for (std::int32_t i = 0; i < 4; ++i) {
    const StreamCue cue{601 + i, 40 + i};
    (void)s->step(fx.queries(), {&cue, 1}, 5, 500, false, random);
  }
  ASSERT_EQ(s->turn_marks.size(), 4u);
  // The float nearest to pi is 0x40490FDB; this result lies two steps below it, so the check would
  // fail with ordinary rounding to nearest.
  EXPECT_EQ(s->turn_marks[1].rotation[1], 0x40490FD9u);  // pi x 180 / 180, truncated twice
  EXPECT_EQ(s->turn_marks[3], (TurnMark{43, {0, 0, 0}}));
  const StreamCue wash{15, 0};
  (void)s->step(fx.queries(), {&wash, 1}, 6, 500, false, random);
  EXPECT_EQ(s->base.wash.colour, 0x50808080u);
}

TEST(Str0820, MarksWhiteAndItsFrameTwoFades) {
  auto fx = special_scene("str0821", kGleamObjects);
  std::uint64_t random = 1;
  auto s = SceneSpecial::create(name_bytes("str0821"), fx.files, fx.scene, {}, random);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->base.fade.from, 0x80FFFFFFu);  // white from the start
  (void)s->step(fx.queries(), {}, 2, 500, false, random);
  EXPECT_EQ(s->base.fade.frames, 20u);
  const StreamCue cues[] = {{502, 8}, {501, 7}};
  (void)s->step(fx.queries(), cues, 3, 500, false, random);
  // The cues came as 502 then 501, but the mark of 501 stands first: here too a step takes its
  // cues from the last to the first. 501 gives 210 and 502 gives 165.
  EXPECT_EQ(s->value_marks, (std::vector<ValueMark>{{7, gb(210.0f)}, {8, gb(165.0f)}}));
}

}  // namespace
}  // namespace tovel::stream
