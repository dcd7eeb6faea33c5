#pragma once
// What SDL's disk driver wrote, for the game's sound tests: 48 kHz stereo signed 16-bit
// frames, the first that sounds, and sox's stat over a stretch of it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::test {

// Interleaved samples (left, right).
std::vector<std::int16_t> read_capture(const std::filesystem::path& raw);
// The first frame with either side non-zero (the frame count when none is).
std::size_t first_sounding_frame(const std::vector<std::int16_t>& samples);
// sox's stat from `from` seconds for `length` seconds (0: to the end), of the left
// channel or of both.
std::string sox_stat(const std::filesystem::path& raw, double from, double length = 0, bool left_only = true);
// A value of the stat ("Rough   frequency", "Maximum amplitude"), -1 when absent.
double sox_value(const std::string& stat, std::string_view name);

}  // namespace tovel::test
