// Random words as qrParticle::Setup's code and its jump table's cases, and as the
// thunder's pointers and Zenthra's memory: the texture switch, the list starts and the
// count give a value or a message, never a crash or a hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "memory_image.h"
#include "tovel/gen/effect_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel;
  constexpr std::uint32_t kSize = 0x2000;
  std::vector<std::uint8_t> bytes(kSize, 0);
  std::copy_n(data, std::min<std::size_t>(size, kSize), bytes.begin());

  // Setup's first words, its jump table and cases all inside the same bytes.
  test::MemoryImage setup(0x001bf0f0, kSize);
  setup.put(0x001bf0f0, bytes);
  (void)manifest::read_tex_switch()(setup.handle());

  test::MemoryImage thunder(0x0033fd40, kSize);
  thunder.put(0x0033fd40, bytes);
  (void)manifest::read_thunder_offsets()(thunder.handle());

  test::MemoryImage zenthra(0x005f0000, kSize);
  zenthra.put(0x005f0000, bytes);
  (void)manifest::zenthra_generator_count()(zenthra.handle());
  return 0;
}
