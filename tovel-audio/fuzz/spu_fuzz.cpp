// The sound processor over random sound-RAM content (bank bodies come from the disc)
// and a random script of register writes (seeds in corpus/spu_fuzz). Nothing may fail,
// and every voice must keep its envelope and position inside their ranges.
//
// Input: one byte n, then n x 16 bytes copied into sound RAM at 0 and again at the top
// of the RAM (so wrapping block addresses meet data), then 8-byte commands: op, address
// (2 bytes), value (4 bytes), frames to mix after it (in one run).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tovel/audio/spu.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel::audio;
  if (size < 1) return 0;
  auto spu = std::make_unique<Spu>();
  const std::size_t body = std::min<std::size_t>(std::size_t{data[0]} * 16, size - 1);
  std::memcpy(spu->ram.data(), data + 1, body);
  std::memcpy(spu->ram.data() + kSpuRamBytes - body, data + 1, body);
  data += 1 + body;
  size -= 1 + body;

  int budget = 6000;  // frames in all
  for (; size >= 8 && budget > 0; data += 8, size -= 8) {
    const std::uint16_t address = static_cast<std::uint16_t>(data[1] | (data[2] << 8));
    std::uint32_t value;
    std::memcpy(&value, data + 3, 4);
    switch (data[0] % 8) {
      case 0: spu->write_param(address, static_cast<std::uint16_t>(value)); break;
      case 1: (void)spu->read_param(address); break;
      case 2: spu->write_bits(address, value); break;
      case 3: (void)spu->read_bits(address); break;
      case 4: spu->write_address(address, value); break;
      case 5: spu->write_core_attr(address, static_cast<std::uint16_t>(value)); break;
      case 6: spu->set_reverb_mode(static_cast<std::uint8_t>(value)); break;
      case 7:
        spu->input_volume_left = static_cast<std::uint16_t>(value);
        spu->input_volume_right = static_cast<std::uint16_t>(value >> 16);
        spu->master_volume_left = spu->master_volume_right = address;
        break;
    }
    // The frames after a command in one run, as the output thread mixes them.
    const int run = std::min<int>(data[7], budget);
    budget -= run;
    const StereoFrame in{static_cast<std::int16_t>(value), static_cast<std::int16_t>(value >> 16)};
    const std::vector<StereoFrame> input(std::size_t(run), in);
    std::vector<StereoFrame> out(static_cast<std::size_t>(run));
    spu->mix(input, out);
    for (const auto& v : spu->voices) {
      if (v.env_level < 0 || v.env_level > 0x7FFF) std::abort();
      if (v.pitch_counter >= 28 * 4096) std::abort();
    }
  }
  return 0;
}
