// Reads arbitrary bytes as the boot executable and looks for the event tables in it; the
// reads the loader makes at the addresses found must stay inside the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/event/official/locate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel::event::official;
  const auto elf = BootElf::parse(std::vector<std::uint8_t>(data, data + size));
  if (!elf) return 0;
  const auto tables = locate_event_tables(*elf);
  if (!tables) return 0;
  for (const auto& [i, list] : elf->read_table(tables->messages_first, 0, 10)) {
    for (const std::uint32_t message : elf->read_words(list, 0, 50)) (void)elf->read_cstr(message, 256);
  }
  (void)elf->read_table(tables->event_table, 0, 500);
  return 0;
}
