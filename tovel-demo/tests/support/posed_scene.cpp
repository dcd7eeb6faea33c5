/*
 * Turns a list of cubes into a parsed animation file and an archive holding the same bytes. Each
 * cube gets an object, a model and a key in one shared animation, and player() then binds that
 * animation and steps onto the key. An input that fails to parse or open ends in fatal, so callers
 * need no check of their own.
 */
#include "posed_scene.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "archive_builder.h"
#include "qrs_builder.h"
#include "tovel/data/fatal.h"

namespace tovel::demo::testing {
// The two faces a cube shows face on, -z and +z, as two strips.
test::QrsModelPart cube_part(std::uint8_t grey) {
  test::QrsModelPart p;
  const std::int16_t h = kCubeHalf;
  for (const auto& v : std::initializer_list<std::array<std::int16_t, 3>>{
           {-h, -h, -h}, {h, -h, -h}, {-h, h, -h}, {h, h, -h}, {-h, -h, h}, {h, -h, h}, {-h, h, h}, {h, h, h}})
    p.positions.push_back(v);
  // The fourth value is 1 on the first two vertices of each strip, which complete no triangle yet,
  // and 0 on the two that do.
  p.normals = {{0, 0, -64, 1}, {0, 0, -64, 1}, {0, 0, -64, 0}, {0, 0, -64, 0},
               {0, 0, 64, 1},  {0, 0, 64, 1},  {0, 0, 64, 0},  {0, 0, 64, 0}};
  p.colours.assign(8, {grey, grey, grey, 0x80});
  p.uvs.assign(8, 0);
  return p;
}

PosedScene posed_scene(const std::vector<PosedCube>& cubes) {
  test::QrsBuilder q("xcubes");
  q.object("ANM_none");  // id 0 names no object
  const std::int32_t anm = q.object("ANM_pose");
  test::AnimBuilder a(anm, 2);
  a.frame(1);
  PosedScene scene;
  for (std::size_t i = 0; i < cubes.size(); ++i) {
    const PosedCube& c = cubes[i];
    const std::int32_t box = q.object(fmt::format("OBJ_cube{}", i));
    const std::int32_t model = q.model({fmt::format("MDL_cube{}", i), 4096.0f, 0, 0, 0, {cube_part(c.grey)}});
    q.chunk(0x0100, test::words({std::uint32_t(box), 0, std::uint32_t(model), 0}));
    a.stepped(box, {c.x, c.y, c.z, 0, 0, 0, 1, 1, 1, c.alpha, 1});
    scene.models.push_back(model);
  }
  // Added after the loop, once the animation holds a key for every cube.
  q.anim(a);
  const auto bytes = q.build();
  auto parsed = desktop::QrsFile::parse("xcubes", bytes);
  if (!parsed) fatal(fmt::format("the posed cubes do not parse: {}", parsed.error().display()));
  // Copies the parsed file into one that tests may change. The archive is opened from the bytes
  // instead, so such a change does not reach it.
  scene.file = std::make_shared<desktop::QrsFile>(**parsed);
  auto archive = Archive::open(test::ArchiveBuilder().add("xcubes.qrs", bytes).build());
  if (!archive) fatal("the posed cubes' archive does not open");
  scene.archive = std::move(*archive);
  return scene;
}

desktop::AnimPlayer PosedScene::player() const {
  desktop::AnimPlayer p;
  p.bind(file, "ANM_pose");
  p.step();
  return p;
}

}  // namespace tovel::demo::testing
