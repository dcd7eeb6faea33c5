// Random bytes as the common overlay's tables and code: the clip-name groups, a disc path
// and the gift weigher's pattern at every word give a value or a message, never a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "elf_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel;
  constexpr std::uint32_t kBase = 0x005ed000, kSize = 0x4000;
  std::vector<std::uint8_t> mem(kSize, 0);
  std::copy_n(data, std::min<std::size_t>(size, kSize), mem.begin());
  test::ElfBuilder elf;
  auto sec = elf.add_section("gcmn", kBase, mem);
  elf.add_segment({sec});
  auto p = Program::load(elf.build());
  if (!p) fatal(p.error());
  ProgramHandle h{std::make_shared<const Program>(std::move(*p)), "gcmn", 0};
  (void)manifest::read_text_groups()(h);
  const std::uint32_t at = size >= 2 ? kBase + (le::u16(data) % kSize) : kBase;
  (void)manifest::read_disc_path(h, at);
  std::vector<std::uint32_t> words(kSize / 4);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = le::u32(&mem[4 * i]);
  for (std::size_t i = 0; i < words.size(); ++i) (void)manifest::match_gift_weigher(words, i);
  return 0;
}
