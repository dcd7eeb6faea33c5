#pragma once
// The debug form of values in the generators' failure texts: a text in double quotes with
// its quote, backslash and control characters escaped, a flag as true or false, and lists
// as bracketed, comma-separated elements.
//
//   debug_text("OBJ_\"x")   // "\"OBJ_\\\"x\""
#include <string>
#include <string_view>

namespace tovel::placement {

// The text quoted: \" \\ \0 \t \r \n, and other control characters as \u{hex}.
std::string debug_text(std::string_view text);
inline std::string debug_flag(bool flag) { return flag ? "true" : "false"; }

}  // namespace tovel::placement
