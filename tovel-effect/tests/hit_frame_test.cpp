// Hits drawn headless and read back: a slash between two characters and a flash 150 on
// one, each lit where its element stands on the screen and dark away from it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "hit_scene.h"
#include "picture.h"
#include "tovel/data/fatal.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/view.h"
#include "tovel/effect/hit.h"

namespace tovel::effect {
namespace {

using desktop::testing::Picture;
using test::real;

struct HitScene {
  test::EffectGroup group = test::hit_group();
  ArchiveRef archive = test::hit_archive();
  Effects world;
  test::BattleHost host;
  HitScene() {
    auto w = Effects::make(group.tables(), *archive, 0);
    if (!w) fatal("the hit scene does not load: " + w.error().display());
    world = std::move(*w);
  }
  // One frame's element pass, drawn and read back.
  std::optional<Picture> frame() {
    world.update(host);
    desktop::Layers layers;
    world.draw_elements(layers, host.view());
    return desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  }
};

// The frame pixel of a world point under the perspective view.
std::pair<std::int32_t, std::int32_t> pixel_of(const ps2f::Vec4& p) {
  const auto m =
      desktop::View::from_matrix(test::perspective_view().world_to_screen).transform(ps2f::Mat4::identity());
  const auto at = desktop::testing::projected(m, real(p.x), real(p.y), real(p.z));
  if (!at) fatal("a point behind the camera");
  return {std::int32_t(at->first), std::int32_t(at->second)};
}

// 0 dark, 1 red (the slash), 2 any other light (the flash: sprites draw untextured, in
// their grey vertex colour).
int colour(const Picture& p, std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || std::uint32_t(x) >= p.width || std::uint32_t(y) >= p.height) return 0;
  const auto px = p.at(std::uint32_t(x), std::uint32_t(y));
  if (px[0] + px[1] + px[2] < 60) return 0;
  return px[0] > 150 && px[1] < 100 && px[2] < 100 ? 1 : 2;
}

TEST(HitFrame, ASlashShowsBetweenItsCharactersAndFades) {
  HitScene s;
  EffectCx cx = s.world.context(s.host);
  // Character 1 strikes character 2, who stands nearer the camera: the slash faces it.
  const StartResult r = hit::start_2(s.world.elements, cx, 1, 2);
  ASSERT_TRUE(r.started);
  const std::int16_t life = s.world.elements.at(r.slot).life;
  ASSERT_GT(life, 8);
  struct Case {
    int frame;
    bool seen;
  } cases[] = {{1, true}, {life / 2, true}, {life + 2, false}};
  int done = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    std::optional<Picture> picture;
    for (; done < c.frame; ++done) picture = s.frame();
    ASSERT_TRUE(picture);
    const std::string name = fmt::format("hit_slash_frame{}", c.frame);
    const Element& e = s.world.elements.at(r.slot);
    if (c.seen) {
      // Ten units out of the attacker towards the target, half its height up.
      EXPECT_EQ(e.effect_id, hit::kSlash);
      const auto [x, y] = pixel_of(e.position);
      const auto [ax, ay] = pixel_of(test::point(0, 990, 50));
      EXPECT_NEAR(x, ax, 1);
      EXPECT_NEAR(y, ay, 1);
      EXPECT_EQ(colour(*picture, x, y), 1) << name;
      EXPECT_EQ(colour(*picture, x + 2, y + 2), 1) << name;
      EXPECT_EQ(colour(*picture, x + 90, y), 0) << name;
      EXPECT_EQ(colour(*picture, x, y - 90), 0) << name;
    } else {
      const auto [x, y] = pixel_of(test::point(0, 990, 50));
      EXPECT_EQ(colour(*picture, x, y), 0) << name;
    }
    EXPECT_EQ(colour(*picture, 20, 20), 0) << name;
    desktop::testing::keep_if_failed(*picture, name);
  }
}

TEST(HitFrame, AFlashShowsInFrontOfItsCharacterFromItsThirdFrame) {
  HitScene s;
  // The facade that starts flash 150 with its two generators.
  const StartResult r = s.world.start_hit_3(s.host, 2, {});
  ASSERT_TRUE(r.started);
  ASSERT_EQ(s.world.elements.at(r.slot).effect_id, 150);
  // Frames 1 and 2 keep it hidden; by frame 8 it has faded in.
  struct Case {
    int frame;
    bool seen;
  } cases[] = {{2, false}, {8, true}, {20, true}};
  int done = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    std::optional<Picture> picture;
    for (; done < c.frame; ++done) picture = s.frame();
    ASSERT_TRUE(picture);
    const std::string name = fmt::format("hit_flash_frame{}", c.frame);
    const Element& e = s.world.elements.at(r.slot);
    const auto [cx, cy] = pixel_of(test::point(0, 600, 50));
    if (c.seen) {
      // It bounces on the line from the camera to the middle of the character.
      const auto [x, y] = pixel_of(e.position);
      EXPECT_NEAR(x, cx, 1);
      EXPECT_NEAR(y, cy, 14);
      // 8 units scaled by 2.5 at 250 from the camera: 24 pixels either side.
      EXPECT_EQ(colour(*picture, x, y), 2) << name;
      EXPECT_EQ(colour(*picture, x + 20, y - 20), 2) << name;
      EXPECT_EQ(colour(*picture, x + 34, y), 0) << name;
      EXPECT_EQ(colour(*picture, x, y + 34), 0) << name;
    } else {
      EXPECT_EQ(colour(*picture, cx, cy), 0) << name;
    }
    EXPECT_EQ(colour(*picture, 20, 20), 0) << name;
    desktop::testing::keep_if_failed(*picture, name);
  }
}

}  // namespace
}  // namespace tovel::effect
