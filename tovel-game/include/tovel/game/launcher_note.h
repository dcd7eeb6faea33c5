#pragma once
// The note the volume chooser keeps in the build folder's "launcher.txt": the index of
// the volume it last started, as decimal text.
#include <cstdint>
#include <optional>
#include <span>

namespace tovel {

// The note's value: valid UTF-8, white space trimmed, an optional leading "+", then
// decimal digits only that fit 64 bits; none for anything else (a "-", an empty rest, any
// other character, an overflow, bytes that are not UTF-8).
std::optional<std::uint64_t> launcher_note_value(std::span<const std::uint8_t> bytes);

}  // namespace tovel
