#pragma once
// The decimal numbers of the game's command line and mode texts: an optional sign, then
// digits only; an empty text, a lone sign, any other character or a value out of range
// is no number.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovel {

// An optional leading "+".
std::optional<std::uint32_t> parse_u32(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);
// An optional leading "+" or "-".
std::optional<std::int32_t> parse_i32(std::string_view text);

}  // namespace tovel
