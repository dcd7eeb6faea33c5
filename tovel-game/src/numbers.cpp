/*
 * Parses whole strings as decimal numbers, giving nullopt for empty text, stray characters or a
 * value out of range; the unsigned forms accept one leading plus sign.
 */
#include "tovel/game/numbers.h"

#include <limits>

#include "settings/numbers.h"

namespace tovel {
namespace {

// Digits only, at least one; none past `limit`.
std::optional<std::uint64_t> digits(std::string_view s, std::uint64_t limit) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned d = unsigned(c - '0');
    // Tests before multiplying, so v cannot wrap even at the 64-bit limit. With limit 255 and v
    // 25, a 5 passes because 250 / 10 is 25, and a 6 fails because 249 / 10 is 24.
    if (v > (limit - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace

std::optional<std::uint64_t> parse_u64(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  return digits(s, std::numeric_limits<std::uint64_t>::max());
}

std::optional<std::uint32_t> parse_u32(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  auto v = digits(s, std::numeric_limits<std::uint32_t>::max());
  if (!v) return std::nullopt;
  return std::uint32_t(*v);
}

std::optional<std::int32_t> parse_i32(std::string_view s) { return settings_text::parse_int(s, 32); }

}  // namespace tovel
