/*
 * Checks the text forms of a volume and the way back from text to volume. One test pins literal
 * strings for single rows, the next derives each row's forms from one another so that a mistyped
 * row shows up, and the last feeds the parser accepted and refused input.
 */
#include "tovel/data/volume.h"

#include <string>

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

TEST(Volume, RowsAgreeWithEachOther) {
  for (Volume v : Volume::all()) {
    SCOPED_TRACE(v.index());
    EXPECT_EQ(v.title(), ".murk//" + std::string(v.short_title()));
    EXPECT_EQ(v.container_name(), std::string(v.stem()) + ".disc");
    // One digit is enough because indices run from 0 to 3: index 3 gives "SLUS_901.04".
    EXPECT_EQ(v.serial(), "SLUS_901.0" + std::to_string(v.index() + 1));
    std::string upper(v.cli()), debug(v.cli());
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    debug[0] = upper[0];
    EXPECT_EQ(v.upper(), upper);
    EXPECT_EQ(v.debug_text(), debug);
    EXPECT_EQ(v.stem().substr(0, 3), v.cli());
    for (std::string_view form : {v.cli(), v.upper(), v.stem(), v.short_title()}) {
      EXPECT_EQ(Volume::parse(form), v) << form;
    }
    // Typed numbers count from 1 while try_index counts from 0, so "4" and index 3 name the same
    // volume.
    EXPECT_EQ(Volume::parse(std::to_string(v.index() + 1)), v);
    EXPECT_EQ(Volume::try_index(v.index()), v);
  }
  EXPECT_FALSE(Volume::try_index(4).has_value());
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
      // Ends the test on a refused parse, before the empty optional is dereferenced below.
      ASSERT_TRUE(v.has_value());
      EXPECT_EQ(v->index(), c.index);
    }
  }
}

}  // namespace
}  // namespace tovel
