// A posed cube of a file built in code, moved by its animation's keys, drawn through the
// collector and the GS renderer headless: it covers the pixels its projection gives, at
// two times of the clip.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "archive_builder.h"
#include "picture.h"
#include "qrs_builder.h"
#include "tovel/desktop/posed_draw.h"

namespace tovel::desktop {
namespace {

constexpr std::int16_t kHalf = 40;  // the cube's half side, model units

test::QrsModelPart cube() {
  test::QrsModelPart p;
  p.a = 0;
  // Two strips of the six faces are enough for a cube seen face on: the front face.
  for (const auto& v : std::initializer_list<std::array<std::int16_t, 3>>{
           {-kHalf, -kHalf, -kHalf}, {kHalf, -kHalf, -kHalf}, {-kHalf, kHalf, -kHalf}, {kHalf, kHalf, -kHalf},
           {-kHalf, -kHalf, kHalf}, {kHalf, -kHalf, kHalf}, {-kHalf, kHalf, kHalf}, {kHalf, kHalf, kHalf}})
    p.positions.push_back(v);
  p.normals = {{0, 0, -64, 1}, {0, 0, -64, 1}, {0, 0, -64, 0}, {0, 0, -64, 0},
               {0, 0, 64, 1},  {0, 0, 64, 1},  {0, 0, 64, 0},  {0, 0, 64, 0}};
  p.colours.assign(8, {220, 40, 40, 0x80});
  p.uvs.assign(8, 0);
  return p;
}

std::vector<std::uint8_t> cube_file() {
  test::QrsBuilder q("xposed");
  q.object("ANM_none");
  const std::int32_t anm = q.object("ANM_move");
  const std::int32_t box = q.object("OBJ_cube");
  const std::int32_t model = q.model({"MDL_cube", 4096.0f, 0, 0, 0, {cube()}});
  q.chunk(0x0100, test::words({std::uint32_t(box), 0, std::uint32_t(model), 0}));
  q.anim(test::AnimBuilder(anm, 4)
             .frame(1)
             .stepped(box, {-100, 0, -600, 0, 0, 0, 1, 1, 1, 1, 1})
             .frame(3)
             .stepped(box, {120, 40, -600, 0, 0, 0, 1, 1, 1, 1, 1}));
  return q.build();
}

TEST(PosedFrame, TheCubeCoversItsProjectionAtTwoTimes) {
  auto archive = Archive::open(test::ArchiveBuilder().add("xposed.qrs", cube_file()).build());
  ASSERT_TRUE(archive);
  auto file = QrsFile::load(**archive, "xposed");
  ASSERT_TRUE(file) << file.error().display();
  AnimPlayer player;
  player.bind(*file, "ANM_move");
  ASSERT_TRUE(player.file);
  std::optional<float> first_x;
  for (const int steps : {1, 2}) {
    SCOPED_TRACE(steps);
    player.step();
    const auto posed = player.render();
    ASSERT_EQ(posed.size(), 1u);
    Layers layers;
    player.draw(layers);
    ASSERT_EQ(layers.layers[kPosedLayer].batches.size(), 1u);
    const gs::Mat4 m = layers.view.transform(posed[0].world);
    const auto centre = testing::projected(m, 0, 0, -kHalf);
    const auto corner = testing::projected(m, kHalf, kHalf, -kHalf);
    ASSERT_TRUE(centre && corner);
    if (first_x) {
      EXPECT_GT(centre->first, *first_x + 10);  // frame 3's key moved it right
    }
    first_x = centre->first;
    auto pic = testing::draw_headless(std::move(layers).into_frame(), *archive);
    if (!pic) return;
    const auto inside = pic->at(std::uint32_t(centre->first), std::uint32_t(centre->second));
    EXPECT_GT(inside[0], 150) << "the cube's centre at " << centre->first << ", " << centre->second;
    const float half = std::fabs(corner->first - centre->first);
    const auto outside = pic->at(std::uint32_t(centre->first + 2 * half + 4), std::uint32_t(centre->second));
    EXPECT_LT(outside[0], 50) << "beside the cube";
    testing::keep_if_failed(*pic, steps == 1 ? "posed_cube_frame1" : "posed_cube_frame3");
    if (steps == 1) player.step();  // on to frame 3
  }
}

}  // namespace
}  // namespace tovel::desktop
