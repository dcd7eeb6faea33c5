// The committed fuzz seeds are the canonical lines of every keyword, so the fuzzer starts
// from lines that reach each record's field readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "script_records.h"

namespace tovel::event {
namespace {

TEST(FuzzSeeds, ParseCleanly) {
  const std::filesystem::path root = TOVEL_SOURCE_ROOT "/tovel-event/fuzz/corpus/textform_fuzz";
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string_view> words;
    test::split_words(text, words);
    const auto record = test::read_line(words);
    ASSERT_TRUE(record) << record.error();
    std::string back;
    test::write_line(*record, back);
    EXPECT_EQ(back, text);
    names.insert(name);
  }
  std::set<std::string> wanted;
  for (const auto& line : test::canonical_lines(0)) wanted.insert(line.name);
  EXPECT_EQ(wanted.size(), 219u);
  EXPECT_EQ(names, wanted);
}

}  // namespace
}  // namespace tovel::event
