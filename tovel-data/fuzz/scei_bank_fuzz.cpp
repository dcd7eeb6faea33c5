// The sound-bank header reader over arbitrary bytes (seeds: writer output in
// corpus/scei_bank_fuzz). Every list must hold the count its record gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tovel/data/scei.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bank = tovel::SceiBank::parse(tovel::ByteView(data, size));
  if (!bank) return 0;
  for (const auto& p : (*bank)->programs) {
    if (p && p->split_blocks.size() != p->split_count) std::abort();
  }
  for (const auto& s : (*bank)->sample_sets) {
    if (s && s->samples.size() != s->sample_count) std::abort();
  }
  return 0;
}
