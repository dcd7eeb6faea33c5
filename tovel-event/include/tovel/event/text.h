#pragma once
// EVENTS.EVS, a volume's event scripts and their messages as UTF-8 text: one statement a
// line, keywords for opcodes, the game's Shift-JIS texts as quoted Unicode strings with
// \xHH escapes for the bytes that are no character. What the printer writes reads back to
// equal records, and the printed text of those records is the same text again. Every
// reading error names its line.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/event/script.h"

namespace tovel::event {
namespace text {

struct TextError {
  std::string message;
  // 1-based; 0 when the text ended before an event or a section was complete.
  std::uint32_t line = 0;

  bool operator==(const TextError&) const = default;
};

// The whole file into its events, in file order, or the first error; nothing partial.
std::expected<std::vector<ScriptEvent>, TextError> parse(std::string_view utf8);

// One event's text: header, body, then its messages and parody sections, each line ended
// by a line feed.
std::string print_event(const ScriptEvent& event);

// The lines that hold tokens, each with its number. A token is a view into the text; its
// quotes and escapes are still in it.
struct Line {
  std::uint32_t number = 0;
  std::span<const std::string_view> tokens;
};
struct Lexed {
  std::vector<std::string_view> tokens;
  std::vector<Line> lines;  // spans into `tokens`
};
std::expected<Lexed, TextError> lex(std::string_view utf8);

// A quoted literal to its Shift-JIS bytes, or the error's message.
std::expected<std::string, std::string> unquote(std::string_view token);
// Bytes as a quoted literal, appended.
void quote(std::string_view bytes, std::string& out);
// The character that one or two Shift-JIS bytes are, when they are exactly one printable
// character that encodes back to the same bytes; none otherwise.
std::optional<char32_t> sjis_char(std::span<const std::uint8_t> bytes);

}  // namespace text

// The text of a whole EVENTS.EVS: a comment naming the volume and its disc, then every
// event in list order.
std::string write_script_text(std::string_view title, std::string_view serial, std::span<const ScriptEvent> events);

}  // namespace tovel::event
