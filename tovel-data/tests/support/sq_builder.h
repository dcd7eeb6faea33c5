#pragma once
// Sequence files for tests: the Vers, Sequ and Midi chunks around event bytes the caller
// gives, one sequence each, numbered from 0.
//
//   auto sq = test::write_sq({{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0x00, 0xFF, 0x2F, 0x00}});
#include <cstdint>
#include <vector>

namespace tovel::test {

struct SqLayout {
  static constexpr std::uint32_t kSequ = 0x10;  // the Sequ chunk
  static constexpr std::uint32_t kMidi = 0x28;  // the Midi chunk
};

// Each sequence's header says `resolution` ticks per quarter note and has no note table;
// its events follow it.
std::vector<std::uint8_t> write_sq(const std::vector<std::vector<std::uint8_t>>& sequences,
                                   std::uint16_t resolution = 480);

}  // namespace tovel::test
