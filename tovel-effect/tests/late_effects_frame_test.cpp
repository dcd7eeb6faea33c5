// An arrival ring, a boss part halfway along its flight and a staff-roll frame's ring
// drawn headless and read back: each lights the screen where its placement projects and
// nowhere far from it. The picture is kept beside the log when a check fails.
#include <gtest/gtest.h>

#include <algorithm>

#include "particle_fixture.h"
#include "picture.h"
#include "task_fixture.h"
#include "tovel/data/fatal.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/view.h"
#include "tovel/effect/arrival.h"
#include "tovel/effect/boss/parts.h"
#include "tovel/effect/files.h"
#include "tovel/effect/stfroll.h"

namespace tovel::effect {
namespace {

using desktop::testing::Picture;
using test::bits;
using test::point;

struct Box {
  std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool empty() const { return x1 < x0; }
};

// The lit pixels' bounds; the pieces draw fogged and small, so dimly.
Box lit_box(const Picture& p) {
  Box b{std::int32_t(p.width), std::int32_t(p.height), -1, -1};
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const auto px = p.at(x, y);
      if (px[0] + px[1] + px[2] <= 15) continue;
      b.x0 = std::min(b.x0, std::int32_t(x));
      b.y0 = std::min(b.y0, std::int32_t(y));
      b.x1 = std::max(b.x1, std::int32_t(x));
      b.y1 = std::max(b.y1, std::int32_t(y));
    }
  return b;
}

std::pair<std::int32_t, std::int32_t> pixel(const EffectView& view, const ps2f::Mat4& m, float x, float y, float z) {
  const auto at = desktop::testing::projected(desktop::View::from_matrix(view.world_to_screen).transform(m), x, y, z);
  if (!at) fatal("a point behind the camera");
  return {std::int32_t(at->first), std::int32_t(at->second)};
}

// Every lit pixel within `reach` pixels of `at`, and some lit.
void expect_lit_about(const Picture& p, std::pair<std::int32_t, std::int32_t> at, std::int32_t reach) {
  const Box b = lit_box(p);
  ASSERT_FALSE(b.empty());
  EXPECT_GE(b.x0, at.first - reach);
  EXPECT_LE(b.x1, at.first + reach);
  EXPECT_GE(b.y0, at.second - reach);
  EXPECT_LE(b.y1, at.second + reach);
}

std::optional<Picture> draw(const Effects& world, const EffectView& view) {
  desktop::Layers layers;
  world.draw_elements(layers, view);
  return desktop::testing::draw_headless(std::move(layers).into_frame(), test::particle_archive());
}

TEST(LateEffectsFrame, AnArrivalRingStandsAboveTheCharacter) {
  test::TaskRig rig;
  rig.host.set_view(test::perspective_view());
  rig.host.position[5] = point(0, 1000, 0);
  rig.host.height[5] = bits(40);
  // The ring's row draws the fixture's 60-unit square.
  for (auto* rows : {&rig.world.files.rows, &rig.world.files.rows2}) {
    if (rows->size() <= arrival::kRing) rows->resize(arrival::kRing + 1, effect_row(std::nullopt, std::nullopt, 6));
    (*rows)[arrival::kRing] = effect_row("particle", "CMP_x030", 0);
  }
  {
    EffectCx cx = rig.cx();
    ASSERT_TRUE(arrival::start(rig.world.elements, cx, 5).started);
  }
  for (int f = 0; f < 12; ++f) rig.world.update(rig.host);
  const auto picture = draw(rig.world, test::perspective_view());
  ASSERT_TRUE(picture);
  // 60 units above the feet, the square's 60 units turned about the character's axis.
  expect_lit_about(*picture, pixel(test::perspective_view(), ps2f::Mat4::identity(), 0, 1000, 90), 30);
  desktop::testing::keep_if_failed(*picture, "arrival_ring_frame");
}

TEST(LateEffectsFrame, ABossPartHalfwayAlongItsPathDrawsThere) {
  test::TaskRig rig;
  rig.host.set_view(test::perspective_view());
  EffectCx cx = rig.cx();
  // Away from the camera, so the part faces along the view and its square shows flat.
  const boss::Path path{point(0, 700, 0), point(0, 850, 150), point(0, 1150, 150), point(0, 1300, 0)};
  boss::BossEffectPart part = boss::new_part_boxed(cx, 0, 0, 1, path);
  // The part draws its own clump, the fixture's "CMP_x202a".
  const auto& model = std::get<boss::part_shape::Model>(part.shape);
  ASSERT_TRUE(model.clump.found);
  EXPECT_EQ(model.clump.object, object_ref(rig.world.files, "particle", "CMP_x202a").object);
  int frames = 0;
  while (test::real(part.motion->progress) < 0.5f && frames < 100) {
    rig.world.element_draws.clear();
    ASSERT_EQ(boss::step_frame(part, rig.world.elements, cx).go_on, 1u);
    ++frames;
  }
  ASSERT_LT(frames, 100);
  const ps2f::Vec4 at = part.motion->position;
  EXPECT_NEAR(test::real(at.y), 1000.0f, 60.0f);  // near the curve's middle
  const auto picture = draw(rig.world, test::perspective_view());
  ASSERT_TRUE(picture);
  expect_lit_about(*picture,
                   pixel(test::perspective_view(), ps2f::Mat4::identity(), test::real(at.x), test::real(at.y), test::real(at.z)),
                   30);
  desktop::testing::keep_if_failed(*picture, "boss_part_midpoint_frame");
}

// The staff roll's camera stands 400 units behind the perspective view's.
EffectView roll_view() {
  EffectView v = test::perspective_view();
  v.world_to_screen.rows[3] = {bits(2048 * 400), bits(2048 * 400), bits(400), bits(400)};
  return v;
}

TEST(LateEffectsFrame, AStaffRollFrameShowsItsRingWhereItsRecordPlacesIt) {
  test::TaskRig rig;
  stfroll::StfRollTables t;
  for (int n = 0; n < 16; ++n) t.lines.push_back({"credit", bits(10), 0});
  t.lines.push_back({});
  t.end_lines = {{"page", bits(20), 0}, {}};
  for (int r = 0; r < 9; ++r) t.gens.push_back(rig.world.files.particle_tables.generators.at(0));
  auto started = stfroll::start(t, stfroll::ClipInfo{40, false}, stfroll::ClipInfo{400, false});
  ASSERT_TRUE(started) << started.error();
  stfroll::StaffRollScene& scene = started->scene;
  scene.mode = 1;
  scene.state = 1;
  EffectCx cx = rig.cx();
  std::optional<stfroll::ModelRecord> ring;
  for (int f = 0; f < 30; ++f)
    for (const stfroll::SceneDraw& d : stfroll::step(scene, rig.world.elements, cx, t).draws)
      if (const auto* m = std::get_if<stfroll::ModelRecord>(&d)) ring = *m;
  ASSERT_TRUE(ring);
  // The host draws the ring record as a model at its matrix; the square stands in.
  const ObjectRef square = object_ref(rig.world.files, "particle", "CMP_x030");
  ASSERT_TRUE(square.found);
  rig.world.element_draws.clear();
  rig.world.element_draws.push_back(
      ClumpDraw{ring->matrix, square.file, std::uint32_t(square.object), ring->alpha, {}, 20, 0});
  const auto picture = draw(rig.world, roll_view());
  ASSERT_TRUE(picture);
  expect_lit_about(*picture, pixel(roll_view(), ring->matrix, 30, 0, 30), 40);
  desktop::testing::keep_if_failed(*picture, "staff_roll_frame");
}

}  // namespace
}  // namespace tovel::effect
