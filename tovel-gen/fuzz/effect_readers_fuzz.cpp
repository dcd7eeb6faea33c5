// Random words as qrParticle::Setup's code and its jump table's cases, as the thunder's
// pointers and Zenthra's memory, and as the part creators' table and code with the
// memory the stream readers walk: the texture switch, the list starts, the count, the
// creator lookup and the six stream readers give a value or a message, never a crash
// or a hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "memory_image.h"
#include "tovel/gen/effect_readers.h"
#include "tovel/gen/part_creator.h"
#include "tovel/gen/stream_readers.h"
#include "tovel/gen/volume.h"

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

  // The creators' table at 0x0034f420 and what its pointers reach, as Saltwhirl and as
  // Gleamrot (whose _1070 parts are read).
  test::MemoryImage streams(0x0034f000, kSize);
  streams.put(0x0034f000, bytes);
  streams.symbol("qrPartCreateTbl", 0x0034f420, 8);
  volume::insert(streams.handle(0));
  volume::insert(streams.handle(1));
  for (std::uint8_t v : {0, 1}) {
    const ProgramHandle h = streams.handle(v);
    (void)manifest::part_creator_code(h, "str0710");
    (void)manifest::read_opening_events()(h);
    (void)manifest::read_opening_texts()(h);
    (void)manifest::read_part_params_1070()(h);
    (void)manifest::read_part_models_1070()(h);
    (void)manifest::read_part_chunks_1070()(h);
    (void)manifest::read_hit_rot_0880()(h);
  }
  return 0;
}
