// The committed seeds of the line fuzzer are lines the reader takes, each of which writes
// back to a line that reads as the same entry, so the fuzzer starts past the first check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tovel/events/event.h"

namespace tovel::events {
namespace {

TEST(FuzzSeeds, ParseCleanly) {
  const std::filesystem::path root = TOVEL_SOURCE_ROOT "/tovel-events/fuzz/corpus/journal_line_fuzz";
  int seeds = 0;
  for (const auto& file : std::filesystem::directory_iterator(root)) {
    SCOPED_TRACE(file.path().filename().string());
    std::ifstream in(file.path(), std::ios::binary);
    const std::string line{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto entry = read_entry(line);
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_EQ(read_entry(write_entry(*entry)), *entry);
    ++seeds;
  }
  EXPECT_GT(seeds, 0);
}

}  // namespace
}  // namespace tovel::events
