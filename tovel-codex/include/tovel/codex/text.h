#pragma once
// The full Unicode case mappings and white space the codex's texts use, one character at
// a time: a character may map to several ("ß" upper-cases to "SS").
#include <string>
#include <string_view>

namespace tovel::codex::text {

// The White_Space characters of ASCII: space, tab, line feed, vertical tab, form feed and
// carriage return. A byte test, for texts read a byte at a time.
constexpr bool is_ascii_space(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// White space by the Unicode White_Space property.
bool is_white_space(char32_t c);
// The character's full lower- and upper-case mappings, appended as UTF-8.
void append_lower(char32_t c, std::string& out);
void append_upper(char32_t c, std::string& out);
// Every character of valid UTF-8 mapped in turn.
std::string lower_case(std::string_view utf8);
std::string upper_case(std::string_view utf8);
// Appends the lower case of valid UTF-8; false, with `out` partly written, at a byte that
// starts no valid character.
bool append_lower_case(std::string_view utf8, std::string& out);

}  // namespace tovel::codex::text
