// Random words as the memory under Vorrakh's act tables, as Zenthra's code and the
// mobble lists its globals reach, as the cinema's lookup run in the emulator, and as a
// combat table file read by the store's checked loader: each gives a value or a message,
// never a crash or a hang (the lookup's budget bounds every call).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "memory_image.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/store.h"
#include "tovel/gen/combat_readers.h"

namespace {

constexpr std::uint32_t kSize = 0x2000;

std::vector<std::uint8_t> piece(const std::uint8_t* data, std::size_t size, std::size_t from) {
  std::vector<std::uint8_t> out(kSize, 0);
  if (from < size) std::copy_n(data + from, std::min<std::size_t>(size - from, kSize), out.begin());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel;
  const std::vector<std::uint8_t> bytes = piece(data, size, 0);

  // The act tables' pointers and the words they reach.
  test::MemoryImage vorrakh(0x005eb000, kSize);
  vorrakh.put(0x005eb000, bytes);
  (void)manifest::read_vorrakh_acts()(vorrakh.handle());

  // Zenthra's two functions, their globals through $gp and the tables they load, and
  // the sets' tables of its later fights.
  test::MemoryImage zenthra(0x004e3000, kSize);
  zenthra.put(0x004e3000, bytes);
  zenthra.gp(0x004e4000);
  (void)manifest::read_mobble_lists()(zenthra.handle());
  test::MemoryImage step(0x004e5000, kSize);
  step.put(0x004e5000, bytes);
  step.gp(0x004e6000);
  (void)manifest::read_mobble_lists_3()(step.handle());
  test::MemoryImage sets(0x005ec000, kSize);
  sets.put(0x005ec000, bytes);
  (void)manifest::read_mobble_lists_2()(sets.handle());
  (void)manifest::read_mobble_lists_4()(sets.handle());

  // The cinema's skill function, the nameless one calling the lookup, and the input's
  // first words as the lookup itself.
  test::MemoryImage cinema(0x0046a000, kSize);
  cinema.put(0x0046aa00, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 0x600));
  cinema.put32(0x0046a9d0, 0x0c11aa80);  // jal 0x0046aa00
  cinema.put32(0x0046a9d8, 0x03e00008);  // jr $ra
  cinema.symbol("OnCinemaMode__Fi", 0x0046a9b0, 0x18, true);
  cinema.gp(0x0046b000);
  (void)manifest::read_cinema_skill_rows()(cinema.handle());

  // The rest of the input as a combat table file.
  const std::size_t file_at = std::min<std::size_t>(size, 0x600);
  (void)store::decode_group<Combat>(std::vector<std::uint8_t>(data + file_at, data + size), "fuzz's combat",
                                    &store::read_group_record<Combat>);
  return 0;
}
