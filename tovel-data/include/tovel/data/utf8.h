#pragma once
// UTF-8 checks for text that comes from outside: command lines, files, disc labels.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tovel::utf8 {

bool valid(std::string_view bytes);
// The text with each ill-formed part replaced by U+FFFD, one per maximal ill-formed
// subsequence as Unicode recommends.
std::string lossy(std::string_view bytes);

// The code point of the sequence at `i` and its length in `length`; a byte that starts no
// well-formed sequence is U+FFFD of length 1.
char32_t decode_at(std::string_view bytes, std::size_t i, std::size_t& length);
// A code point's UTF-8 bytes, appended.
void append(char32_t code_point, std::string& out);

inline std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace tovel::utf8

namespace tovel {

inline std::string lossy_utf8(std::span<const std::uint8_t> bytes) { return utf8::lossy(utf8::as_chars(bytes)); }
inline bool is_utf8(std::span<const std::uint8_t> bytes) { return utf8::valid(utf8::as_chars(bytes)); }

}  // namespace tovel
