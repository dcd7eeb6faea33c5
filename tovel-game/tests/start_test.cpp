/*
 * Runs default_button_config on zeroed saves with a few words preset, then compares the eleven
 * words from 0x8404 to 0x8418 with the outcome each case expects. A nonzero word at 0x8404, 0x8412
 * or 0x8418 stops the fill, while the two menu words alone do not. The words directly below and
 * above that range must stay zero.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tovel/data/savedata.h"
#include "tovel/game/start.h"

namespace tovel {
namespace {

constexpr std::array<std::pair<std::size_t, std::uint16_t>, 11> kDefaults{{
    {0x8404, 0x0040}, {0x8406, 0x0010}, {0x8408, 0x0080}, {0x840A, 0x0800}, {0x840C, 0x0100}, {0x840E, 0x0040},
    {0x8410, 0x0020}, {0x8412, 0x0008}, {0x8414, 0x0002}, {0x8416, 0x0004}, {0x8418, 0x0001},
}};

TEST(DefaultButtonConfig, FillsOnlyABlankAssignment) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, std::uint16_t>> set;
    bool gets_defaults;
  } kCases[] = {
      {"a zero save", {}, true},
      {"only the two menu words set", {{0x840E, 0x1234}, {0x8410, 0x0001}}, true},
      {"the first word set", {{0x8404, 0x0002}}, false},
      {"the last word set", {{0x8418, 0x0100}}, false},
      {"a word after the menu words set", {{0x8412, 0x0001}}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = SaveData::zeroed();
    for (const auto& [offset, value] : c.set) save.set_u16(offset, value);
    default_button_config(save);
    for (const auto& [offset, value] : kDefaults) {
      // A fill replaces preset menu words too: 0x840E goes from 0x1234 to 0x0040.
      std::uint16_t want = value;
      if (!c.gets_defaults) {
        // Without a fill, preset words keep their value and the others stay zero, so a partial
        // fill fails.
        want = 0;
        for (const auto& [o, v] : c.set)
          if (o == offset) want = v;
      }
      EXPECT_EQ(save.u16_at(offset), want) << std::hex << offset;
    }
    // Nothing beside the assignment moves.
    EXPECT_EQ(save.u16_at(0x8402), 0);
    EXPECT_EQ(save.u16_at(0x841A), 0);
  }
}

}  // namespace
}  // namespace tovel
