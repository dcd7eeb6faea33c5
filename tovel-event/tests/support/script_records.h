#pragma once
// Records of every instruction type, condition kind and setting id with seeded words, and
// their canonical lines: the round-trip tests, the fuzz seeds and the benchmark's lines.
#include <cstdint>
#include <string>
#include <vector>

#include "script_line.h"

namespace tovel::event::test {

// The words a seeded record draws from: the ends of the 16-bit range, -1 and 0, the three
// named comparisons and a few plain values.
std::uint16_t seeded_word(std::uint32_t seed, std::size_t j);

// Every record of the vocabulary once: 40 conditions, 10 settings, 169 instructions.
std::vector<LineRecord> seeded_records(std::uint32_t seed);

struct ScriptLine {
  std::string name;  // "if_KEYWORD", "set_KEYWORD" or the instruction's keyword
  std::string text;
};

// The canonical line of each seeded record, one per keyword.
std::vector<ScriptLine> canonical_lines(std::uint32_t seed);

}  // namespace tovel::event::test
