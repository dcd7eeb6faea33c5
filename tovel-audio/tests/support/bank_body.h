#pragma once
// A bank's body for tests: samples encoded with the test ADPCM encoder, laid one after
// another in sound RAM from a chosen base, with the bank's VAG records pointing at them.
//
//   SceiBank bank = ...;
//   test::lay_bank_body(spu, 0x5020, bank, {sine}, test::AdpcmEnd::Loop);
//   hsyn.set_bank(1, std::make_shared<const SceiBank>(bank), 0x5020);
#include <cstdint>
#include <span>
#include <vector>

#include "adpcm_encoder.h"
#include "tovel/audio/spu.h"
#include "tovel/data/scei.h"

namespace tovel::test {

// Sample k becomes VAG record k (at `rate` Hz); the records are replaced. Returns the
// body's size in bytes. Nothing is written past the end of sound RAM.
std::uint32_t lay_bank_body(audio::Spu& spu, std::uint32_t base, SceiBank& bank,
                            const std::vector<std::vector<std::int16_t>>& samples, AdpcmEnd end,
                            std::uint16_t rate = 48000);

}  // namespace tovel::test
