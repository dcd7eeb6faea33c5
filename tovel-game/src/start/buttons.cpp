#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "tovel/data/savedata.h"
#include "tovel/game/start.h"

namespace tovel {
namespace {

// The assignment's eleven words and their defaults, in save order.
constexpr std::array<std::pair<std::size_t, std::uint16_t>, 11> kDefaultButtons{{
    {0x8404, 0x0040}, {0x8406, 0x0010}, {0x8408, 0x0080}, {0x840A, 0x0800}, {0x840C, 0x0100}, {0x840E, 0x0040},
    {0x8410, 0x0020}, {0x8412, 0x0008}, {0x8414, 0x0002}, {0x8416, 0x0004}, {0x8418, 0x0001},
}};
// The two menu words the console left out of its blank check.
constexpr std::size_t kMenuWordA = 0x840E, kMenuWordB = 0x8410;

}  // namespace

void default_button_config(SaveData& save) {
  for (const auto& [offset, value] : kDefaultButtons) {
    if (offset == kMenuWordA || offset == kMenuWordB) continue;
    if (save.u16_at(offset) != 0) return;
  }
  for (const auto& [offset, value] : kDefaultButtons) save.set_u16(offset, value);
}

}  // namespace tovel
