// The launcher note as any bytes: a value or none, never a stop.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tovel/game/launcher_note.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tovel::launcher_note_value(std::span<const std::uint8_t>(data, size));
  return 0;
}
