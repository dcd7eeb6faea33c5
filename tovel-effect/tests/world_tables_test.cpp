#include <gtest/gtest.h>

#include <string>

#include "scoped_state.h"
#include "task_fixture.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

// A volume whose tables do not read makes no effect world, and says why, where it used to
// stop the program.
TEST(EffectWorldTables, ATableThatDoesNotReadFailsTheWorldInsteadOfStopping) {
  const test::ByteSourceScope source(
      [](Volume, store::Group) -> store::GroupBytes { return std::unexpected(std::string("the disc lacks it")); });
  const ArchiveRef archive = test::particle_archive();
  const auto stream = StreamEffects::make(*archive, 2);
  ASSERT_FALSE(stream);
  EXPECT_NE(stream.error().display().find("the disc lacks it"), std::string::npos) << stream.error().display();
  const auto area = Effects::make(*archive, 2);
  ASSERT_FALSE(area);
  EXPECT_NE(area.error().display().find("the disc lacks it"), std::string::npos) << area.error().display();
}

}  // namespace
}  // namespace tovel::effect
