// The caption blocks and the opening's special: lines cut and laid out, the fades' last
// steps, the cue order within a frame, Parody Mode's texts and the row cue's cursor.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "special_fixture.h"
#include "tovel/stream/opening.h"

namespace tovel::stream {
namespace {

using test_special::name_bytes;
using test_special::special_scene;

Bytes text_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(TextBlock, CutsAndLaysLinesOut) {
  const struct {
    std::string name, text;
    std::uint64_t count;
    std::vector<std::pair<std::int32_t, std::int32_t>> at;  // of the first lines
    std::size_t first_length;
  } cases[] = {
      {"twelve lines show ten", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl", 10, {{251, 115}}, 1},
      {"a 50-byte line is 40", std::string(50, 'x'), 1, {{56, 169}}, 40},
      {"one line of 20 bytes", std::string(20, 'y'), 1, {{156, 169}}, 20},
      {"two lines", "ab\ncd", 2, {{246, 163}, {246, 187}}, 2},
      {"empty gives one empty line", "", 1, {{256, 169}}, 0},
      {"a trailing newline", "ab\n", 2, {{246, 163}, {256, 187}}, 2},
      {"a NUL ends the text", std::string("ab\0cd", 5), 1, {{246, 169}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextBlock b;
    b.show(text_of(c.text));
    EXPECT_EQ(b.count, c.count);
    EXPECT_EQ(b.lines[0].text.size(), c.first_length);
    for (std::size_t i = 0; i < c.at.size(); ++i)
      EXPECT_EQ((std::pair{b.lines[i].x, b.lines[i].y}), c.at[i]) << "line " << i;
  }
}

TEST(TextBlock, FadesStopOnTheirLastStep) {
  TextBlock b;
  b.show(text_of("x"));
  for (int i = 0; i < 20; ++i) b.fade_step();
  EXPECT_EQ(b.lines[0].alpha, 127);
  EXPECT_NE(b.step, 0u);
  b.fade_step();
  EXPECT_EQ(b.lines[0].alpha, 128);
  EXPECT_EQ(b.alpha, ps2f::kOne);
  EXPECT_EQ(b.step, 0u);
  b.fade_out();
  for (int i = 0; i < 19; ++i) b.fade_step();
  EXPECT_NE(b.step, 0u);
  b.fade_step();
  EXPECT_EQ(b.step, 0u);
  EXPECT_EQ(b.alpha, 0u);
  EXPECT_EQ(b.lines[0].alpha, 0);
  std::vector<TextLine> visible;
  b.append_visible(visible);
  EXPECT_TRUE(visible.empty());
}

constexpr std::string_view kOpeningObjects[] = {"gate", "tower"};

SpecialTables opening_tables() {
  SpecialTables t;
  t.opening.texts = {text_of("normal A"), text_of("parody A"), text_of("normal B"), text_of("parody B")};
  EventEffect e{};
  e.f12 = 1.0f;
  e.w0 = 1;
  t.opening.rows = {{602, "gate", e, std::nullopt}, {603, std::nullopt, e, std::nullopt},
                    {604, "tower", e, std::nullopt}, {605, "gate", e, EventRock{}}};
  return t;
}

TEST(OpeningSpecial, CuesInAFrameRunFromTheLast) {
  auto fx = special_scene("str0710", kOpeningObjects);
  auto t = opening_tables();
  std::uint64_t random = 1;
  auto s = SceneSpecial::create(name_bytes("str0710"), fx.files, fx.scene, t, random);
  ASSERT_TRUE(s && s->opening);
  EXPECT_TRUE(s->opening->last.found);  // primed from row 0
  const StreamCue both[] = {{700, 0}, {709, 0}};  // the hide first, then the show
  (void)s->step(fx.queries(), both, 1, 4000, false, random);
  const auto& a = s->opening->blocks[0];
  EXPECT_EQ(a.target, ps2f::kOne);
  EXPECT_EQ(a.step, 0x3D4CCCCDu);
  ASSERT_EQ(s->opening->visible.size(), 1u);
  EXPECT_EQ(s->opening->visible[0].text, text_of("normal A"));
  EXPECT_EQ(s->opening->visible[0].alpha, 6);  // 128 x 0.05
  // Parody Mode shows the second and the fourth texts.
  t.opening_flag = 1;
  auto p = SceneSpecial::create(name_bytes("str0710"), fx.files, fx.scene, t, random);
  const StreamCue shows[] = {{710, 0}, {700, 0}};
  (void)p->step(fx.queries(), shows, 1, 4000, false, random);
  ASSERT_EQ(p->opening->visible.size(), 2u);
  EXPECT_EQ(p->opening->visible[0].text, text_of("parody A"));
  EXPECT_EQ(p->opening->visible[1].text, text_of("parody B"));
  // 711 is no caption cue: its last digit restarts the noise.
  const StreamCue noise{711, 0};
  (void)p->step(fx.queries(), {&noise, 1}, 2, 4000, false, random);
  EXPECT_TRUE(p->opening->base.noise_on);
}

TEST(OpeningSpecial, RowCuesMoveTheCursor) {
  auto fx = special_scene("str0710", kOpeningObjects);
  std::uint64_t random = 1;
  auto s = SceneSpecial::create(name_bytes("str0710"), fx.files, fx.scene, opening_tables(), random);
  ASSERT_TRUE(s && s->opening);
  auto& o = *s->opening;
  const struct {
    std::uint32_t cue;
    std::uint64_t cursor;
    std::size_t pieces;
  } steps[] = {
      {603, 1, 1},  // a row without a name bursts at the last find
      {604, 2, 2},  // the next row
      {604, 2, 2},  // the cursor's own row: nothing
      {605, 3, 2},  // a row with a rock starts nothing in the opening
      {602, 3, 2},  // row 2's 604 is above 602 and ends the search back
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.cue);
    const StreamCue cue{std::int32_t(st.cue), 0};
    (void)s->step(fx.queries(), {&cue, 1}, 3, 4000, false, random);
    EXPECT_EQ(o.cursor, st.cursor);
    EXPECT_EQ(o.pieces.pieces.size(), st.pieces);
  }
  EXPECT_EQ(o.draws.size(), 2u);
}

TEST(OpeningSpecial, VolumeOneShowsOneEmptyLine) {
  auto fx = special_scene("str0710", kOpeningObjects);
  std::uint64_t random = 1;
  auto s = SceneSpecial::create(name_bytes("str0710"), fx.files, fx.scene, {}, random);
  ASSERT_TRUE(s && s->opening);
  const StreamCue show{700, 0}, row{603, 0};
  const StreamCue cues[] = {show, row};
  (void)s->step(fx.queries(), cues, 1, 4000, false, random);
  EXPECT_EQ(s->opening->blocks[0].count, 1u);
  EXPECT_TRUE(s->opening->blocks[0].lines[0].text.empty());
  EXPECT_TRUE(s->opening->pieces.pieces.empty());
}

}  // namespace
}  // namespace tovel::stream
