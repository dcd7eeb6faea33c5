// The subtitle window of a cut-scene: rows of the subtitle table become Shift-JIS
// subtitles once, and each frame acts on one event of the player.
#include "tovel/stream/event.h"

#include <fmt/format.h>

#include "tovel/data/sjis.h"
#include "tovel/stream/player.h"

namespace tovel::stream {
namespace {

std::vector<std::uint8_t> subtitle_name_bytes(ByteView name) { return {name.begin(), name.end()}; }

Subtitle subtitle_of(const qrEvMsgData& row) {
  Subtitle s;
  s.flags = std::int32_t(row.value);
  if (row.name) s.message = sjis::encode(*row.name);
  // Strings beyond further.size() are dropped, and slots for which the row has no string keep
  // their default.
  if (row.str)
    for (std::size_t i = 0; i < s.further.size() && i < row.str->size(); ++i) s.further[i] = sjis::encode((*row.str)[i]);
  return s;
}

// Empty bytes count as no text at all here. The main message does not go through this function:
// one that is present but empty still reaches the window as text.
desktop::OptText subtitle_text(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return std::nullopt;
  return desktop::TextBytes(bytes);
}

}  // namespace

// A number past lists_e is an error, while a stream without a subtitle table succeeds with an
// empty optional, so callers have to tell the two apart.
DataResult<std::optional<StreamText>> StreamText::make(const tovel::Stream& group, std::uint64_t number,
                                                       const SaveData& save) {
  if (number >= group.lists_e.size()) return std::unexpected(DataError::not_found(fmt::format("stream {}", number)));
  const Subtitles& table = save.u8_at(kStreamParodyByte) != 0 ? group.subtitles_parody : group.subtitles;
  if (number >= table.size() || !table[number]) return std::optional<StreamText>();
  StreamText t;
  for (const auto& row : *table[number]) t.subtitles.push_back(subtitle_of(row));
  t.names.character_name = subtitle_name_bytes(save.character_name());
  t.names.user_name = subtitle_name_bytes(save.user_name());
  t.show_all = save.u8_at(kMovieTextByte) != 0;
  return std::optional<StreamText>(std::move(t));
}

void StreamText::close_for_good() {
  if (closed) return;
  window.close();
  closed = true;
}

// An index past the subtitles changes nothing, yet the window is still stepped, which is why
// step_text calls this with kNoSubtitle on frames without an event.
std::vector<desktop::MessageItem> StreamText::update(std::uint32_t event) {
  if (closed) return {};
  if (event == kCloseSubtitle) {
    window.close();
  } else if (event != kNoSubtitle && event < subtitles.size()) {
    const Subtitle& s = subtitles[event];
    // With show_all off, only rows flagged kSubtitleAlways get through; a suppressed row leaves
    // the window as it was.
    if (show_all || (s.flags & kSubtitleAlways) != 0) {
      const desktop::OptText message =
          s.message ? desktop::OptText(desktop::TextBytes(*s.message)) : desktop::OptText();
      window.tell_keep(kSubtitleWindowFlags, message,
                       {subtitle_text(s.further[0]), subtitle_text(s.further[1]), subtitle_text(s.further[2])}, names);
    }
  }
  // The window's text colours are the font's sprite colours; without a font nothing draws.
  return window.update(1, font ? font->colours : std::span<const Rgba>{});
}

std::vector<desktop::MessageItem> step_text(StreamPlayer& player, StreamText& text) {
  if (player.state == kStreamEnded) {
    text.close_for_good();
    return {};
  }
  // Taking the event resets it to kNoSubtitle, so one cue acts on the window once and not again on
  // each later frame.
  const std::uint32_t event = std::exchange(player.pending_subtitle, kNoSubtitle);
  return text.update(event);
}

}  // namespace tovel::stream
