// Light sets from the light records of clips built in code.
#include <gtest/gtest.h>

#include "body_fixture.h"
#include "tovel/data/fatal.h"
#include "tovel/world/town/mod.h"

namespace tovel::town {
namespace {

using test::AnimBuilder;
using test::QrsBuilder;

constexpr std::uint32_t kConstColour = 1 << 6;

struct Lit {
  desktop::QrsFileRef file;
  std::int32_t red = 0, green = 0;
};

// Builds a file with one clip in which LIT_red has a light of kind 0 and LIT_green one of kind 3.
// LIT_dark is an object without a light node, which separates "no light" from "no such name".
Lit lit(bool ambient) {
  QrsBuilder q;
  q.object("_");
  Lit l;
  const std::int32_t clip = q.object("LGT_sr6lig1");
  l.red = q.object("LIT_red");
  l.green = q.object("LIT_green");
  q.object("LIT_dark");
  AnimBuilder a(clip, 4);
  a.frame(0);
  // Byte 0 is 0, byte 1 is 0x33 or 51, and byte 2 is 0xFF, so the expected colour is 0, 51/255 =
  // 0.2 and 1.
  if (ambient) a.ambient(0x00FF3300);
  a.light(0, std::uint32_t(l.red), kConstColour, {test::ctl::colour(0x000000FF)});
  a.light(3, std::uint32_t(l.green), kConstColour, {test::ctl::colour(0x0000FF00)});
  q.anim(a);
  l.file = test::parse_qrs(q, "sr6");
  return l;
}

TEST(PartLightSets, TheNamedLightsInNameOrderWithTheAmbientAndMode) {
  const Lit l = lit(true);
  // The reverse of the order in the clip. The point light, from green, must come first, which
  // shows that the names decide the order.
  const std::string_view names[] = {"LIT_green", "LIT_dark", "LIT_red"};
  const auto set = load_light_set(*l.file, 0, names, 3);
  ASSERT_TRUE(set) << set.error();
  ASSERT_EQ(set->lights.size(), 2u);  // a name without a light node adds nothing
  EXPECT_EQ(set->lights[0].kind, light::Point);
  EXPECT_EQ(set->lights[1].kind, light::Directional);
  EXPECT_EQ(set->mode, 3);
  EXPECT_EQ(set->fog_switch, 0u);
  EXPECT_TRUE(set->extra.empty());
  // Bytes 0 to 2 are red, green and blue.
  EXPECT_EQ(set->ambient_colour, (std::array<std::uint32_t, 4>{0, 0x3E4CCCCCu, 0x3F800000u, 0}));
}

TEST(PartLightSets, NoAmbientNoNamesAndAMissingName) {
  const Lit l = lit(false);
  const auto empty = load_light_set(*l.file, 0, {}, 1);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->lights.empty());
  EXPECT_EQ(empty->ambient_colour, (std::array<std::uint32_t, 4>{}));
  EXPECT_EQ(empty->mode, 1);
  // LIT_blue is not an object of the file at all. That fails the whole set, even though LIT_red
  // before it was found.
  const std::string_view names[] = {"LIT_red", "LIT_blue"};
  const auto missing = load_light_set(*l.file, 0, names, 0);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "sr6: no light LIT_blue");
}

TEST(PartLightSetsDeathTest, AClipPastTheFileStops) {
  const Lit l = lit(false);
  // The single clip has index 0. An index out of range ends the program and is not returned as an
  // error.
  EXPECT_DEATH((void)load_part_lights(*l.file, 4), "light clip 4 past the file's 1 clips");
}

}  // namespace
}  // namespace tovel::town
