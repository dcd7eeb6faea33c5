/*
 * Turns Shift-JIS bytes into UTF-8, looking each one- or two-byte code up as a character and
 * encoding the result.
 */
#include "tovel/data/text.h"

#include "tovel/data/sjis.h"

namespace tovel::text {

namespace {

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// ASCII and the half-width katakana 0xA1 to 0xDF stand alone; 0x80, 0xA0 and 0xE0 upwards lead a
// pair.
bool is_single_byte(std::uint8_t b) { return b < 0x80 || (b >= 0xA1 && b <= 0xDF); }

}  // namespace

// For example 0x82 0xA0 pairs to code 0x82A0, which is U+3042 and comes out as E3 81 82.
std::string sjis_to_utf8(ByteView sjis) {
  std::string out;
  out.reserve(sjis.size() * 2);
  for (std::size_t i = 0; i < sjis.size();) {
    const std::uint8_t b = sjis[i];
    std::uint16_t code = b;
    if (is_single_byte(b)) {
      i += 1;
    } else if (i + 1 < sjis.size()) {
      // Every other byte leads a pair, whatever follows it: pairing keeps even broken
      // text reversible.
      code = static_cast<std::uint16_t>((b << 8) | sjis[i + 1]);
      i += 2;
    } else {
      // A lead byte at the very end has no partner, so its own value stays the code.
      i += 1;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (auto c = sjis::character_of(code)) {
      append_utf8(out, *c);
    } else {
      // A code without a character is kept as an offset from kUnmappedBase, so its value isn't
      // lost.
      append_utf8(out, sjis::kUnmappedBase + code);
    }
  }
  return out;
}

}  // namespace tovel::text
