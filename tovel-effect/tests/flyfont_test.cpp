// Fly texts: numbers as fly bytes, pushing and stacking lines, the rise and fade, the
// anchor over a character's head, the glyph rule and its frame limit, the number slots
// and the font's loading.
#include "tovel/effect/flyfont.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "effect_fixture.h"
#include "particle_fixture.h"
#include "qrs_builder.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/view.h"
#include "tovel/world/chara/screen.h"

namespace tovel::effect {
namespace {

using test::bits;

// Entry k is the divisor for the k-th digit from the right, so entry 1 is 1 and entry 5 is 10000.
constexpr std::array<std::int32_t, 9> kPow10{1, 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

FlyBytes bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

FlyStrings strings() {
  FlyStrings s;
  s.ff_miss = bytes_of("MISS");
  s.ff_exp = bytes_of("EXP");
  s.ff_level_down = bytes_of("DOWN");
  s.pow10 = kPow10;
  return s;
}

// Entry k is (k, 100 + k, 200 + k, 128).
std::vector<FlyColour> colours() {
  // The channels differ and red equals the index, so one drawn glyph tells which entry was used
  // and whether channels were swapped. The last index is 23.
  std::vector<FlyColour> c;
  for (std::uint8_t k = 0; k < 24; ++k) c.push_back({k, std::uint8_t(100 + k), std::uint8_t(200 + k), 128});
  return c;
}

// Design pixels onto GS units with the screen's corner at design (0, 0).
desktop::Viewport pixel_viewport() {
  // GS coordinates count 1/16 pixel, hence the scale of 16. The offsets are 1792 * 16 = 28672 and
  // 1824 * 16 = 29184, so design point (10, 20) lands on 28672 + 160 and 29184 + 320.
  desktop::Viewport v;
  v.scale_x = v.scale_y = 16.0f;
  v.offset_x = 28672.0f;
  v.offset_y = 29184.0f;
  return v;
}

// Characters standing where each test puts them, in the particle tests' perspective.
class FlyHost : public test::ScriptedHost {
 public:
  struct Chara {
    ps2f::Vec4 position;
    float height = 100.0f;
    std::uint32_t flags = 0;
    bool present = true;
  };
  std::map<std::uint32_t, Chara> charas;
  EffectView v = test::perspective_view();

  const EffectView& view() override { return v; }
  ps2f::Vec4 chara_position(std::uint32_t c) override { return charas[c].position; }
  std::uint32_t chara_height(std::uint32_t c) override { return bits(charas[c].height); }
  // contains comes first because operator[] would add an unknown number with present set, and so
  // report a character that no test placed.
  bool chara_flag(std::uint32_t c) override { return charas.contains(c) && charas[c].present; }
  std::uint32_t chara_flags(std::uint32_t c) override { return charas[c].flags; }
};

// A digit d is byte 33 + d and the minus sign is 55, so 1205 is 34, 35, 33, 38. Leading zeros are
// dropped, but 0 keeps one digit. The highest place is not reduced to one digit: with five places
// 123456 / 10000 = 12 gives 33 + 12 = 45.
TEST(FlyFont, NumbersBecomeFlyBytes) {
  struct Case {
    const char* name;
    std::int32_t value;
    FlyBytes want;
  } cases[] = {
      {"zero is the single digit", 0, {33}},
      {"one digit", 7, {40}},
      {"inner zero kept", 1205, {34, 35, 33, 38}},
      {"minus glyph first", -3, {55, 36}},
      {"past the places the quotient fills the first cell", 123456, {45, 36, 37, 38, 39}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(int_to_fly_string(kPow10, c.value, 5), c.want);
  }
  // A power the list lacks is a zero divisor: that place's digit is 0.
  EXPECT_EQ(int_to_fly_string(std::array<std::int32_t, 3>{1, 1, 10}, 25, 5), (FlyBytes{35, 38}));
}

// Two digits are drawn at 1.0, three at 1.3 and four at 1.6. A value of -1 is a miss: the word
// replaces the number, and the line gets colour 0 and not the 5 asked for.
TEST(FlyFont, NumbersGrowWithTheirSizeAndMinusOneMisses) {
  struct Case {
    std::int32_t value;
    float scale;
    std::int32_t colour;
    FlyBytes text;
  } cases[] = {
      {99, 1.0f, 5, {42, 42}},
      {100, 1.3f, 5, {34, 33, 33}},
      {999, 1.3f, 5, {42, 42, 42}},
      {1000, 1.6f, 5, {34, 33, 33, 33}},
      {-1, 1.0f, 0, bytes_of("MISS")},
  };
  const FlyStrings s = strings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<FlyText> list;
    FlyStyle pen;
    EXPECT_EQ(FlyTexts::push_number(list, s, 5, c.value, 1, 3, pen), 0u);
    ASSERT_EQ(list.size(), 1u);
    const FlyLine& line = list[0].back(0);
    EXPECT_EQ(line.scale_x, bits(c.scale));
    EXPECT_EQ(line.scale_y, bits(c.scale));
    EXPECT_EQ(line.colour, c.colour);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.mode, 3);
    EXPECT_EQ(line.life, 24);
    // Offsets count 1/16 pixel, so the rise is 18 pixels. The x offset cuts the glyph width to a
    // whole number first: for 100, int(224 * 1.3) = 291, and -(291 * 3) / 2 = -436.
    EXPECT_EQ(line.pending_rise, 288);
    // Half the text's width to the left, in 1/16 pixel: 14 texels a glyph, scaled.
    EXPECT_EQ(line.x_offset, -(std::int32_t(224 * c.scale) * std::int32_t(c.text.size())) / 2);
  }
  std::vector<FlyText> list;
  FlyStyle pen;
  // The digits of 12 become fly bytes 34 and 35, while the suffix is joined as it stands.
  FlyTexts::push_number_suffix(list, s, 19, 12, 1, 3, pen);
  EXPECT_EQ(list[0].back(0).text, (FlyBytes{34, 35, 'E', 'X', 'P'}));
}

TEST(FlyFont, PushesStackPerCharacterAndNewRecordsGoFirst) {
  std::vector<FlyText> list;
  FlyStyle pen;
  const FlyStrings s = strings();
  FlyTexts::push_number(list, s, 0, 5, 1, 7, pen);
  // This joins the first push's record, as both name character 7. Three digits have scale 1.3, so
  // the glyph is int(256 * 1.3) = 332 units high; with a pixel of 16 the older line's rise grows
  // from 288 to 348.
  FlyTexts::push_number(list, s, 0, 500, 1, 7, pen);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].count, 2);
  EXPECT_EQ(list[0].visible, 0);
  // The older line must end the newer one's glyph height (16 texels at 1.3) and a pixel above.
  EXPECT_EQ(list[0].back(1).pending_rise, std::int16_t(std::int32_t(256 * 1.3f) + 16));

