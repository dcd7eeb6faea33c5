// Reads arbitrary bytes as a boot executable with the three table addresses and the
// volume code in front of it, and decodes its events: a list or an error text, in bounded
// time, every read inside the file's segments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tovel/event/official/bytecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel::event::official;
  constexpr std::size_t kHead = 13;
  if (size < kHead) return 0;
  auto u32 = [&](std::size_t at) {
    return std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 | std::uint32_t{data[at + 2]} << 16 |
           std::uint32_t{data[at + 3]} << 24;
  };
  EventTables tables;
  tables.event_table = u32(0);
  tables.messages_first = u32(4);
  tables.messages_second = u32(8);
  tables.variant = data[12] & 3;
  const auto elf = BootElf::parse(std::vector<std::uint8_t>(data + kHead, data + size));
  if (!elf) return 0;
  const auto got = decode_scripts(*elf, tables);
  if (got) {
    if (got->size() > 500) std::abort();
    for (std::size_t i = 1; i < got->size(); ++i)
      if ((*got)[i - 1].number >= (*got)[i].number) std::abort();
  } else if (got.error().empty()) {
    std::abort();
  }
  (void)decode_official_scripts(*elf);
  return 0;
}
