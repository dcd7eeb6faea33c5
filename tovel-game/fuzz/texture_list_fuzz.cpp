// The texture-list reader of QRS files on arbitrary bytes: it must fail or answer, never
// read out of bounds.
#include <cstddef>
#include <cstdint>

#include "tovel/game/texture_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto list = tovel::read_texture_list(tovel::ByteView(data, size));
  if (list) {
    for (const tovel::TextureInfo& t : *list) (void)(t.width + t.height);
  }
  return 0;
}
