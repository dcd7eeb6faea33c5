// A scripted foe's whole fight, frame by frame, against the kept transcript.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/foe_kit.h"

namespace tovel::battle {
namespace {

// A plain substring search: the part may stand anywhere in a line, and an empty list gives false.
bool has(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(FoeScript, ThreeHundredFramesMatchTheGoldenTranscript) {
  // These checks use EXPECT, so a missing step is reported by its name and the comparison with the
  // golden file still runs and writes its output.
  const std::vector<std::string> lines = testkit::scripted_foe(300);
  // The run walks in, launches, hits the player, flinches and is drained.
  EXPECT_TRUE(has(lines, "029 pos")) << "walked in";
  EXPECT_TRUE(has(lines, "kind=10 words=0,2,3")) << "launched";
  EXPECT_TRUE(has(lines, "FlyFont kind=2 value=749")) << "hit";
  // A flinch draws one of two clips, so either will do here.
  EXPECT_TRUE(has(lines, "state=0/7 clip=8") || has(lines, "state=0/7 clip=9")) << "flinched";
  EXPECT_TRUE(has(lines, "successor row=66 frames=60")) << "drained";
  // The fight is played again from the start: unless two runs agree, a comparison with a kept file
  // would mean nothing.
  EXPECT_EQ(testkit::scripted_foe(300), lines) << "a second run gives the same transcript";
  std::ifstream in(TOVEL_SOURCE_ROOT "/tovel-battle/tests/golden/foe_300.txt");
  // A golden file that cannot be opened counts as an empty transcript and fails the comparison
  // below.
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);) golden.push_back(line);
  if (golden != lines) {
    std::filesystem::create_directories(TOVEL_TEST_TMP);
    std::ofstream out(TOVEL_TEST_TMP "/foe_300.txt");
    for (const std::string& line : lines) out << line << '\n';
    ADD_FAILURE() << "the transcript differs from the golden one; this run's is in " TOVEL_TEST_TMP "/foe_300.txt";
  }
}

}  // namespace
}  // namespace tovel::battle