  // A new character and an unanchored text each open a record at the front, which gives the order
  // unanchored, 8, 7.
  EXPECT_EQ(FlyTexts::push_number(list, s, 0, 5, 1, 8, pen), 0u);
  EXPECT_EQ(FlyTexts::push_number(list, s, 0, 5, 0, 0, pen), 0u);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].kind, 0);
  EXPECT_EQ(list[1].id, 8);
  EXPECT_EQ(list[2].id, 7);
  // An unanchored push joins the one unanchored record, whatever its id.
  EXPECT_EQ(FlyTexts::push_number(list, s, 0, 5, 2, 99, pen), 0u);
  EXPECT_EQ(list.size(), 3u);

  // The seventeenth text of a character overwrites its oldest line.
  FlyText t;
  // Sixteen lines fit. Bytes 34 to 50 are pushed, 34 is lost, and the oldest left is 35.
  for (int k = 0; k < 17; ++k) t.add_line(FlyBytes{std::uint8_t(34 + k)}, 0, 3, ps2f::kOne, ps2f::kOne, pen);
  EXPECT_EQ(t.count, 16);
  EXPECT_EQ(t.back(0).text, FlyBytes{34 + 16});
  EXPECT_EQ(t.back(15).text, FlyBytes{34 + 1});
}

