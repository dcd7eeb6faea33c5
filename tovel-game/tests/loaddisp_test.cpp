// The loading display built from a synthetic volume (a font, the title picture, the
// animation file and the town cards), its lines and its drawing read back headless.
#include "tovel/game/loaddisp.h"

#include <gtest/gtest.h>

#include <bit>

#include "archive_builder.h"
#include "kanji_fixture.h"
// The desktop kit's headless picture, not the game kit's PNG reader of the same name.
#include "../../tovel-desktop/tests/support/picture.h"
#include "qrs_builder.h"
#include "support/frame_lines.h"
#include "tovel/data/sjis.h"
#include "tovel/desktop/message.h"

namespace tovel {
namespace {

namespace dt = desktop::testing;
using Bytes = std::vector<std::uint8_t>;

// All 256 palette entries of the title picture take this one value, so wherever a probe lands
// inside the picture the expected red, green and blue are the same.
constexpr test::QrsColour kTitleColour{0x40, 0x80, 0x20, 0x80};

// Writes a count of 5 and five name and sub-line pairs, a count of 5 and the five server symbols,
// then the one word shown after the symbol. The order is the table's layout and must not change.
// The texts carry their index, so Town3 beside Sub3 shows that entry 3 was picked.
Bytes loaddisp_group() {
  dt::TableFile f;
  f.u32(5);
  for (int i = 0; i < 5; ++i) f.text(fmt::format("Town{}", i)).text(fmt::format("Sub{}", i));
  f.u32(5);
  for (auto s : {"D", "T", "L", "S", "O"}) f.text(s);
  return f.text("Server").out;
}

// The font groups with the sprite colour 7 a plain orange, and the loading group.
std::map<std::pair<int, store::Group>, Bytes> groups() {
  auto files = dt::font_groups();
  // Colour 7 differs from the other 23 entries, so a line drawn with a wrong index reads back as
  // 1, 2, 3 instead of orange.
  std::vector<Rgba> colours(24, Rgba{1, 2, 3, 4});
  colours[7] = {0x80, 0x40, 0x20, 0x80};
  files[{0, store::Group::Kanji}] = dt::kanji_file(std::vector<std::int16_t>(128, 0), {0, 0, 0},
                                                   std::vector<std::int16_t>(128, 0), {0, 0, 0}, colours);
  files[{0, store::Group::LoadDisp}] = loaddisp_group();
  return files;
}

// Leaving the font out gives a display whose lines have nothing to draw them with. A volume that
// does not open records a test failure and returns null, so callers assert on the result before
// they dereference it.
ArchiveRef volume_archive(bool with_font) {
  test::QrsBuilder font("xasc00");
  // The sides are powers of two: 3 and 3 give 8 by 8, the 64 texels listed. All of them use entry
  // 1, the one with a nonzero alpha, so the whole sheet is solid.
  font.indexed4("xasc00", 3, 3, std::vector<std::uint8_t>(64, 1), {{0, 0, 0, 0}, {0xF0, 0xF0, 0xF0, 0x80}});
  test::QrsBuilder title("xdl_tit");
  test::QrsTextureSpec picture;
  picture.stem = "xdl_tit";
  // 2^8 is 256, so the single level has to hold 256 * 256 index bytes.
  picture.width_log2 = 8, picture.height_log2 = 8;
  picture.levels = {std::vector<std::uint8_t>(256 * 256, 1)};
  picture.palette = std::vector<test::QrsColour>(256, kTitleColour);
  (void)title.texture(picture);
  test::ArchiveBuilder b;
  // The animation file has no contents of its own, yet its presence is enough for make to set the
  // display's animation.
  b.add("xdl_tit.qrs", title.build()).add("xdl_load.qrs", test::QrsBuilder("xdl_load").build());
  if (with_font) b.add("xasc00.qrs", font.build());
  auto archive = Archive::open(b.build());
  if (!archive) ADD_FAILURE() << archive.error().display();
  return archive ? *archive : nullptr;
}

Bytes text_bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Checks which lines make builds for each kind, in what order and where. Kind 0 gives a town's
// name and sub line and then the server pair, kind 1 joins the three words with spaces into one
// line before the server pair, and kind 2 has neither lines nor a title.
TEST(LoadingDisplay, ItsLinesNameThePlaceAndItsServer) {
  dt::StoreFiles files(groups());
  const ArchiveRef archive = volume_archive(true);
  ASSERT_TRUE(archive);
  // Indexes outside the tables are clamped: with five entries, town 8 takes card 4, server 9 takes
  // the last symbol, O, and server -1 the first, D. Both of those servers are expected in colour
  // 7.
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::int32_t server, town;
    std::vector<std::pair<Bytes, float>> lines;  // text and y
    std::uint64_t server_colour;
    bool title;
  } kCases[] = {
      {"a town's card", 0, 1, 3, {{text_bytes("Town3"), 168}, {text_bytes("Sub3"), 196}, {text_bytes("T"), 40}, {text_bytes("Server"), 40}},
       1, true},
      {"a town past the cards uses the last", 0, 9, 8, {{text_bytes("Town4"), 168}, {text_bytes("Sub4"), 196}, {text_bytes("O"), 40},
       {text_bytes("Server"), 40}}, 7, true},
      {"an area's three words", 1, -1, 0, {{text_bytes("Bright Tiny Gate"), 182}, {text_bytes("D"), 40}, {text_bytes("Server"), 40}},
       7, true},
      {"the animation alone", 2, 0, 0, {}, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const LoadingDisplay d =
        LoadingDisplay::make(c.kind, *archive, 0, c.server, c.town, {"Bright", "Tiny", "Gate"});
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.phase, 0u);
    EXPECT_EQ(d.level, 0);
    EXPECT_TRUE(d.font);
    EXPECT_TRUE(d.animation);
    EXPECT_EQ(d.title.has_value(), c.title);
    ASSERT_EQ(d.lines.size(), c.lines.size());
    for (std::size_t i = 0; i < d.lines.size(); ++i) {
      SCOPED_TRACE(i);
      const LoadingLine& line = d.lines[i];
      EXPECT_EQ(line.text, c.lines[i].first);
      EXPECT_EQ(line.y, c.lines[i].second);
      // Only the server's symbol and word sit at y 40, so the height alone tells the two sorts of
      // line apart here.
      const bool place_line = line.y != 40;
      EXPECT_EQ(line.colour, place_line ? 7u : c.server_colour);
      if (place_line) {
        // The width is measured in size class 2, the same class the drawing test lays these lines
        // out with. A text 100 wide would start at 256 - 50 = 206.
        const float w = float(d.font->line_width(line.text, 2, desktop::PlayerNames::make_default()));
        EXPECT_EQ(line.x, 256.0f - w * 0.5f) << "centred";
      } else {
        // The symbol is the last line but one and the word is the last. With four lines index 2 is
        // expected at 364 and index 3 at 388; with three lines those are indexes 1 and 2.
        EXPECT_EQ(line.x, i + 2 == d.lines.size() ? 364.0f : 388.0f);
      }
    }
  }
}

TEST(LoadingDisplay, EachServerHasItsColour) {
  // Servers 0 to 4 have colours of their own; -1 and 5, just outside that range, both fall back to
  // 7.
  const std::pair<std::int32_t, std::uint64_t> kCases[] = {{0, 2}, {1, 1}, {2, 4}, {3, 6}, {4, 5}, {5, 7}, {-1, 7}};
  for (const auto& [server, colour] : kCases) EXPECT_EQ(server_colour(server), colour) << server;
}

TEST(LoadingDisplay, ADisplayOverAnEmptyFrameReadsBackCentredInColourSeven) {
  dt::StoreFiles files(groups());
  const ArchiveRef archive = volume_archive(true);
  ASSERT_TRUE(archive);
  LoadingDisplay d = LoadingDisplay::make(0, *archive, 0, 2, 0, {"", "", ""});
  d.level = 128;
  gs::GsFrame frame;
  draw_loading(d, frame);
  // Each line is a shadow batch and a text batch, the first-drawn line last in the frame:
  // the name, then the sub line, in colour 7 at full level.
  std::vector<std::array<std::uint8_t, 4>> colours;
  // Only batches textured with a file picture are counted, which keeps the text and its shadows
  // and passes over the title's cells.
  for (const gs::GsItem& item : frame.items) {
    const auto* b = std::get_if<gs::GsBatch>(&item);
    if (b && b->texture && std::holds_alternative<gs::texref::Picture>(*b->texture))
      colours.push_back(b->vertices.at(0).rgba);
  }
  ASSERT_EQ(colours.size(), 8u) << "name, sub, server symbol and word, each with its shadow";
  // The table's entry 4 is {1, 2, 3, 4}, but the vertex is expected with alpha 0x80: the colour's
  // own alpha of 4 does not reach the frame at level 128.
  const std::array<std::uint8_t, 4> orange{0x80, 0x40, 0x20, 0x80}, server_blue{1, 2, 3, 0x80};
  // The lines stand in reverse, each as shadow then text: 0 and 1 are the word, 2 and 3 the
  // symbol, 4 and 5 the sub line, 6 and 7 the name. The odd indexes are therefore the text
  // colours.
  EXPECT_EQ(colours[7], orange);
  EXPECT_EQ(colours[5], orange);
  EXPECT_EQ(colours[3], server_blue) << "the server's colour 4";
  // The name and sub lines are laid out about the screen's centre, the sub below the name.
  std::vector<std::array<std::int32_t, 3>> spans;  // left, right and top in frame pixels
  for (std::size_t i = 0; i < 2; ++i) {
    desktop::TextStyle style = desktop::TextStyle::make(3, 10);
    style.size_class = 2, style.x = d.lines[i].x, style.y = d.lines[i].y;
    const auto quads = d.font->layout(style, d.lines[i].text, 0xFFFFFFFFu, desktop::full_screen_scaled(),
                                      desktop::PlayerNames::make_default());
    ASSERT_FALSE(quads.empty());
    std::int32_t left = quads[0].x0, right = quads[0].x1, top = quads[0].y0;
    // The span covers the whole line: the leftmost, rightmost and topmost edges over all its glyph
    // quads.
    for (const auto& q : quads) left = std::min(left, q.x0), right = std::max(right, q.x1), top = std::min(top, q.y0);
    // Quad corners are in sixteenths of a pixel from an origin of 0x7000 across and 0x7200 down.
    // An x of 0x8000 gives (0x8000 - 0x7000) / 16 = 256, the middle of the screen.
    spans.push_back({(left - 0x7000) / 16, (right - 0x7000) / 16, (top - 0x7200) / 16});
  }
  for (const auto& [left, right, top] : spans) EXPECT_NEAR((left + right) / 2.0, 256.0, 3.0) << left << ".." << right;
  EXPECT_GT(spans[1][2], spans[0][2]);
  // Eight batches share four pictures, so a line's shadow and its text use the same one.
  ASSERT_EQ(frame.file_textures.size(), 4u);

  // The frame is moved into the renderer, so everything read from it has to be checked before
  // this. When no picture comes back the test ends here and the probes are not run.
  auto picture = dt::draw_headless(std::move(frame), archive);
  if (!picture) return;
  // The title picture from x 56 to 456 and rows 128 to 256, as the scaled viewport
  // places the design rectangle.
  struct Probe {
    const char* name;
    std::uint32_t x, y;
    bool title;
  } kProbes[] = {{"title's left cell", 60, 132, true},   {"title's right cell", 450, 250, true},
                 {"left of the title", 50, 160, false},  {"right of the title", 460, 160, false},
                 {"above the title", 200, 120, false},   {"below the title", 200, 262, false}};
  for (const Probe& p : kProbes) {
    SCOPED_TRACE(p.name);
    const dt::Px got = picture->at(p.x, p.y);
    if (p.title) {
      EXPECT_NEAR(got[0], kTitleColour[0], 2);
      EXPECT_NEAR(got[1], kTitleColour[1], 2);
      EXPECT_NEAR(got[2], kTitleColour[2], 2);
    } else {
      // Nothing else was in the frame, so a pixel outside the title has to be exactly black;
      // inside it a difference of 2 per channel is allowed.
      EXPECT_EQ(got[0] + got[1] + got[2], 0);
    }
  }
  dt::keep_if_failed(*picture, "loading_display");
}

// Lines are still built without the font, so their count stays at four, but drawing them adds no
// pictures and no batches.
TEST(LoadingDisplay, WithoutItsFontTheLinesAreMeasuredButNotDrawn) {
  dt::StoreFiles files(groups());
  const ArchiveRef archive = volume_archive(false);
  ASSERT_TRUE(archive);
  LoadingDisplay d = LoadingDisplay::make(0, *archive, 0, 0, 0, {"", "", ""});
  EXPECT_FALSE(d.font);
  ASSERT_EQ(d.lines.size(), 4u);
  d.level = 128;
  gs::GsFrame frame;
  draw_loading(d, frame);
  EXPECT_TRUE(frame.file_textures.empty());
  ASSERT_EQ(frame.items.size(), 2u) << "the title's two cells alone";
}

// A frame's batches as the renderer reads them: each corner's place, texel and colour,
// and the picture sampled.
std::vector<std::array<std::uint32_t, 7>> batch_words(const gs::GsFrame& frame) {
  // Seven words per vertex: the bits of x, y, u, v and the colour, then the picture's id and the
  // blend's a. Comparing bits makes equality exact, with no rounding allowed. 0xFFFFFFFF stands
  // for no picture and 0xFF for no blend. Items that are not batches are left out.
  std::vector<std::array<std::uint32_t, 7>> out;
  for (const gs::GsItem& item : frame.items) {
    const auto* b = std::get_if<gs::GsBatch>(&item);
    if (!b) continue;
    const auto* picture = b->texture ? std::get_if<gs::texref::Picture>(&*b->texture) : nullptr;
    for (const gs::GsVertex& v : b->vertices)
      out.push_back({std::bit_cast<std::uint32_t>(v.x), std::bit_cast<std::uint32_t>(v.y),
                     std::bit_cast<std::uint32_t>(v.u), std::bit_cast<std::uint32_t>(v.v),
                     std::bit_cast<std::uint32_t>(v.rgba), picture ? std::uint32_t(picture->id) : 0xFFFFFFFFu,
                     b->blend ? std::uint32_t{b->blend->a} : 0xFFu});
  }
  return out;
}

TEST(LoadingDisplay, ALaterFrameDrawsWhatAFreshDisplayDrawsAtItsLevel) {
  dt::StoreFiles files(groups());
  const ArchiveRef archive = volume_archive(true);
  ASSERT_TRUE(archive);
  // The first draw lays the lines out at its level; later levels only change their alpha.
  struct Case {
    std::uint8_t kind;
    // The pairs cover a rise from nothing, a fall, a small step and levels outside 0 to 128, such
    // as 300 and -5, where the kept and the fresh display still have to agree.
    std::int32_t first_level, later_level;
  } kCases[] = {{0, 0, 128}, {0, 128, 8}, {1, 64, 72}, {1, 300, -5}, {0, 128, 255}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(fmt::format("kind {}, level {} then {}", c.kind, c.first_level, c.later_level));
    LoadingDisplay kept = LoadingDisplay::make(c.kind, *archive, 0, 3, 1, {"Bright", "Tiny", "Gate"});
    // The copy has to be taken before the first draw. Taken later, it could carry over what that
    // draw stored in the display, and the comparison would prove nothing.
    LoadingDisplay fresh = kept;
    kept.level = c.first_level;
    gs::GsFrame first;
    draw_loading(kept, first);
    kept.level = fresh.level = c.later_level;
    // A frame that already holds a picture numbers the lines' pictures after it.
    gs::GsFrame later, expected;
    later.file_textures.emplace_back().id = 0;
    expected.file_textures.emplace_back().id = 0;
    draw_loading(kept, later);
    draw_loading(fresh, expected);
    // Two frames with no batches would compare equal, so an empty result is ruled out first.
    ASSERT_FALSE(batch_words(expected).empty());
    EXPECT_EQ(batch_words(later), batch_words(expected));
    EXPECT_EQ(later.file_textures, expected.file_textures);
  }
}

// A scene's frame: one batch and one picture, under the display.
gs::GsFrame scene_frame() {
  gs::GsFrame f;
  f.file_textures.emplace_back().id = 0;
  gs::GsBatch b;
  b.vertices.resize(3);
  f.items.emplace_back(std::move(b));
  return f;
}

// Takes the parts of one drawn frame, passes them to the next draw and compares the result with a
// draw that was given none. Vertices or pictures left over from the earlier display would show as
// a difference.
TEST(LoadingDisplay, ADrawInTheRoomOfAFrameDrawnBeforeEqualsAFreshDraw) {
  dt::StoreFiles files(groups());
  const ArchiveRef archive = volume_archive(true);
  ASSERT_TRUE(archive);
  // The room is only room: whichever display's frame left it, the drawing is the fresh one's.
  struct Case {
    const char* name;
    bool same;  // the display drawn before is the one drawn again
    std::uint8_t kept_kind, kind;
    std::int32_t kept_level, level;
  } kCases[] = {
      {"the same town card a level later", true, 0, 0, 64, 72},
      {"the same area words fading", true, 1, 1, 128, 8},
      {"a town card in the room of an area's words", false, 1, 0, 128, 128},
      {"an area's words in the room of a town card", false, 0, 1, 128, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LoadingDisplay kept = LoadingDisplay::make(c.kept_kind, *archive, 0, 3, 1, {"Bright", "Tiny", "Gate"});
    LoadingDisplay other = LoadingDisplay::make(c.kind, *archive, 0, 1, 2, {"Dark", "Vast", "Hall"});
    // A reference, not a copy: in the cases marked same, the display drawn into the new frame is
    // the very object that was drawn before.
    LoadingDisplay& d = c.same ? kept : other;
    LoadingDisplay fresh = d;
    kept.level = c.kept_level;
    gs::GsFrame drawn = scene_frame();
    draw_loading(kept, drawn);
    gs::FrameParts parts;
    // The two ones match scene_frame's single batch and single picture. Everything after them is
    // the display's and moves into parts; the scene's own item and picture must stay in drawn.
    parts.keep_tail(drawn, 1, 1);
    ASSERT_FALSE(parts.vertex_lists.empty());
    ASSERT_FALSE(parts.pictures.empty());
    EXPECT_EQ(test::frame_lines(drawn), test::frame_lines(scene_frame())) << "the scene's part is left";

    d.level = fresh.level = c.level;
    gs::GsFrame later = scene_frame(), expected = scene_frame();
    draw_loading(d, later, parts);
    draw_loading(fresh, expected);
    EXPECT_GT(expected.items.size(), 3u);
    EXPECT_EQ(test::frame_lines(later), test::frame_lines(expected));
  }
}

// Twenty opening steps bring the level to 128. In phase 1 the closing takes 46 steps, each counted
// and returning true, and ends at level 0. The 47th call returns false and leaves the counter at
// 46.
TEST(LoadingDisplay, TheOpeningAndClosingStepsMoveTheLevel) {
  LoadingDisplay d;
  for (int i = 0; i < 20; ++i) d.open_step();
  EXPECT_EQ(d.level, 128);
  d.phase = 1;
  for (std::uint32_t n = 1; n <= 46; ++n) {
    ASSERT_TRUE(d.close_step());
    EXPECT_EQ(d.close_counter, n);
  }
  EXPECT_EQ(d.level, 0);
  EXPECT_FALSE(d.close_step());
  EXPECT_EQ(d.close_counter, 46u);
}

}  // namespace
}  // namespace tovel
