/*
 * Checks load_disc_object against a small model archive built in code. DiscFile makes a complete
 * file by default, and each flag set to false leaves out one piece, so that the failing cases
 * differ from the good one in a single respect.
 */
#include <gtest/gtest.h>

#include "body_fixture.h"
#include "float_bits.h"
#include "qrs_builder.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/area/disc_object.h"

namespace tovel::area {
namespace {

struct DiscFile {
  bool second_group = true, clip = true;
  std::vector<std::uint8_t> build() const {
    test::QrsBuilder q("se4_9");
    q.object("_");
    const std::int32_t part = q.object("OBJ_disc");
    const std::int32_t mesh = test::square_model(q, "MSH_disc");
    test::object_chunk(q, part, 0, mesh);
    for (std::string_view name : {"CMP_hit01", "CMP_hit02", "CMP_hit03"}) {
      // Leaves out the middle group alone, so the expected error shows that the loader got past
      // the first group and names the exact one it lacks.
      if (name == "CMP_hit02" && !second_group) continue;
      test::clump_chunk(q, q.object(name), {part});
    }
    if (clip) {
      const std::int32_t id = q.object("ANM_se4_7_1a");
      test::AnimBuilder a(id, 4);
      test::at(a, part, {0, 0, 0});
      q.anim(a);
    }
    return q.build();
  }
};

TEST(LoadDiscObject, PlacesItsThreeGroupsAndStartsItsClip) {
  const ArchiveRef assets = test::archive_of({{"se4_9.qrs", DiscFile{}.build()}});
  auto disc = load_disc_object(*assets, 1);
  ASSERT_TRUE(disc) << disc.error();
  EXPECT_EQ(disc->groups[0].object, "CMP_hit01");
  // Compared as bit patterns, so the point has to match exactly, with no tolerance.
  EXPECT_EQ(disc->groups[1].point, (ps2f::Vec4{test::bits(-2919.8f), test::bits(-6224.6f), 0, ps2f::kOne}));
  EXPECT_EQ(disc->groups[2].object, "CMP_hit03");
  for (const DiscGroup& g : disc->groups) EXPECT_EQ(g.parts.size(), 1u) << g.object;
  EXPECT_EQ(disc->pose.speed, 256u);
  EXPECT_EQ(disc->pose.time, 0u);
}

TEST(LoadDiscObject, NamesWhatIsMissing) {
  struct Case {
    const char* name;
    DiscFile file;
    std::string error;
  } kCases[] = {
      {"a group object", {.second_group = false}, "se4_9: CMP_hit02"},
      {"the clip", {.clip = false}, "ANM_se4_7_1a"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ArchiveRef assets = test::archive_of({{"se4_9.qrs", c.file.build()}});
    auto disc = load_disc_object(*assets, 1);
    ASSERT_FALSE(disc);
    EXPECT_EQ(disc.error(), c.error);
  }
  // Complete contents under another file name: the load must fail on the name, and the message
  // need only contain it.
  const ArchiveRef none = test::archive_of({{"se4_8.qrs", DiscFile{}.build()}});
  auto missing = load_disc_object(*none, 1);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("se4_9"), std::string::npos) << missing.error();
}

}  // namespace
}  // namespace tovel::area
