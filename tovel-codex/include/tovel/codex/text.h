#pragma once
// The full Unicode case mappings and white space the codex's texts use, one character at
// a time: a character may map to several ("ß" upper-cases to "SS").
#include <string>
#include <string_view>

namespace tovel::codex::text {

// White space by the Unicode White_Space property.
bool is_white_space(char32_t c);
// The character's full lower- and upper-case mappings, appended as UTF-8.
void append_lower(char32_t c, std::string& out);
void append_upper(char32_t c, std::string& out);
// Every character of valid UTF-8 mapped in turn.
std::string lower_case(std::string_view utf8);
std::string upper_case(std::string_view utf8);

}  // namespace tovel::codex::text