TEST(FlyFont, LinesAreCutAtFifteenBytesOrAZero) {
  struct Case {
    const char* name;
    FlyBytes text;
    FlyBytes want;
  } cases[] = {
      {"twenty bytes keep fifteen", bytes_of("ABCDEFGHIJKLMNOPQRST"), bytes_of("ABCDEFGHIJKLMNO")},
      {"a zero ends the text", {'A', 'B', 0, 'C'}, bytes_of("AB")},
      {"a zero first leaves nothing", {0, 'A'}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FlyText> list;
    FlyStyle pen;
    FlyTexts::push(list, c.text, 0, 3, 1, 1, ps2f::kOne, ps2f::kOne, pen);
    EXPECT_EQ(list[0].back(0).text, c.want);
  }
  // The suffix joins before the cut.
  FlyStrings s = strings();
  // Fourteen bytes after the two digits of 12 make sixteen, so the cut takes the last letter.
  s.ff_exp = bytes_of("EXPERIENCE-PTS");
  std::vector<FlyText> list;
  FlyStyle pen;
  FlyTexts::push_number_suffix(list, s, 19, 12, 1, 3, pen);
  EXPECT_EQ(list[0].back(0).text.size(), 15u);
}

// A step is a quarter of the pending rise in whole numbers: 288 / 4 = 72, 216 / 4 = 54, 162 / 4 =
// 40, 122 / 4 = 30, 92 / 4 = 23 and 69 / 4 = 17.
TEST(FlyFont, TheRiseIsEatenAQuarterAFrame) {
  FlyText t;
  FlyStyle pen;
  t.add_line(FlyBytes{40}, 0, 3, ps2f::kOne, ps2f::kOne, pen);
  std::vector<std::int16_t> steps;
  for (int f = 0; f < 20; ++f) {
    const std::int16_t before = t.back(0).y_offset;
    t.age();
    steps.push_back(std::int16_t(t.back(0).y_offset - before));
  }
  EXPECT_EQ(std::vector<std::int16_t>(steps.begin(), steps.begin() + 6), (std::vector<std::int16_t>{72, 54, 40, 30, 23, 17}));
  // What the offset gains the pending rise loses, so their sum stays at 288 after any number of
  // frames.
  EXPECT_EQ(t.back(0).y_offset + t.back(0).pending_rise, 288);
  // At least one a frame: a rise of 3 takes three frames.
  FlyText small;
  small.add_line(FlyBytes{40}, 0, 3, ps2f::kOne, ps2f::kOne, pen);
  // 3 / 4 is 0 in whole numbers, so without a least step of one the line would stay below its
  // place for good.
  small.back(0).pending_rise = 3;
  for (int f = 0; f < 3; ++f) small.age();
  EXPECT_EQ(small.back(0).y_offset, 3);
  EXPECT_EQ(small.back(0).pending_rise, 0);
}

// Alpha is 128 for 24 frames and then drops by 16 a frame, reaching 0 at frame 32. The line is
// still counted then, and the thirty-third age removes it.
TEST(FlyFont, ALineHoldsTwentyFourFramesThenFadesInEight) {
  FlyText t;
  FlyStyle pen;
  t.add_line(FlyBytes{40}, 0, 3, ps2f::kOne, ps2f::kOne, pen);
  std::vector<std::int16_t> alphas;
  for (int f = 0; f < 33; ++f) {
    t.age();
    alphas.push_back(t.back(0).alpha);
    if (f < 32) {
      EXPECT_EQ(t.count, 1) << "frame " << f + 1;
    }
  }
  for (int f = 0; f < 24; ++f) EXPECT_EQ(alphas[std::size_t(f)], 128) << "frame " << f + 1;
  EXPECT_EQ(std::vector<std::int16_t>(alphas.begin() + 24, alphas.begin() + 32),
            (std::vector<std::int16_t>{112, 96, 80, 64, 48, 32, 16, 0}));
  EXPECT_EQ(t.count, 0);
}

// Heights add up from the newest line and count 1/16 pixel: 80 pixels are 1280 and 160 are 2560.
// Offsets 600 + 800 = 1400 lower alpha by (11200 - 10240) / 80 = 12, to 116. At 1600 the drop is
// 32, to 96, and 1600 + 1000 = 2600 is past the end of the walk.
TEST(FlyFont, HighLinesFadeWithHeightAndTheWalkStopsPast160Pixels) {
  // Newest first: three lines at rest, stacked by their offsets.
  struct Case {
    const char* name;
    std::array<std::int16_t, 3> offsets;
    std::array<std::int16_t, 3> alphas;
    std::int16_t count;
  } cases[] = {
      {"all below 80 pixels", {0, 600, 600}, {128, 128, 128}, 3},
      {"the third past 80 pixels", {0, 600, 800}, {128, 128, 128 - (1400 * 8 - 10240) / 80}, 3},
      {"exactly 1280 does not fade", {0, 640, 640}, {128, 128, 128}, 3},
      // Its life was already counted when the walk stopped.
      {"the third past 160 pixels keeps its alpha", {0, 1600, 1000}, {128, 128 - (1600 * 8 - 10240) / 80, 50}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlyText t;
    FlyStyle pen;
    for (int k = 0; k < 3; ++k) t.add_line(FlyBytes{40}, 0, 3, ps2f::kOne, ps2f::kOne, pen);
    for (int k = 0; k < 3; ++k) {
      FlyLine& line = t.back(std::size_t(k));
      line.y_offset = c.offsets[std::size_t(k)];
      line.pending_rise = 0;
      // No line that age writes to ends at 50 in these cases, so the value marks an alpha that was
      // left alone.
      line.alpha = 50;
    }
    t.age();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(t.back(std::size_t(k)).alpha, c.alphas[std::size_t(k)]) << "line " << k;
    EXPECT_EQ(t.count, c.count);
  }
}

TEST(FlyFont, TheAnchorSitsOverTheHead) {
  FlyHost host;
  host.charas[1] = {test::point(0, 1000, 0)};
  // Flag 0x2 puts the anchor at the position itself: neither 0.9 of the height nor the 16 pixels
  // are applied.
  host.charas[2] = {test::point(0, 1000, 0), 100.0f, 0x2};
  host.charas[3] = {test::point(5000, 1000, 0)};
  std::vector<FlyText> list;
  FlyStyle pen;
  const FlyStrings s = strings();
  for (std::int32_t c : {1, 2, 3}) FlyTexts::push_number(list, s, 0, 5, 1, c, pen);
  FlyTexts::update(list, host, host.view());
  ASSERT_EQ(list.size(), 3u);
  // Newest first: 3 stands far to the side, 2 carries the flag, 1 is plain.
  const auto pixel = [&](float z) {
    const chara::GsPoint g = chara::gs_transform_point(host.v.world_to_screen, test::point(0, 1000, z));
    return std::pair{(g.x - 28672) / 16, (g.y - 29184) / 16};
  };
  EXPECT_EQ(list[0].visible, 0);
  EXPECT_EQ(list[1].visible, 1);
  // The head is the position itself and nothing drops.
  EXPECT_EQ(std::pair(std::int32_t(list[1].x), std::int32_t(list[1].y)), pixel(0));
  EXPECT_EQ(list[2].visible, 1);
  // 0.9 of the height up, then 16 pixels down.
  const auto [hx, hy] = pixel(90);
  EXPECT_EQ(list[2].x, hx);
  EXPECT_EQ(list[2].y, hy + 16);
  // Pins the projection to a plain number. hx and hy come from the same kind of transform the
  // anchor is compared with, so an error shared by both would otherwise go unseen.
  EXPECT_NEAR(hy, 224 - 27, 1);
  // The raised test point leaves the picture.
  host.charas[1].position = test::point(0, 1000, 1000);
  host.charas[1].height = 0.0f;
  FlyTexts::update(list, host, host.view());
  EXPECT_EQ(list[2].visible, 0);  // the raised test point is above the picture now
}

TEST(FlyFont, AHeadThatDoesNotProjectKeepsTheLastAnchor) {
  FlyHost host;
  // w falls with height: the body is seen while a tall head is behind the eye.
  host.v.world_to_screen.rows[2].w = bits(-0.4f);
  host.charas[1] = {test::point(0, 1000, 0), 100.0f};
  std::vector<FlyText> list;
  FlyStyle pen;
  const FlyStrings s = strings();
  FlyTexts::push_number(list, s, 0, 5, 1, 1, pen);
  FlyTexts::update(list, host, host.view());
  ASSERT_EQ(list[0].visible, 1);
  const std::int16_t x = list[0].x, y = list[0].y;
  // The head is now 2700 up, which takes 2700 * 0.4 = 1080 off w, against 36 at height 100. The
  // update cannot project it and leaves x, y and visible as they were.
  host.charas[1].height = 3000.0f;
  FlyTexts::update(list, host, host.view());
  EXPECT_EQ(list[0].visible, 1);
  EXPECT_EQ(list[0].x, x);
  EXPECT_EQ(list[0].y, y);
  // A text never placed is not drawn.
  FlyTexts::push_number(list, s, 0, 5, 1, 2, pen);
  // Character 2 is too tall from its first update, so there is no earlier anchor to fall back on.
  host.charas[2] = {test::point(0, 1000, 0), 3000.0f};
  FlyTexts::update(list, host, host.view());
  EXPECT_EQ(list[0].visible, 0);
  const auto c = colours();
  list[0].draw(pen, c, pixel_viewport());
  EXPECT_TRUE(pen.glyphs.empty());
}

TEST(FlyFont, ALeavingCharacterKeepsItsTextUntilTheLastLineFades) {
  FlyHost host;
  host.charas[1] = {test::point(0, 1000, 0)};
  std::vector<FlyText> list;
  FlyStyle pen;
  FlyTexts::push_number(list, strings(), 0, 5, 1, 1, pen);
  FlyTexts::push_number(list, strings(), 0, 5, 0, 0, pen);  // the unanchored record stays put
  FlyTexts::update(list, host, host.view());
  const std::int16_t x = list[1].x, y = list[1].y;
  host.charas[1].present = false;
  // One update before and 31 here make 32 ages, after which the line is still counted. The next
  // update takes the count to 0 and the one after it removes the record, so the record outlives
  // its last line by one update.
  for (int f = 1; f < 32; ++f) FlyTexts::update(list, host, host.view());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].visible, 1);
  EXPECT_EQ(list[1].x, x);
  EXPECT_EQ(list[1].y, y);
  EXPECT_EQ(list[1].count, 1);
  FlyTexts::update(list, host, host.view());  // the last fade step
  EXPECT_EQ(list[1].count, 0);
  FlyTexts::update(list, host, host.view());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].kind, 0);
  EXPECT_EQ(list[0].back(0).life, 24);  // never aged
}

