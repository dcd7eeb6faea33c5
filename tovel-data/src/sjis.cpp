#include "tovel/data/sjis.h"

#include <algorithm>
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

}  // namespace tovel::sjis
