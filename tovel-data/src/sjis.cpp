#include "tovel/data/sjis.h"

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>

namespace tovel::sjis {

namespace {

// Indices into table() ordered by code, built on first use, for the decoding direction.
const std::vector<std::uint16_t>& by_code() {
  static const std::vector<std::uint16_t> order = [] {
    auto pairs = table();
    std::vector<std::uint16_t> o(pairs.size());
    std::iota(o.begin(), o.end(), std::uint16_t{0});
    std::sort(o.begin(), o.end(), [&](auto a, auto b) { return pairs[a].code < pairs[b].code; });
    return o;
  }();
  return order;
}

// The next code point of a UTF-8 text, or none for a byte that does not start a valid
// sequence (overlong forms and surrogates included); `i` moves past what was taken.
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<std::uint8_t>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  std::size_t j = i;
  for (int k = 0; k < extra; ++k, ++j) {
    if (j >= s.size()) return std::nullopt;
    const auto b = static_cast<std::uint8_t>(s[j]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i = j;
  return cp;
}

void put_code(std::vector<std::uint8_t>& out, std::uint16_t code) {
  if (code >= 0x100) out.push_back(static_cast<std::uint8_t>(code >> 8));
  out.push_back(static_cast<std::uint8_t>(code));
}

}  // namespace

std::optional<std::uint16_t> code_of(char32_t character) {
  auto pairs = table();
  auto it = std::lower_bound(pairs.begin(), pairs.end(), character,
                             [](const Pair& p, char32_t c) { return p.character < c; });
  if (it == pairs.end() || it->character != character) return std::nullopt;
  return it->code;
}

std::optional<char32_t> character_of(std::uint16_t code) {
  auto pairs = table();
  const auto& order = by_code();
  auto it = std::lower_bound(order.begin(), order.end(), code,
                             [&](std::uint16_t i, std::uint16_t c) { return pairs[i].code < c; });
  if (it == order.end() || pairs[*it].code != code) return std::nullopt;
  return pairs[*it].character;
}

std::vector<std::uint8_t> encode(std::string_view utf8) {
  std::vector<std::uint8_t> out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    auto cp = next_code_point(utf8, i);
    if (!cp) {
      out.push_back('?');
    } else if (*cp < 0x80) {
      out.push_back(static_cast<std::uint8_t>(*cp));
    } else if (*cp >= kUnmappedBase) {
      // A kept code; one that fits a byte was a lone lead byte and goes back as one, so
      // no NUL appears inside the text.
      put_code(out, static_cast<std::uint16_t>(*cp & 0xFFFF));
    } else if (auto code = code_of(*cp)) {
      put_code(out, *code);
    } else {
      out.push_back('?');
    }
  }
  return out;
}

namespace {

// Every two-byte code's character (0 for none), built on first use: the encoder's pairs
// and the duplicated codes together are the whole index.
const std::array<char32_t, 65536>& double_byte_characters() {
  static const auto chars = [] {
    auto out = std::make_unique<std::array<char32_t, 65536>>();
    out->fill(0);
    for (const Pair& p : table())
      if (p.code >= 0x100) (*out)[p.code] = p.character;
    for (const Pair& p : duplicate_codes()) (*out)[p.code] = p.character;
    return out;
  }();
  return *chars;
}

bool is_lead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

Decoded whatwg_decode_next(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {std::nullopt, 0};
  const std::uint8_t lead = bytes[0];
  if (lead <= 0x80) return {char32_t{lead}, 1};
  if (lead >= 0xA1 && lead <= 0xDF) return {char32_t{0xFF61u + lead - 0xA1u}, 1};
  if (!is_lead(lead) || bytes.size() < 2) return {std::nullopt, 1};
  const std::uint8_t trail = bytes[1];
  if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC)) {
    const unsigned pointer = (lead - (lead < 0xA0 ? 0x81u : 0xC1u)) * 188u + trail - (trail < 0x7F ? 0x40u : 0x41u);
    // The user-defined rows map to the private-use area.
    if (pointer >= 8836 && pointer <= 10715) return {char32_t{0xE000u + pointer - 8836u}, 2};
    if (const char32_t c = double_byte_characters()[(unsigned{lead} << 8) | trail]; c != 0) return {c, 2};
  }
  return {std::nullopt, static_cast<std::uint8_t>(trail < 0x80 ? 1 : 2)};
}

std::u32string whatwg_decode(std::span<const std::uint8_t> bytes) {
  std::u32string out;
  while (!bytes.empty()) {
    const Decoded d = whatwg_decode_next(bytes);
    out.push_back(d.character.value_or(U'\uFFFD'));
    bytes = bytes.subspan(d.used);
  }
  return out;
}

std::optional<std::uint16_t> whatwg_encode(char32_t character) {
  if (character <= 0x80) return static_cast<std::uint16_t>(character);
  if (character == 0xA5) return std::uint16_t{0x5C};
  if (character == 0x203E) return std::uint16_t{0x7E};
  if (character == 0x2212) character = 0xFF0D;
  return code_of(character);
}

}  // namespace tovel::sjis
