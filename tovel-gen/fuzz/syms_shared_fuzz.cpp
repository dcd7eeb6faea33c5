// Random names through the overload stem parser, and random words, masks, ranges and
// bytes through the passes' shared operations: no input may crash or hang them, a stem is
// always a prefix of its name ending in F, and every text the string index keeps is
// there in the bytes at its address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "code_words.h"
#include "elf_builder.h"
#include "tovel/gen/syms_passes.h"
#include "tovel/gen/syms_shared.h"

namespace {

constexpr std::uint32_t kBase = 0x00100000;

std::uint32_t word_at(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel;
  // A name up to the first line feed, then a mask, an address offset and a length, then
  // the block of bytes (read as words too).
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = all.find('\n');
  const std::string_view name = all.substr(0, cut);
  if (auto stem = syms::overload_stem(name)) {
    if (!name.starts_with(*stem) || stem->empty() || stem->back() != 'F') std::abort();
  }
  if (cut == std::string_view::npos || size - cut - 1 < 12) return 0;
  const std::uint8_t* rest = data + cut + 1;
  const std::size_t left = size - cut - 13;
  const std::uint32_t mask = word_at(rest), offset = word_at(rest + 4), length = word_at(rest + 8);
  const std::vector<std::uint8_t> block(rest + 12, rest + 12 + left);

  std::vector<std::uint32_t> words;
  for (std::size_t i = 0; i + 4 <= block.size(); i += 4) words.push_back(word_at(block.data() + i));
  const xfer::ProgramCode code = test::code_at(kBase, std::move(words));
  (void)syms::reads_before_write(code, mask, kBase + offset, length);
  (void)syms::reads_before_write(code, mask, kBase + (offset & 0xFF) * 4, length & 0x3FF);
  for (std::uint32_t w : code.words) (void)syms::register_use(w);

  syms::StringIndex index;
  syms::string_index(block, kBase, index);
  syms::string_index(block, 0xFFFFFF00u, index);
  for (const auto& [text, addresses] : index) {
    for (std::uint32_t a : addresses) {
      const std::uint32_t at = a - kBase < block.size() ? a - kBase : a - 0xFFFFFF00u;
      if (text.empty() || at + text.size() >= block.size() + 1 ||
          std::string_view(reinterpret_cast<const char*>(block.data()) + at, text.size()) != text)
        std::abort();
    }
  }

  test::ElfBuilder elf;
  const auto main = elf.add_section("main", kBase, block.empty() ? std::vector<std::uint8_t>{0} : block);
  elf.add_segment({main});
  auto program = Program::load(elf.build());
  if (!program) return 0;
  for (std::uint32_t at : {kBase, kBase + (offset % 512), kBase + static_cast<std::uint32_t>(block.size()) - 1, offset}) {
    auto text = syms::printable_cstr(*program, at);
    if (text && (text->empty() || text->size() > 255)) std::abort();
  }
  return 0;
}
