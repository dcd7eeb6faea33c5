// The sequence block check over arbitrary bytes (seeds: writer output in
// corpus/scei_sequence_fuzz): accepted bytes are kept unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tovel/data/scei.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto sq = tovel::SceiSequence::parse(tovel::ByteView(data, size));
  if (sq && (sq->bytes.size() != size || std::memcmp(sq->bytes.data(), data, size) != 0)) std::abort();
  return 0;
}
