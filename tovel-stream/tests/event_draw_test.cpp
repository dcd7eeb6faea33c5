// What a cut-scene draws over its scene: the subtitle window in the game font, and the
// opening's and volume 2's caption lines in the opening font, each only with its font.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "kanji_fixture.h"
#include "tovel/stream/event.h"
#include "tovel/stream/gleamrot.h"
#include "tovel/stream/opening.h"
#include "tovel/stream/player.h"

namespace tovel::stream {
namespace {

using desktop::testing::text;

// Every vertex colour of the frame's batches.
std::vector<std::array<std::uint8_t, 4>> colours_of(const gs::GsFrame& frame) {
  // The variant test skips frame items that are not batches, so the result is flat and says
  // nothing of which batch a colour came from; callers can only ask whether a colour occurs at
  // all.
  std::vector<std::array<std::uint8_t, 4>> out;
  for (const auto& item : frame.items)
    if (const auto* b = std::get_if<gs::GsBatch>(&item))
      for (const auto& v : b->vertices) out.push_back(v.rgba);
  return out;
}

// Gives a StreamText with one subtitle already cued by update(0) and no font set. The cue alone is
// not relied on to produce items: the caller goes on updating with kNoSubtitle and takes what the
// last update returns.
StreamText open_window() {
  StreamText t;
  t.subtitles.push_back({{text("a further line"), {}, {}}, text("a subtitle"), kSubtitleAlways});
  (void)t.update(0);
  return t;
}

TEST(StreamTextDraw, TheWindowDrawsOnlyWithAFont) {
  StreamText t = open_window();
  std::vector<desktop::MessageItem> items;
  // kNoSubtitle brings no new cue and leaves the current subtitle standing, so 40 rounds give the
  // window time to open. The check on items matters for what follows: with an empty list, the draw
  // without a font would come out empty for the wrong reason.
  for (int i = 0; i < 40; ++i) items = t.update(kNoSubtitle);
  ASSERT_FALSE(items.empty()) << "the window is open";
  gs::GsFrame none;
  t.draw_into(items, none);
  EXPECT_TRUE(none.items.empty()) << "without a font nothing is drawn";

  t.font = desktop::testing::blank_font();
  gs::GsFrame out;
  out.items.emplace_back(gs::GsBatch{});  // the player's own drawing stays first
  t.draw_into(items, out);
  // Needed before the size comparison below, which would also hold if the window drew nothing, as
  // 1 == 1 + 0.
  ASSERT_GT(out.items.size(), 1u);
  EXPECT_TRUE(std::get<gs::GsBatch>(out.items[0]).vertices.empty());
  EXPECT_EQ(out.items.size(), 1 + t.draw(items).items.size()) << "the window's own frame is appended";
}

// Sets up just the state draw_captions reads in these tests: a scene with a view rectangle and a
// special whose visible lines are filled in directly. No stream file is loaded and no cue is
// stepped, so a case controls exactly which lines are visible.
struct CaptionPlayer {
  StreamPlayer player;
  explicit CaptionPlayer(std::uint8_t kind, std::vector<TextLine> lines) {
    player.scene.emplace();
    // The rectangle holds floats as raw 32-bit words: 0x44000000 is 512.0 and 0x43C00000 is 384.0,
    // followed by their halves, 256.0 and 192.0.
    player.scene->view_rect = {0, 0, 0x44000000, 0x43C00000, 0x43800000, 0x43400000, ps2f::kOne, ps2f::kOne};
    SceneSpecial s;
    s.kind = kind;
    // The lines must go into the member that belongs to the kind: 21 fills the opening, and the
    // other kind used here, 28, fills the volume 2 captions. The member that is not chosen stays
    // null.
    if (kind == 21) {
      s.opening = std::make_unique<OpeningSpecial>();
      s.opening->visible = std::move(lines);
    } else {
      s.captions = std::make_unique<Str1040Special>();
      s.captions->visible = std::move(lines);
    }
    player.special = std::move(s);
  }
};

TEST(StreamCaptions, LinesDrawInTheThirdSpriteColourWithTheirAlphaOnlyWithTheOpeningFont) {
  const desktop::KanjiFont font = desktop::testing::blank_font();
  // The first three values come from the font and 0x40 from the lines in the cases below, so a
  // vertex matches only if both sources reach it.
  const std::array<std::uint8_t, 4> third{2, 4, 6, 0x40};  // entry 2 is (2, 4, 6) in the test font
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::vector<TextLine> lines;
    bool with_font;
    bool drawn;
  } kCases[] = {
      {"the opening's lines", 21, {{text("AB"), 40, 300, 0x40}}, true, true},
      {"volume 2's caption lines", 28, {{text("AB"), 40, 300, 0x40}, {text("CD"), 40, 320, 0x40}}, true, true},
      {"no opening font, no captions", 21, {{text("AB"), 40, 300, 0x40}}, false, false},
      {"no visible line, nothing", 28, {}, true, false},
  };
  for (auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CaptionPlayer p(c.kind, c.lines);
    gs::GsFrame out;
    draw_captions(p.player, c.with_font ? &font : nullptr, out);
    EXPECT_EQ(!out.items.empty(), c.drawn);
    if (!c.drawn) continue;
    const auto colours = colours_of(out);
    // One matching vertex is enough, since the frame may hold other colours as well.
    EXPECT_NE(std::ranges::find(colours, third), colours.end()) << "a glyph quad in entry 2 at the line's alpha";
  }
  CaptionPlayer ended(21, {{text("AB"), 40, 300, 0x40}});
  // The special and its visible line stay in place and the font is passed, so the missing scene is
  // the one thing that can keep this frame empty.
  ended.player.scene.reset();
  gs::GsFrame out;
  draw_captions(ended.player, &font, out);
  EXPECT_TRUE(out.items.empty()) << "no scene, no captions";
}

TEST(StreamCaptions, OnlyAStreamHoldingTheOpeningTakesTheSecondFont) {
  const auto entry = [](std::string_view name) {
    StreamTableEntry e;
    e.name.assign(name.begin(), name.end());
    return e;
  };
  // In the first case the opening's scene stands second, so a check of the first entry alone would
  // fail. str0711 shares all but its last digit with str0710, so a looser prefix match would fail
  // too.
  struct Case {
    const char* name;
    std::vector<StreamTableEntry> scenes;
    bool opening;
  } kCases[] = {
      {"the opening's scene", {entry("str0100"), entry("str0710")}, true},
      {"its variant with a final p", {entry("str0710p")}, true},
      {"a neighbouring scene", {entry("str0711"), entry("str1040")}, false},
      {"no scenes", {}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(has_opening_scene(c.scenes), c.opening);
  }
}

}  // namespace
}  // namespace tovel::stream
