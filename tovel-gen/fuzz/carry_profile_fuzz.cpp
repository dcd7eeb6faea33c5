// Programs made from random bytes through the table profiles and their scores, as the
// carrying settles a conflict between a named and a built place: any table, relocation
// and address must give a profile or none and a score no larger than the table, never a
// crash or a read outside the program.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "elf_builder.h"
#include "tovel/gen/carry.h"
#include "tovel/gen/program.h"

namespace {

using namespace tovel;

constexpr std::uint32_t kMain = 0x00100000, kData = 0x00200000;
constexpr std::size_t kHead = 16;  // count, label and two addresses, four bytes each

std::uint32_t u32_at(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHead) return 0;
  // The head: a byte count up to 2 KiB, and the label and two addresses near the data.
  const std::uint32_t count = u32_at(data) % 2049;
  const std::uint32_t label = kData + (u32_at(data + 4) & 0xFFF);
  const std::uint32_t named = kData + (u32_at(data + 8) & 0x1FFF) - 0x100;
  const std::uint32_t built = kData + (u32_at(data + 12) & 0x1FFF) - 0x100;
  std::vector<std::uint8_t> bytes(data + kHead, data + size);
  test::ElfBuilder elf;
  const auto main = elf.add_section("main", kMain, test::words({0x03e00008, 0}));
  elf.add_segment({main});
  if (!bytes.empty()) {
    const auto d = elf.add_section(".data", kData, bytes, elf::kShfAlloc | elf::kShfWrite);
    elf.add_segment({d});
  }
  elf.set_entry(kMain);
  auto program = Program::load(elf.build());
  if (!program) return 0;
  // Every fourth word of the data a pointer, as volume 1's relocations would mark them.
  carry::RelocIndex relocs;
  for (std::uint32_t k = 0; k < bytes.size() / 4; k += 4) relocs.emplace(kData + 4 * k, 1);
  auto reference = carry::table_profile(count, relocs, label, *program, label);
  if (!reference) return 0;
  if (reference->size() != count / 4 + (count % 4 != 0)) std::abort();
  for (std::uint32_t at : {named, built, label}) {
    const auto score = carry::profile_score(count, relocs, label, *reference, *program, at);
    if (score.score > reference->size() || (!score.readable && score.score != 0)) std::abort();
  }
  return 0;
}
