// Opens arbitrary bytes as a game archive and reads every member it indexes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/data/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto archive = tovel::Archive::open(std::vector<std::uint8_t>(data, data + size));
  if (!archive) return 0;
  for (const tovel::ArchiveMember& m : (*archive)->members()) {
    (void)(*archive)->read_entry(m);
    (void)(*archive)->find(m.name);
  }
  return 0;
}
