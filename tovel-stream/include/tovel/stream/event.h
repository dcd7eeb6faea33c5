#pragma once
// A cut-scene's subtitles in the game's message window: the stream's rows of the
// subtitle table (Parody Mode's when it is on), the window they open in, the step that
// acts on the subtitle the player's update left, once, right after that update, and the
// drawing of the window and of the opening's and volume 2's caption lines.
//
//   auto text = stream::StreamText::make(store::stream(volume), 12, save);
//   auto frame = player.update(pad, hook);
//   text->draw_into(stream::step_text(player, *text), frame);
//   stream::draw_captions(player, opening_font, frame);
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/error.h"
#include "tovel/data/savedata.h"
#include "tovel/data/stream_tables.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/save_context.h"
#include "tovel/gs/frame.h"
#include "tovel/stream/load.h"

namespace tovel::stream {

struct StreamPlayer;

struct Subtitle {
  std::array<std::vector<std::uint8_t>, 3> further;  // Shift-JIS, empty when absent
  std::optional<std::vector<std::uint8_t>> message;
  std::int32_t flags = 0;
};

// Shown even while the save's movie-text option is off.
inline constexpr std::int32_t kSubtitleAlways = 0x800;
inline constexpr std::uint32_t kSubtitleWindowFlags = 0x200;
inline constexpr std::size_t kMovieTextByte = 33840, kStreamParodyByte = 33835;

struct StreamText {
  std::vector<Subtitle> subtitles;
  desktop::PlayerNames names;
  desktop::MessageBox window;
  // Without a font the window runs but draws nothing; without a frame it has no border.
  std::optional<desktop::KanjiFont> font;
  std::optional<desktop::ClutTexture> frame;
  bool show_all = false;
  bool closed = false;

  // The stream's subtitles, none when its row is absent; NotFound "stream {}" for a
  // number past the stream list.
  static DataResult<std::optional<StreamText>> make(const tovel::Stream& group, std::uint64_t number,
                                                    const SaveData& save);
  // One event: a subtitle number opens the window with it (when it may be shown), -1
  // closes the window, -2 and a number past the subtitles change nothing; then the
  // window's frame. A closed state gives nothing.
  std::vector<desktop::MessageItem> update(std::uint32_t event);
  // The window closes as on -1, and the state shows nothing from then on.
  void close_for_good();
  // The window's records drawn into a frame of their own, and the same appended to the
  // player's frame: its pictures, then its items.
  gs::GsFrame draw(std::span<const desktop::MessageItem> items) const;
  void draw_into(std::span<const desktop::MessageItem> items, gs::GsFrame& out) const;
};

// The caption layer over every other stream drawing.
inline constexpr std::int16_t kCaptionLayer = 1000;

// The visible caption lines of the opening's and volume 2's caption specials, appended
// to the player's frame in the opening font; nothing without the font or a scene.
void draw_captions(const StreamPlayer& player, const desktop::KanjiFont* opening_font, gs::GsFrame& out);

// Whether a scene list holds the opening, whose captions need the second font.
bool has_opening_scene(std::span<const StreamTableEntry> scenes);

// After the player's update: an ended player closes the text for good; otherwise the
// subtitle the update left is taken (leaving none) and the window stepped with it.
std::vector<desktop::MessageItem> step_text(StreamPlayer& player, StreamText& text);

}  // namespace tovel::stream
