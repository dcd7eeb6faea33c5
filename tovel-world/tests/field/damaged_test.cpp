#include <gtest/gtest.h>

#include "archive_builder.h"
#include "field_area_fixture.h"
#include "qrs_builder.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"
#include "tovel/world/area.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/state.h"

namespace tovel::field {
namespace {

ArchiveRef archive_with_scene(std::vector<std::uint8_t> scene) {
  test::ArchiveBuilder b;
  b.add("field_eff.qrs", std::move(scene));
  b.add("fld_grass1.qrs", testing::ground_file());
  return Archive::open(b.build()).value();
}

// Cuts of the scene file and flipped bytes all through it: each either builds a
// field or answers a text, and none crashes or reads past the file (the sanitizers
// watch).
TEST(BuildFieldArea, ADamagedSceneFileFailsWithATextOrBuilds) {
  const std::vector<std::uint8_t> whole = testing::scene_file();
  const world::AreaRecord record = testing::field_record(1);
  std::size_t failed = 0, built = 0;
  auto attempt = [&](std::vector<std::uint8_t> bytes) {
    auto area = build_field_area(testing::field_table(), testing::field_build(archive_with_scene(std::move(bytes)), record));
    if (!area) {
      ++failed;
      EXPECT_FALSE(area.error().empty());
      return;
    }
    ++built;
    // A field that built steps a frame without trouble.
    battle::Camera camera;
    SaveData save = SaveData::zeroed();
    Mt19937 random;
    FieldState& s = *field_of(**area);
    world::AreaFrame frame{camera, save, s.start, random};
    frame.step = true;
    (*area)->note_entry_xy(s.start.x, s.start.y);
    (*area)->update(frame);
  };
  for (std::size_t cut = 0; cut < whole.size(); cut += 40)
    attempt(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
  for (std::size_t at = 0; at < whole.size(); at += 24) {
    std::vector<std::uint8_t> bytes = whole;
    bytes[at] ^= 0xA5;
    attempt(std::move(bytes));
  }
  EXPECT_GT(failed, 0u);
  EXPECT_GT(built, 0u);
}

}  // namespace
}  // namespace tovel::field
