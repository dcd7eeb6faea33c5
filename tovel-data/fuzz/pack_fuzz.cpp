// The volume container's reader over arbitrary bytes, and the writer over what it reads.
#include <cstddef>
#include <cstdint>

#include "tovel/data/pack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto pack = tovel::Pack::parse(tovel::ByteView(data, size));
  if (!pack) return 0;
  for (const auto& e : pack->entries()) (void)pack->find(e.path);
  (void)pack->write();
  return 0;
}
