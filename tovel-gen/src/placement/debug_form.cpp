/*
 * Puts text in double quotes and escapes quotes, backslashes and control characters, so the result
 * stays on one line.
 */
#include "tovel/gen/placement/debug_form.h"

#include <fmt/format.h>

namespace tovel::placement {

std::string debug_text(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // Without the cast, bytes from 0x80 up could be negative and pass the `< 0x20` test; as it is,
    // they are copied unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0: out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default:
        if (c < 0x20 || c == 0x7F) out += fmt::format("\\u{{{:x}}}", c);
        else out += ch;
    }
  }
  out += '"';
  return out;
}

}  // namespace tovel::placement
