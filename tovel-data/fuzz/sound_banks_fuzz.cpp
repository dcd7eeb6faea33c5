// The bank table over an arbitrary SNDDATA.BIN (seeds: corpus/sound_banks_fuzz, files
// laid out for the table below): built with a fixed small table, then every bank
// loaded. Each answer is a bank or an error; a bank holds what its sizes say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tovel/data/sound.h"

namespace {

// The common bank at 0, a bank at 0x800 named twice with three sequence blocks, one at
// 0x4000 whose only block is the second.
const tovel::SoundTable& table() {
  static const tovel::SoundTable t = [] {
    tovel::SoundTable t;
    t.commse = {0, 0x200, 0x1000};
    const tovel::SequenceRow shared{0x800, 0x300, {0x60, 0, 0x40}, 0x800};
    t.field[0].sequences = {shared};
    t.dungeon.sequences = {{-1, 0, {}, 0}, shared};
    t.event.sequences = {{0x4000, 0x200, {0, 0x50, 0}, 0x400}};
    return t;
  }();
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto banks = tovel::SoundBanks::build(std::vector<std::uint8_t>(data, data + size), tovel::Volume::from_index(0),
                                        table());
  if (!banks) return 0;
  for (const tovel::SoundBank& bank : banks->banks()) {
    auto loaded = banks->load_bank(bank);
    if (!loaded) continue;
    const tovel::LoadedBank& b = **loaded;
    if (b.body.size() != bank.body_size || b.sequences.size() != bank.sequence_blocks().size()) std::abort();
    for (int n = -1; n <= 3; ++n) (void)b.sequence(n);
  }
  // Sizes that would wrap 32 bits end in the range error, not a read.
  tovel::SoundBank huge = banks->banks().back();
  huge.sequence_sizes = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
  huge.body_size = 0xFFFFFFFF;
  if (banks->load_bank(huge)) std::abort();
  (void)banks->common_bank();
  (void)banks->bank_at(0x4000);
  return 0;
}
