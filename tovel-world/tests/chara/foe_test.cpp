// Foes' props and the names of their model variants.
#include <gtest/gtest.h>

#include "body_fixture.h"
#include "tovel/world/chara/foe.h"

namespace tovel::chara {
namespace {

TEST(FoeNames, VariantsAndLowerCaseBeforeTheDot) {
  struct Case {
    const char* name;
    std::string lower, variant;
  } cases[] = {
      {"E01A.QRS", "e01a", "e01x"},
      {"ABC", "abc", "abc"},  // three bytes: only lowered
      {"Mob9z", "mob9z", "mobxz"},
      {"DOT.", "dot", "dotx"},  // the dot itself becomes the variant letter
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lower_name_before_dot(c.name), c.lower);
    EXPECT_EQ(x_variant_name(c.name), c.variant);
  }
}

TEST(FoeProp, DrawsWithItsOwnBlendFlag) {
  const test::Figure f = test::figure();
  const auto prop = foe_prop(f.file, "CMP_trall");
  ASSERT_TRUE(prop);
  EXPECT_EQ(prop->draw_flags, (std::array<std::uint8_t, 2>{8, 1}));
  EXPECT_EQ(prop->nodes.size(), 2u);
  EXPECT_FALSE(foe_prop(f.file, "CMP_none"));
}

}  // namespace
}  // namespace tovel::chara