// Glyphs come in pairs with the shadow first; three bytes give four sprites because the space adds
// none. A cell is 14 by 16 texels, 224 by 256 in 1/16 units, and its number is row * 4 + column: 6
// = 1 * 4 + 2.
TEST(FlyFont, GlyphsFollowTheCellTable) {
  FlyStyle pen;
  pen.set_mode(3);
  pen.flags = fly_flag::kShadow;
  pen.red = 1, pen.green = 2, pen.blue = 3;
  pen.alpha = 100;
  pen.pen_x = bits(10.0f);
  pen.pen_y = bits(20.0f);
  pen.draw_text(FlyBytes{'!', ' ', '&'}, pixel_viewport());
  ASSERT_EQ(pen.glyphs.size(), 4u);
  const std::int32_t x = 28672 + 160, y = 29184 + 320;
  // '!' is cell 1: column 1 of 4; '&' cell 6: column 2, row 1; the space still advances.
  EXPECT_EQ(pen.glyphs[0], (FlyGlyph{16, 16, 16, 100, 3072 + 224, 4095, x + 16, y + 16, 3072 + 448, 3840,
                                     x + 16 + 224, y + 16 + 256, 1}));
  // The glyph has the pen's colour, while its shadow has the same cell and alpha but the colour
  // 16, 16, 16 and sits 16 units, one pixel, right and down.
  EXPECT_EQ(pen.glyphs[1], (FlyGlyph{1, 2, 3, 100, 3072 + 224, 4095, x, y, 3072 + 448, 3840, x + 224, y + 256, 0}));
  EXPECT_EQ(pen.glyphs[3].x_a, x + 2 * 224);
  EXPECT_EQ(pen.glyphs[3].u_a, 3072 + 2 * 224);
  // v counts down from 4095, so a lower row of cells has a smaller v.
  EXPECT_EQ(pen.glyphs[3].v_a, 4095 - 256);
  EXPECT_EQ(pen.pen_x, bits(10.0f + 3 * 14.0f));
  EXPECT_EQ(pen.glyph_count, 4u);

  // The copy starts where the pen stopped, with its flags replaced, so there is no shadow and a
  // single glyph. Mirrored u swaps both ends and takes 1 off each; mirrored v swaps 4095 and 3840
  // as they are.
  FlyStyle mirrored = pen;
  mirrored.glyphs.clear();
  mirrored.flags = fly_flag::kMirrorU | fly_flag::kMirrorV;
  mirrored.draw_text(FlyBytes{'!'}, pixel_viewport());
  ASSERT_EQ(mirrored.glyphs.size(), 1u);
  EXPECT_EQ(mirrored.glyphs[0].u_a, 3072 + 448 - 1);
  EXPECT_EQ(mirrored.glyphs[0].u_b, 3072 + 224 - 1);
  EXPECT_EQ(mirrored.glyphs[0].v_a, 3840);
  EXPECT_EQ(mirrored.glyphs[0].v_b, 4095);

  // Off the screen nothing is appended, and nothing is counted.
  FlyStyle off = pen;
  off.glyphs.clear();
  off.glyph_count = 0;
  off.pen_x = bits(-100.0f);
  off.draw_text(FlyBytes{'!'}, pixel_viewport());
  EXPECT_TRUE(off.glyphs.empty());
  EXPECT_EQ(off.glyph_count, 0u);
}

