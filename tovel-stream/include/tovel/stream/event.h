#pragma once
// A cut-scene's subtitles in the game's message window: the stream's rows of the
// subtitle table (Parody Mode's when it is on), the window they open in, and the step
// that acts on the subtitle the player's update left, once, right after that update.
//
//   auto text = stream::StreamText::make(store::stream(volume), 12, save);
//   player.update(pad, hook);
//   stream::step_text(player, *text);   // the window's records of this frame
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/error.h"
#include "tovel/data/savedata.h"
#include "tovel/data/stream_tables.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/save_context.h"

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
};

// After the player's update: an ended player closes the text for good; otherwise the
// subtitle the update left is taken (leaving none) and the window stepped with it.
std::vector<desktop::MessageItem> step_text(StreamPlayer& player, StreamText& text);

}  // namespace tovel::stream
