#include <gtest/gtest.h>

#include "float_bits.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/area/objects.h"

namespace tovel::area {
namespace {

TEST(LensFlareAllowed, ByThePlacesKindAndIndex) {
  struct Case {
    std::int32_t kind, index, tag;
    bool allowed;
  } kCases[] = {
      {5, 6, 0, false},   // the first table gives 5 past its end
      {5, 1, 0, true},    // 4, then 1
      {5, 2, 0, false},   // 4, then 2
      {5, 3, 0, true},    // the first table's last entry
      {5, 4, 0, false},   // within the second, but the first gives 5 past its end
      {6, 0, 3, false},   // tag 3 never
      {4, 3, 0, true},    // 1, then 0
      {4, 4, 0, false},   // 2 in the first table
      {9, 1, 0, true},
      {4, 7, 0, false},   // 3 in the first table, and past the second's end
      {0, 3, 0, true},    // the others' tables
      {0, 4, 0, false},   // past both ends: 0, but no second entry
      {0, -1, 0, false},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(lens_flare_allowed(c.kind, c.index, c.tag), c.allowed) << c.kind << "/" << c.index << "/" << c.tag;
}

TEST(FadeLevelAlpha, StepsTheLevelAndAnswersItsAlpha) {
  FadeLevel fade{7, 0, -1, 100};
  EXPECT_EQ(fade_level_alpha(fade), (std::pair<std::int32_t, std::int32_t>{7, 2}));
  EXPECT_EQ(fade.level, 99);

  FadeLevel held{7, 1, -1, 10};
  EXPECT_EQ(fade_level_alpha(held), (std::pair<std::int32_t, std::int32_t>{7, 229}));
  EXPECT_EQ(held.level, 10) << "a held level stays";

  FadeLevel ending{7, 0, -5, 3};
  EXPECT_EQ(fade_level_alpha(ending), std::nullopt);
  EXPECT_EQ(ending.level, 0);
  EXPECT_EQ(ending.id, 0);
  EXPECT_EQ(fade_level_alpha(ending), std::nullopt) << "nothing once at 0";

  FadeLevel over{7, 1, 0, 150};
  EXPECT_EQ(fade_level_alpha(over), (std::pair<std::int32_t, std::int32_t>{7, 0})) << "a level past 100";
  FadeLevel under{7, 1, 0, -50};
  EXPECT_EQ(fade_level_alpha(under), (std::pair<std::int32_t, std::int32_t>{7, 255}));
}

ps2f::Vec4 point(float x, float y, float z, float w) {
  return {test::bits(x), test::bits(y), test::bits(z), test::bits(w)};
}

std::optional<ps2f::Vec4> resolved(const StorySource& source, const NamedPose& pose, std::int32_t mode) {
  auto r = resolve_story_point(source, "stage", pose, mode);
  if (!r) ADD_FAILURE() << r.error();
  return r ? *r : std::nullopt;
}

TEST(ResolveStoryPoint, FollowsLinksToTheFirstSourceThatIsNoLink) {
  const NamedPose pose = [](std::string_view name) -> std::optional<ps2f::Vec4> {
    if (name == "DMY_gate") return point(1, 2, 3, 0.5f);
    return std::nullopt;
  };
  StoryNamed gate{"DMY_gate", false, point(9, 8, 7, 6), false, true, false, true};
  auto fixed = std::make_shared<const StorySource>(point(4, 5, 6, 1));
  auto named = std::make_shared<const StorySource>(gate);
  auto inner = std::make_shared<const StorySource>(StoryLink{named, fixed});
  const StorySource outer = StoryLink{inner, fixed};
  // Mode 2 takes the first of each link: the outer to the inner, the inner to the gate.
  EXPECT_EQ(resolved(outer, pose, 2), std::optional{point(1, 8, 3, 6)});
  EXPECT_EQ(resolved(outer, pose, 0), std::optional{point(4, 5, 6, 1)});
  EXPECT_EQ(resolved(StorySource{}, pose, 2), std::nullopt);

  StoryNamed missing{"DMY_none", false, {}, false, false, false, false};
  auto failed = resolve_story_point(missing, "stage", pose, 2);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "stage: DMY_none");
  missing.optional = true;
  EXPECT_EQ(resolved(missing, pose, 2), std::nullopt);
}

TEST(ResolveStoryPoint, ALinkBackToItselfFailsInsteadOfLooping) {
  auto loop = std::make_shared<StorySource>();
  *loop = StoryLink{loop, nullptr};
  auto r = resolve_story_point(*loop, "stage", {}, 2);
  std::get<StoryLink>(*loop).first.reset();  // the test's own cycle, undone
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "stage: a story point's links run in a loop");
}

}  // namespace
}  // namespace tovel::area
