// The kanji group's sprite colours: the screens index them up to entry 23, so a table of
// another length is refused when the group is read, not in the middle of a game.
#include <gtest/gtest.h>

#include "kanji_fixture.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/store.h"

namespace tovel {
namespace {

TEST(KanjiColours, OnlyATableOf24ColoursLoads) {
  struct Case {
    std::size_t colours;
    std::optional<std::string> error;
  } cases[] = {
      {24, std::nullopt},
      {23, "kanji: sprite_color_table has 23 colours, wants 24"},
      {0, "kanji: sprite_color_table has 0 colours, wants 24"},
      {25, "kanji: sprite_color_table has 25 colours, wants 24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colours);
    const auto file = desktop::testing::kanji_file(std::vector<std::int16_t>(128, 1), {2, 2, 2},
                                                   std::vector<std::int16_t>(128, 3), {4, 4, 4},
                                                   std::vector<Rgba>(c.colours, Rgba{1, 2, 3, 0x80}));
    const auto got = store::decode_group<Kanji>(file, "kanji", &Kanji::read_checked);
    if (!c.error) {
      EXPECT_TRUE(got) << got.error();
      continue;
    }
    ASSERT_FALSE(got);
    EXPECT_NE(got.error().find(*c.error), std::string::npos) << got.error();
  }
}

}  // namespace
}  // namespace tovel
