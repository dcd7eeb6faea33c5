// Reads arbitrary bytes as a dungeon model file and counts its gimmick sites: a count or
// an error, never a crash or a walk over wrapped offsets.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/data/dungeon.h"
#include "tovel/data/qrs.h"

namespace {

const std::array<tovel::GimmickPattern, 8> kPatterns = {{{"OBJ_0ppi", true, 0},
                                                         {"OBJ_0ppm", true, 1},
                                                         {"OBJ_0ppg", false, 2},
                                                         {"OBJ_o_fountain_l0_", false, 3},
                                                         {"OBJ_0ps0", true, 4},
                                                         {"OBJ_0ps1", true, 5},
                                                         {"OBJ_0ps2", true, 6},
                                                         {"OBJ_0ps3", true, 7}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto index = tovel::qrs::QrsIndex::read(std::vector<std::uint8_t>(data, data + size));
  if (!index) return 0;
  auto counts = tovel::count_gimmicks(*index, kPatterns);
  if (!counts) return 0;
  for (const auto& [name, c] : counts->by_name) (void)counts->get(name);
  return 0;
}
