// The sequence player over arbitrary SQ files (they come from the disc; seeds in
// corpus/sq_slot_fuzz are writer output with notes, tempo changes and loops). A file
// that loads is played for up to 1000 steps: nothing may fail, every step must stay
// within each port's byte budget, and the player must not spin. A step may follow up to
// 16 loop jumps over the whole file, so 3000 steps of nested loops took over a second in
// the instrumented build, which the fuzzer counts as a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tovel/audio/sq_slot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel::audio;
  SqSlot slot;
  if (!slot.load(std::span(data, size), size % 3) || !slot.set_playing(true)) return 0;
  for (int s = 0; s < 1000 && slot.playing(); ++s) {
    const SqMessages& out = slot.step();
    std::size_t bytes[3] = {};
    for (const auto& m : out.list) {
      if (m.port > 2 || m.length == 0) std::abort();
      bytes[m.port] += m.length;
    }
    for (const std::size_t b : bytes)
      if (b + 8 > 1032) std::abort();  // the last message fitted with its 8 bytes
  }
  // A seek as the driver does it: processing without sending.
  slot.rewind();
  for (int s = 0; s < 64 && slot.process(false); ++s) slot.tick = slot.next_event;
  return 0;
}