TEST(FlyFont, ColoursAreClampedToTheTable) {
  // Red names the entry taken: a number below 0 falls back to entry 0 and one above 23 to entry
  // 23.
  struct Case {
    std::int32_t colour;
    std::uint32_t red;
  } cases[] = {{-5, 0}, {0, 0}, {7, 7}, {23, 23}, {40, 23}};
  const auto table = colours();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    FlyStyle pen;
    pen.set_colour(table, c.colour);
    EXPECT_EQ(pen.red, c.red);
    EXPECT_EQ(pen.green, 100 + c.red);
    EXPECT_EQ(pen.blue, 200 + c.red);
  }
}

TEST(FlyFont, TheFrameDrawsAt160GlyphsAndStartsAgainNextFrame) {
  FlyHost host;
  std::vector<FlyText> list;
  FlyStyle pen;
  const FlyStrings s = strings();
  // Nine characters of nine glyphs with shadows: 162 sprites wanted.
  for (std::uint32_t c = 0; c < 9; ++c) {
    host.charas[c] = {test::point(0, 1000, 0)};
    FlyTexts::push(list, bytes_of("123456789"), 0, 3, 1, std::int32_t(c), ps2f::kOne, ps2f::kOne, pen);
  }
  FlyTexts::update(list, host, host.view());
  const auto table = colours();
  const desktop::Viewport vp = pixel_viewport();
  for (const FlyText& t : list) t.draw(pen, table, vp);
  // The limit is 160, so one pair of the 162 sprites, a shadow and its glyph, is refused.
  EXPECT_EQ(pen.glyphs.size(), 160u);
  EXPECT_EQ(pen.glyph_count, 160u);
  EXPECT_EQ(pen.glyphs.back().shadow, 0);  // the 160th is the glyph of a shadow-glyph pair

  desktop::Layers layers;
  // Drawing empties the pen and sets its count back to 0. A count left at 160 would refuse the
  // glyphs of the next frame.
  FlyTexts::draw(pen, FlyFont{"xasc00", 1, 2, 256, 256}, layers);
  EXPECT_TRUE(pen.glyphs.empty());
  EXPECT_EQ(pen.glyph_count, 0u);
  for (const FlyText& t : list) t.draw(pen, table, vp);
  EXPECT_EQ(pen.glyphs.size(), 160u);
}

