#include "tovel/data/volume.h"

#include <gtest/gtest.h>

namespace tovel {
namespace {

TEST(Volume, EveryRenderingComesFromOneRow) {
  Volume v = Volume::from_index(3);
  EXPECT_EQ(v.title(), ".murk//Brackmoore");
  EXPECT_EQ(v.short_title(), "Brackmoore");
  EXPECT_EQ(v.upper(), "BRA");
  EXPECT_EQ(v.debug_text(), "Bra");
  EXPECT_EQ(v.cli(), "bra");
  EXPECT_EQ(v.stem(), "brackmoore");
  EXPECT_EQ(v.container_name(), "brackmoore.disc");
  EXPECT_EQ(v.serial(), "SLUS_901.04");
  EXPECT_EQ(fmt::format("{}", Volume::from_index(0)), ".murk//Saltwhirl");
}

TEST(Volume, ParsesCommandLineForms) {
  struct Case {
    const char* text;
    int index;  // -1: refused
  } cases[] = {{"1", 0}, {"4", 3}, {"0", -1}, {"5", -1}, {"sal", 0}, {"GLE", 1},
               {"Fernhold", 2}, {"brackmoore", 3}, {"", -1}, {"salt", -1}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = Volume::parse(c.text);
    if (c.index < 0) {
      EXPECT_FALSE(v.has_value());
    } else {
      ASSERT_TRUE(v.has_value());
      EXPECT_EQ(v->index(), c.index);
    }
  }
}

}  // namespace
}  // namespace tovel
