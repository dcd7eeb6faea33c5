// Reads arbitrary bytes as a dungeon model file and counts its gimmick sites: a count or
// an error, never a crash or a walk over wrapped offsets.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/data/dungeon.h"
#include "tovel/data/qrs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto index = tovel::qrs::QrsIndex::read(std::vector<std::uint8_t>(data, data + size));
  if (!index) return 0;
  // A prefix that most names match, an exact name, and six empty exact patterns.
  const std::array<tovel::GimmickPattern, 8> patterns = {{{"OBJ_", true, 0}, {"OBJ_0ppg", false, 2}}};
  auto counts = tovel::count_gimmicks(*index, patterns);
  if (!counts) return 0;
  for (const auto& [name, c] : counts->by_name) (void)counts->get(name);
  return 0;
}
