#pragma once
// The three small readers the session's console commands take their arguments with: a
// signed decimal number by word position, the first character of a word and a
// hexadecimal number (addresses, item and key codes). They read typed text, so every
// input gives an answer and nothing overflows.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovel {

// Word `index` as a decimal i32: one optional sign, then at least one digit and nothing
// else, within the i32 range; none past the last word or for anything else.
std::optional<std::int32_t> arg_i32(std::span<const std::string> words, std::size_t index);
std::optional<std::int32_t> arg_i32(std::span<const std::string_view> words, std::size_t index);

// The code point of the text's first UTF-8 sequence; 0xFFFFFFFF for an empty text. A
// sequence cut short by the end of the text reads as U+FFFD.
std::uint32_t first_char(std::string_view text);

// Every leading "0x" removed (never "0X"), one leading "+" skipped, then hexadecimal
// digits only; none for an empty rest, a lone sign, any other character or a value past
// 64 bits.
std::optional<std::uint64_t> parse_hex(std::string_view text);

}  // namespace tovel
