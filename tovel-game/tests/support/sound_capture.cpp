/*
 * Loads a raw capture into memory as samples, and separately runs sox on the same file and picks
 * single numbers out of its text report.
 */
#include "sound_capture.h"

#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "game_run.h"

namespace tovel::test {

std::vector<std::int16_t> read_capture(const std::filesystem::path& raw) {
  std::ifstream in(raw, std::ios::binary);
  std::vector<std::int16_t> samples;
  std::int16_t v;
  while (in.read(reinterpret_cast<char*>(&v), 2)) samples.push_back(v);
  return samples;
}

std::size_t first_sounding_frame(const std::vector<std::int16_t>& s) {
  // The bound tests the right-hand sample, so half a frame at the end is not read: five samples
  // stop at f = 2.
  std::size_t f = 0;
  while (2 * f + 1 < s.size() && s[2 * f] == 0 && s[2 * f + 1] == 0) ++f;
  return f;
}

std::string sox_stat(const std::filesystem::path& raw, double from, double length, bool left_only) {
  const std::string trim = length > 0 ? fmt::format("{} {}", from, length) : fmt::format("{}", from);
  return run_command(fmt::format("sox -t raw -r 48000 -e signed -b 16 -c 2 '{}' -n trim {}{} stat", raw.string(),
                                 trim, left_only ? " remix 1" : ""))
      .second;
}

double sox_value(const std::string& stat, std::string_view name) {
  const auto at = stat.find(name);
  if (at == std::string::npos) return -1;
  // The number follows the first colon after the label, and atof skips the padding between them.
  return std::atof(stat.c_str() + stat.find(':', at) + 1);
}

}  // namespace tovel::test
