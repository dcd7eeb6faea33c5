/*
 * Turns the words of a console command into numbers and characters. The number readers take a word
 * whole or not at all: a stray character or a value out of range gives nullopt, not a partial or
 * clamped result. Both arg_i32() overloads check the index and then share decimal_i32(), so a
 * missing word and a malformed one look the same to the caller. No state is kept between calls.
 */
#include "tovel/game/console_args.h"

#include <limits>

namespace tovel {
namespace {

// Allows one sign, so "+5" is 5, while "-", "+-5" and "5 " give nullopt.
std::optional<std::int32_t> decimal_i32(std::string_view word) {
  bool negative = false;
  if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
    negative = word.front() == '-';
    word.remove_prefix(1);
  }
  if (word.empty()) return std::nullopt;
  // The magnitude is gathered as u32 and checked against the limit before each step, so
  // it never wraps: the negative side reaches one further than the positive.
  const std::uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  std::uint32_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint32_t>(c - '0');
    // For 2147483648 the value before the last digit is 214748364. The positive bound is
    // (2147483647 - 8) / 10 = 214748363, so it is refused; the negative bound is 214748364, so it
    // passes.
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // Negated as unsigned, because 0x80000000 has no positive int32 to negate.
  if (negative) return static_cast<std::int32_t>(0u - value);
  return static_cast<std::int32_t>(value);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> arg_i32(std::span<const std::string> words, std::size_t index) {
  if (index >= words.size()) return std::nullopt;
  return decimal_i32(words[index]);
}

std::optional<std::int32_t> arg_i32(std::span<const std::string_view> words, std::size_t index) {
  if (index >= words.size()) return std::nullopt;
  return decimal_i32(words[index]);
}

// Gives 0xFFFFFFFF for empty text and 0xFFFD when the text ends before the length its lead byte
// announces. It expects well-formed UTF-8, as the lead byte alone sets that length.
std::uint32_t first_char(std::string_view text) {
  if (text.empty()) return 0xFFFFFFFFu;
  const auto lead = static_cast<std::uint8_t>(text[0]);
  std::size_t length = 4;
  std::uint32_t point = lead & 0x07u;
  if (lead < 0x80) return lead;
  if (lead < 0xE0) {
    length = 2;
    point = lead & 0x1Fu;
  } else if (lead < 0xF0) {
    length = 3;
    point = lead & 0x0Fu;
  }
  if (text.size() < length) return 0xFFFDu;
  for (std::size_t i = 1; i < length; ++i) point = (point << 6) | (static_cast<std::uint8_t>(text[i]) & 0x3Fu);
  return point;
}

// Repeated "0x" prefixes are all dropped, and one '+' may follow them: "0x+1F" is 31, but "+0x1F"
// stops at the 'x'. A '-' is never a digit, so negative input gives nullopt.
std::optional<std::uint64_t> parse_hex(std::string_view text) {
  while (text.starts_with("0x")) text.remove_prefix(2);
  if (text.empty() || text == "+" || text == "-") return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = hex_digit(c);
    if (digit < 0) return std::nullopt;
    // A seventeenth significant digit would push the top digit out: checked first.
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) return std::nullopt;
    // Leading zeros leave the value at 0, so they don't count towards the sixteen digits that fit.
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return value;
}

}  // namespace tovel
