// The chunk pack's reader: the first 17 bytes of the input make a chunk reference, the
// rest is the pack file. The digest stays zero: the decoding runs before it is checked.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tovel/data/bytes.h"
#include "tovel/data/chunk_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 17) return 0;
  tovel::ChunkRef ref{tovel::le::u64(data), tovel::le::u32(data + 8), tovel::le::u32(data + 12), data[16], {}};
  if (ref.raw > (1u << 24)) return 0;  // keep the output buffer small
  const std::string path = "/tmp/tovel-chunk-store-fuzz-" + std::to_string(::getpid()) + ".pak";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + 17, 1, size - 17, f);
    std::fclose(f);
  }
  if (auto store = tovel::ChunkStore::open(path)) (void)store->read(ref);
  std::remove(path.c_str());
  return 0;
}
