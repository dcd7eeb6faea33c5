#pragma once
// A program's code made of words at hand, for the tests of what reads code: no program
// behind it, its code ending where its words do.
//
//   auto code = tovel::test::code_at(0x00100000, {lui(kV0, 0x30), jr(kRa), nop()});
#include <cstdint>
#include <utility>
#include <vector>

#include "tovel/gen/xfer_code.h"

namespace tovel::test {

inline xfer::ProgramCode code_at(std::uint32_t start, std::vector<std::uint32_t> words) {
  xfer::ProgramCode code;
  code.start = start;
  code.end = code.code_end = start + 4 * static_cast<std::uint32_t>(words.size());
  code.words = std::move(words);
  return code;
}

}  // namespace tovel::test
