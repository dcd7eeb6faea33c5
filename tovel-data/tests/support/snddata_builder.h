#pragma once
// DATA/SNDDATA.BIN for tests: banks written at given offsets, each a bank header padded
// to its size, its sequence blocks padded to theirs, and a body of patterned bytes on
// the next 2048-byte boundary, as the console's tables expect to find them.
//
//   std::vector<std::uint8_t> file;
//   SequenceRow row = test::place_bank(file, {.offset = 0x1000, .header_size = 4096, .body_size = 64});
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/data/sound.h"

namespace tovel::test {

struct BankPlacement {
  std::int32_t offset = 0;
  std::int32_t header_size = 0;  // 0: the written header's own size
  // Each non-zero size holds one sequence file padded with zeros to that size.
  std::array<std::int32_t, 3> sequence_sizes{};
  std::uint32_t body_size = 0;  // in the header, and the body's bytes
  std::int32_t spu_size = 0;    // only in the row
  std::uint32_t body_seed = 1;
};

// The body's first byte in the file, as the bank loader finds it.
std::int64_t body_offset(const BankPlacement& p);

// Writes the bank into `file`, growing it to the body's end, and gives the row that names
// it.
SequenceRow place_bank(std::vector<std::uint8_t>& file, const BankPlacement& p);

}  // namespace tovel::test
