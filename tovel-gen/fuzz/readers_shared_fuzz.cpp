// Random bytes as the console's tables and code: the clip-name groups, a disc path, the
// gift weigher's pattern at every word, the words past the enemy lists, the item icons and
// the part creators' table and code give a value or a message, never a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "elf_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/part_creator.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel;
  constexpr std::uint32_t kBase = 0x005ed000, kSize = 0x4000;
  std::vector<std::uint8_t> mem(kSize, 0);
  std::copy_n(data, std::min<std::size_t>(size, kSize), mem.begin());
  auto handle = [&](const char* name, std::uint32_t base, std::optional<std::string> module) {
    test::ElfBuilder elf;
    auto sec = elf.add_section(name, base, mem);
    elf.add_segment({sec});
    auto p = Program::load(elf.build());
    if (!p) fatal(p.error());
    return ProgramHandle{std::make_shared<const Program>(std::move(*p)), std::move(module), 0};
  };
  ProgramHandle h = handle("gcmn", kBase, "gcmn");
  (void)manifest::read_text_groups()(h);
  // The same bytes under the enemy lists' table and the item icons' jump table.
  (void)manifest::read_enemy_list_ends()(handle("gcmn", 0x005da000, "gcmn"));
  (void)manifest::read_item_icons()(handle("main", 0x0034d000, std::nullopt));
  // The creators' table at the image's 0x420th byte, names and code anywhere in it or out.
  const ProgramHandle creators = handle("main", manifest::kPartCreators - 0x420, std::nullopt);
  for (const char* name : {"str0710", "str0880", "str1070"}) (void)manifest::part_creator_code(creators, name);
  const std::uint32_t at = size >= 2 ? kBase + (le::u16(data) % kSize) : kBase;
  (void)manifest::read_disc_path(h, at);
  std::vector<std::uint32_t> words(kSize / 4);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = le::u32(&mem[4 * i]);
  for (std::size_t i = 0; i < words.size(); ++i) (void)manifest::match_gift_weigher(words, i);
  return 0;
}
