// The demonstration's answers on their road: the build takes DEMO/ANSWERS.TXT into the
// port data from the demonstration alone, refuses answers that do not read, and the game
// reads back what the demonstration said; a disc that is not the demonstration carries
// none, so its places keep saying what is not ported yet.
#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "demo_disc.h"
#include "iso_builder.h"
#include "manifest_disc.h"
#include "tovel/build/port_data.h"
#include "tovel/data/demo_answers.h"
#include "tovel/data/disc_source.h"
#include "tovel/world/area_answers.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

TEST(DemoAnswers, TheBuildTakesThemFromTheDemonstrationAlone) {
  TOVEL_NEED_TOOL("xorriso");
  const fs::path dir = test::scratch_dir("demo_answers");
  struct Case {
    const char* name;
    bool demonstration;
    std::string answers;
    std::string want_error;
  } kCases[] = {
      {"the demonstration", true, test::demo_answers_text(), ""},
      {"a demonstration whose answers do not read", true, "run_speed 1\nboss 3 a\n",
       "the demonstration's DEMO/ANSWERS.TXT: line 2: no answer is called boss"},
      {"another disc with the same file", false, test::demo_answers_text(), ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path image = dir / "disc.iso";
    if (c.demonstration) {
      ASSERT_TRUE(test::write_demo_volume(image, test::demo_volume_data_bin(), c.answers).has_value());
    } else {
      test::IsoTree tree = test::manifest_series_disc(Volume::from_index(0));
      tree.text(std::string(answers::kDemonstrationAnswers), c.answers);
      ASSERT_TRUE(tree.write(image).has_value());
    }
    auto source = DiscSource::open(image);
    ASSERT_TRUE(source) << source.error().display();
    auto entry = port::demonstration_answers(*source);
    if (!c.want_error.empty()) {
      ASSERT_FALSE(entry);
      EXPECT_EQ(entry.error(), c.want_error);
      continue;
    }
    ASSERT_TRUE(entry) << entry.error();
    if (!c.demonstration) {
      EXPECT_FALSE(*entry) << "only the demonstration answers for itself";
      // And the game finds none on it: each place keeps its "not ported yet".
      auto loaded = world::load_area_answers(*source);
      ASSERT_TRUE(loaded) << loaded.error();
      EXPECT_EQ(*loaded, nullptr);
      continue;
    }
    ASSERT_TRUE(*entry);
    EXPECT_EQ((*entry)->path, answers::kAnswersFile);
    EXPECT_EQ(std::string((*entry)->bytes.begin(), (*entry)->bytes.end()), c.answers);
    // What the game reads from it: the first town from the volume's own model file.
    auto read = answers::Answers::read(c.answers);
    ASSERT_TRUE(read) << read.error();
    const world::AreaAnswers a = world::AreaAnswers::of(*read);
    ASSERT_NE(a.town(0), nullptr);
    EXPECT_EQ(a.town(0)->model, test::kDemoTownModel);
    EXPECT_TRUE(a.run_speed);
    EXPECT_TRUE(a.member_motion);
  }
}

}  // namespace
}  // namespace tovel
