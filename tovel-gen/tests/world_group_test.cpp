// The world group on the synthetic volumes: what Saltwhirl does not read, and a reader's
// failure naming the volume, the group and the field.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "manifest_programs.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/seams.h"

namespace tovel {
namespace {

std::size_t field_index(const Group& g, std::string_view name) {
  for (std::size_t i = 0; i < g.fields.size(); ++i)
    if (g.fields[i].name == name) return i;
  ADD_FAILURE() << "no field " << name;
  return 0;
}

TEST(WorldGroup, SaltwhirlTakesFourEmptyListsAndAsksTheScanOnce) {
  std::thread([] {
    const test::ManifestFinders finders;
    test::insert_manifest_programs(Volume::from_index(0));
    // The scan's answer for volume 1 from the canned ones, counting the askers.
    auto canned = seam::find(manifest::kWalkingPcSeam, 0);
    ASSERT_TRUE(canned) << canned.error();
    static std::atomic<int> asked = 0;
    asked = 0;
    seam::install(std::string(manifest::kWalkingPcSeam),
                  [words = *canned](std::uint8_t) -> std::expected<seam::Answer, std::string> {
                    ++asked;
                    return words;
                  });
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    const Group& world = *manifest::find_group(**groups, "world");
    auto values = locate::read_group(world, Volume::from_index(0));
    ASSERT_TRUE(values) << values.error();
    for (const char* name : {"sign_weapon_names", "search_marks", "search_dummies", "walk_extra_rows"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ((**values)[field_index(world, name)], Value::list({}));
    }
    EXPECT_EQ(asked, 1);  // only the TV PCs' weapons, which Saltwhirl has
    auto bytes = layout::write_group(world, Volume::from_index(0));
    ASSERT_TRUE(bytes) << bytes.error();
  }).join();
}

TEST(WorldGroup, WithoutTheScanTheBuildStopsNamingTheField) {
  std::thread([] {
    test::insert_manifest_programs(Volume::from_index(0));
    seam::install(std::string(manifest::kWalkingPcSeam), {});
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    auto bytes = layout::write_group(*manifest::find_group(**groups, "world"), Volume::from_index(0));
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "SAL: world.tvpc_weapon_names: the walking-PC code scan is not ported yet");
  }).join();
}

}  // namespace
}  // namespace tovel
