// The subtitle window of a cut-scene: which rows a save takes, when a subtitle may open
// the window, the events that change nothing, and the close at the player's end, for good.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovel/stream/event.h"
#include "tovel/stream/player.h"

namespace tovel::stream {
namespace {

std::vector<qrEvMsgData> subtitle_rows() {
  static const std::vector<std::string_view> further{"one", "two", "three", "four"};
  return {qrEvMsgData{0, std::string_view("hidden"), further}, qrEvMsgData{kSubtitleAlways, std::nullopt, std::nullopt},
          qrEvMsgData{0, std::string_view("#name"), std::nullopt}};
}

tovel::Stream subtitle_group() {
  tovel::Stream g;
  g.lists_e.resize(6);
  g.subtitles.resize(4);
  g.subtitles[2] = subtitle_rows();
  g.subtitles[3] = subtitle_rows();
  g.subtitles_parody.resize(3);
  g.subtitles_parody[2] = std::vector<qrEvMsgData>{qrEvMsgData{kSubtitleAlways, std::string_view("p"), std::nullopt}};
  return g;
}

StreamText text_for(std::uint64_t number, bool movie_text = false, bool parody = false) {
  SaveData save = SaveData::zeroed();
  save.set_u8(kMovieTextByte, movie_text ? 1 : 0);
  save.set_u8(kStreamParodyByte, parody ? 1 : 0);
  auto made = StreamText::make(subtitle_group(), number, save);
  EXPECT_TRUE(made && *made);
  return made && *made ? std::move(**made) : StreamText{};
}

TEST(StreamText, ASaveTakesItsTableAndAStreamPastTheListIsNotFound) {
  const tovel::Stream g = subtitle_group();
  SaveData save = SaveData::zeroed();
  auto plain = StreamText::make(g, 2, save);
  ASSERT_TRUE(plain && *plain);
  ASSERT_EQ((*plain)->subtitles.size(), 3u);
  EXPECT_EQ((*plain)->subtitles[0].further[2], std::vector<std::uint8_t>({'t', 'h', 'r', 'e', 'e'}));
  EXPECT_FALSE((*plain)->subtitles[1].message);
  EXPECT_FALSE(*StreamText::make(g, 1, save));  // no row
  EXPECT_FALSE(*StreamText::make(g, 5, save));  // past the table, within the streams
  auto past = StreamText::make(g, 6, save);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().display(), "not found: stream 6");
  // Parody Mode takes its own table, even where the plain one has a row.
  save.set_u8(kStreamParodyByte, 1);
  auto parody = StreamText::make(g, 2, save);
  ASSERT_TRUE(parody && *parody);
  EXPECT_EQ((*parody)->subtitles.size(), 1u);
  EXPECT_FALSE(*StreamText::make(g, 3, save));
}

TEST(StreamText, TheWindowOpensOnlyWhenASubtitleMayShow) {
  struct Case {
    const char* name;
    bool movie_text;
    std::vector<std::uint32_t> events;
    bool open;  // after the last event's frame: opening or open, not closing or closed
  };
  const std::vector<Case> cases = {
      {"movie text off, a plain subtitle", false, {0}, false},
      {"movie text off, one shown always", false, {1}, true},
      {"movie text on", true, {0}, true},
      {"an event equal to the count", true, {3}, false},
      {"nothing keeps an open window open", true, {0, kNoSubtitle, kNoSubtitle}, true},
      {"-1 closes it", true, {0, kNoSubtitle, kCloseSubtitle}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamText t = text_for(2, c.movie_text);
    for (const auto e : c.events) t.update(e);
    const bool open = t.window.window_state == 1 || t.window.window_state == 2;
    EXPECT_EQ(open, c.open) << t.window.window_state;
  }
}

TEST(StreamText, TheEndClosesTheWindowOnceAndForGood) {
  StreamText t = text_for(2, true);
  StreamPlayer p;
  p.state = kStreamPlaying;
  p.pending_subtitle = 0;
  step_text(p, t);
  EXPECT_EQ(p.pending_subtitle, kNoSubtitle);  // taken once
  EXPECT_NE(t.window.window_state, 0);
  p.state = kStreamEnded;
  EXPECT_TRUE(step_text(p, t).empty());
  EXPECT_TRUE(t.closed);
  EXPECT_EQ(t.window.window_state, 4);
  // Nothing reopens it.
  p.state = kStreamPlaying;
  p.pending_subtitle = 1;
  EXPECT_TRUE(step_text(p, t).empty());
  EXPECT_EQ(t.window.window_state, 4);
}

}  // namespace
}  // namespace tovel::stream
