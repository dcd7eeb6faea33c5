// The launcher note's reader: outside bytes, so every malformed note is simply no value.
#include "tovel/game/launcher_note.h"

#include <string_view>

#include "tovel/data/utf8.h"

namespace tovel {

std::optional<std::uint64_t> launcher_note_value(std::span<const std::uint8_t> bytes) {
  if (!is_utf8(bytes)) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  constexpr std::string_view kBlank = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kBlank) - first + 1);
  // One plus sign is dropped. A second sign or a minus then fails the digit test, and a lone plus
  // leaves nothing to read.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so the value cannot wrap: after 1844674407370955161 a digit 5
    // just fits, while 6 lowers the quotient to 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace tovel
