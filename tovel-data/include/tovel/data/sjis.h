#pragma once
// Shift-JIS, the console's text encoding. One table of (character, code) pairs serves
// both directions, so whatever the game's bytes hold comes back unchanged: a double-byte
// code with no character of its own travels as the private code point U+F0000 + code.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::sjis {

struct Pair {
  char32_t character;
  // Below 256 a single byte; otherwise the lead byte in the high half.
  std::uint16_t code;
};

// Every character the conversion knows with the code it encodes to, sorted by character:
// the WHATWG Shift_JIS encoder's choices over the jis0208 index, with the half-width
// katakana 0xA1-0xDF.
std::span<const Pair> table();
// The codes that decode to a character whose own code is another one (the duplicated
// symbols and kanji of the extension rows), sorted by code. The game's conversion keeps
// them as private code points; a full WHATWG decoder maps them through this list.
std::span<const Pair> duplicate_codes();

// Where a code that has no character of its own is kept.
inline constexpr char32_t kUnmappedBase = 0xF0000;

std::optional<std::uint16_t> code_of(char32_t character);
// The character whose code this is; none for codes the table does not give.
std::optional<char32_t> character_of(std::uint16_t code);

// The Shift-JIS bytes of a UTF-8 text: ASCII as it is, U+F0000 + code back to its code,
// everything else through the table, "?" for a character it lacks (and for each byte
// that is not UTF-8). Never fails.
std::vector<std::uint8_t> encode(std::string_view utf8);

// Shift_JIS exactly as the WHATWG Encoding Standard defines it, for the event-script text
// file, whose texts must read back to the very bytes they were printed from. Unlike the
// game's conversion above, a code without a character is an error here, and the
// duplicated codes decode to their characters.

// One step of the decoder over the start of `bytes`: the character, or none for an error,
// and how many bytes the step took. A lead byte before an ASCII byte that does not make a
// code takes only itself, so the ASCII byte decodes on its own next.
struct Decoded {
  std::optional<char32_t> character;
  std::uint8_t used = 0;
};
Decoded whatwg_decode_next(std::span<const std::uint8_t> bytes);
// The whole byte string, each error as U+FFFD.
std::u32string whatwg_decode(std::span<const std::uint8_t> bytes);
// The one or two bytes of a character (below 256 a single byte, else the lead byte in the
// high half), or none when Shift_JIS has no code for it.
std::optional<std::uint16_t> whatwg_encode(char32_t character);

}  // namespace tovel::sjis