// The result is width + 1 plain characters. High digits past the width are lost, 123 at width 2
// being 23, and unused places are blanks. The sign goes right before the first digit, with a blank
// for plus; a sign of -1 gives a minus though the value is 5.
TEST(FlyFont, PaddedNumbersPutTheSignBeforeTheFirstDigit) {
  struct Case {
    std::int32_t width, value, sign;
    std::string_view want;
  } cases[] = {
      {1, 7, 0, " 7"},     {3, 123, 0, " 123"}, {1, -5, 0, "-5"},   {3, 7, 0, "   7"},
      {2, -5, 0, " -5"},   {2, 123, 0, " 23"},  {2, -123, 0, "-23"}, {1, 0, 0, " 0"},
      {2, 5, -1, " -5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(format_padded_number(c.width, c.value, c.sign), bytes_of(c.want));
  }
}

// Below 20 frames alpha is 128 * timer / 20: 10 gives 64 and 11 gives 70. The timer counts down
// before the alpha is taken, so 11 becomes 10 first unless frozen.
TEST(FlyFont, NumberSlotsCountDownRiseAndFade) {
  EffectView view = test::perspective_view();
  const auto table = colours();
  struct Case {
    const char* name;
    std::int32_t timer;
    bool freeze;
    std::int32_t timer_after;
    std::int32_t alpha;
  } cases[] = {
      {"full alpha from 20 frames left", 31, false, 30, 128},
      {"fading below 20", 11, false, 10, 64},
      {"frozen keeps its timer", 11, true, 11, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<FlySlot, 16> slots{};
    slots[3].position = test::point(0, 1000, 0);
    slots[3].timer = c.timer;
    slots[3].number = 7;
    slots[3].colour = 4;
    FlyStyle pen;
    FlySlots::step_draw(slots, c.freeze, pen, view, table, pixel_viewport());
    EXPECT_EQ(slots[3].timer, c.timer_after);
    // " 7": the space advances, the digit and its shadow are drawn.
    ASSERT_EQ(pen.glyphs.size(), 2u);
    EXPECT_EQ(pen.glyphs[1].alpha, c.alpha);
    EXPECT_EQ(pen.glyphs[1].red, 4);
    const chara::GsPoint g = chara::gs_transform_point(view.world_to_screen, test::point(0, 1000, 0));
    EXPECT_EQ(pen.glyphs[1].x_a, 28672 + ((g.x - 28672) / 16 + 10) * 16);
    // The text climbs as the timer falls: 30 gives (90 - 120) / 2 = -15 pixels, 10 gives -45, and
    // 11 gives -43 in whole numbers.
    EXPECT_EQ(pen.glyphs[1].y_a, 29184 + ((g.y - 29184) / 16 + (3 * c.timer_after - 120) / 2) * 16);
  }
  // A free slot and one off to the side draw nothing.
  std::array<FlySlot, 16> slots{};
  // This slot has a position but a timer of 0, which is what makes it free.
  slots[0].position = test::point(0, 1000, 0);
  slots[1].position = test::point(3000, 1000, 0);
  slots[1].timer = 30;
  FlyStyle pen;
  FlySlots::step_draw(slots, false, pen, view, table, pixel_viewport());
  EXPECT_TRUE(pen.glyphs.empty());
  EXPECT_EQ(slots[1].timer, 29);
}

TEST(FlyFont, TheFontComesFromXasc00) {
  test::QrsBuilder good("xasc00");
  good.object("_");
  // Exponents 2 and 2 make 4 by 4 texels, which matches the 16 bytes given and the width of 4 read
  // back.
  const auto [tex, clut] =
      good.indexed8("xasc00", 2, 2, std::vector<std::uint8_t>(16, 1), {{0, 0, 0, 0}, {255, 255, 255, 128}});
  const ArchiveRef archive = test::effect_archive({{"xasc00.qrs", good.build()}});
  const auto font = load_fly_font(*archive);
  ASSERT_TRUE(font.has_value()) << font.error().display();
  EXPECT_EQ(font->file, "xasc00");
  EXPECT_EQ(font->texture, tex);
  EXPECT_EQ(font->palette, clut);
  EXPECT_EQ(font->width, 4u);

  test::QrsBuilder other("xasc00");
  // A file that reads well but has its texture under another name, so the load gets past the file
  // and fails on TEX_xasc00.
  other.indexed8("other", 2, 2, std::vector<std::uint8_t>(16, 1), {{0, 0, 0, 0}});
  struct Case {
    const char* name;
    ArchiveRef archive;
    std::string_view said;
  } cases[] = {
      {"no member", test::effect_archive({{"xeffect.qrs", test::xeffect_qrs()}}), "xasc00"},
      {"not QRS", test::effect_archive({{"xasc00.qrs", {1, 2, 3, 4}}}), ""},
      {"no TEX_xasc00", test::effect_archive({{"xasc00.qrs", other.build()}}), "TEX_xasc00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = load_fly_font(*c.archive);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(std::string(r.error().display()).find(c.said), std::string::npos) << r.error().display();
  }
}

TEST(FlyFont, TheWorldMakesItsStringsAndPushesThroughItsStarts) {
  test::EffectGroup g = test::effect_group();
  g.group.ff_miss = "MISS";
  g.group.ff_level_down = "DOWN";
  // Six powers for a list of nine: the rest is filled with zeros, as pow10[8] shows.
  g.group.pow10 = {1, 1, 10, 100, 1000, 10000};
  auto world = Effects::make(g.tables(), *test::xeffect_archive(), 0);
  ASSERT_TRUE(world.has_value()) << world.error().display();
  EXPECT_EQ(world->fly_strings.ff_miss, bytes_of("MISS"));
  EXPECT_EQ(world->fly_strings.pow10[5], 10000);
  EXPECT_EQ(world->fly_strings.pow10[8], 0);

  FlyHost host;
  host.charas[2] = {test::point(0, 1000, 0)};
  // The words are colour, value, 1 for a text anchored to a character, and the character's number.
  // fly_text takes the last two alone, and fly_text_2 puts a colour behind them.
  const std::array<std::uint32_t, 4> number{6, 1205, 1, 2};
  world->fly_number(host, number);
  world->fly_text(host, std::array<std::uint32_t, 2>{1, 2});
  world->fly_text_2(host, std::array<std::uint32_t, 3>{1, 2, 23});
  ASSERT_EQ(world->fly_texts.size(), 1u);
  const FlyText& t = world->fly_texts[0];
  EXPECT_EQ(t.back(0).text, bytes_of("DOWN"));
  EXPECT_EQ(t.back(0).colour, 23);
  EXPECT_EQ(t.back(1).text, bytes_of("MISS"));
  EXPECT_EQ(t.back(2).text, (FlyBytes{34, 35, 33, 38}));
  EXPECT_EQ(t.back(2).colour, 6);

  const auto table = colours();
  world->update_fly_texts(host, table, false, false);
  // Three lines of four glyphs, each with its shadow, make 24. The frozen call leaves that number
  // alone, where a second draw would have added to it.
  EXPECT_EQ(world->fly_style.glyphs.size(), 2u * (4 + 4 + 4));
  world->update_fly_texts(host, table, true, false);  // frozen: no update, no draw
  EXPECT_EQ(world->fly_style.glyphs.size(), 2u * (4 + 4 + 4));
}

}  // namespace
}  // namespace tovel::effect
