#pragma once
// sound.bin for tests, written from a SoundTable (whose rows hold no texts) in the
// order the placement generator writes it.
//
//   SoundTable t;
//   t.commse = {0, 2048, 0x1000};
//   t.dungeon.sequences.push_back({.offset = 0x9000, .header_size = 2048});
//   auto bytes = tovel::test::sound_blob(t);
#include <cstdint>
#include <vector>

#include "tovel/data/sound.h"

namespace tovel::test {

std::vector<std::uint8_t> sound_blob(const SoundTable& table);

}  // namespace tovel::test
