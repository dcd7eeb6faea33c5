// The linked programs' cache between test processes: what is kept is given back only for
// the key it was made from, and an entry that is gone, cut short or of another key is
// made again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include <fmt/format.h>

#include "pair_cache.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// The one entry file in the folder.
fs::path entry_in(const fs::path& cache) {
  for (const auto& e : fs::directory_iterator(cache))
    if (e.path().extension() == ".elf") return e.path();
  return {};
}

TEST(PairCache, GivesBackWhatWasMadeForTheSameKeyAndMakesAnyOtherAgain) {
  const fs::path cache = fs::path(TOVEL_TEST_TMP) / fmt::format("pair_cache.{}", ::getpid());
  std::error_code ec;
  fs::remove_all(cache, ec);
  int made = 0;
  const auto maker = [&](std::uint8_t byte) {
    return [&made, byte]() -> std::expected<Bytes, std::string> {
      ++made;
      return Bytes(1000, byte);
    };
  };
  const std::string key = "main.c 3\nint\nmipsel-linux-gnu-gcc -O1 -c main.c\n";

  auto first = test::cached_output(cache, key, maker(1));
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, Bytes(1000, 1));
  EXPECT_EQ(made, 1);
  const fs::path entry = entry_in(cache);
  ASSERT_FALSE(entry.empty());
  const auto whole = fs::file_size(entry);

  struct Case {
    const char* name;
    std::string key;
    std::function<void()> damage;  // done to the entry before asking
    bool makes;
  } cases[] = {
      {"the same key again", key, [] {}, false},
      {"another key", key + "-DTWIN\n", [] {}, true},
      {"the entry gone", key, [&] { fs::remove(entry); }, true},
      {"the entry cut short", key, [&] { fs::resize_file(entry, whole - 1); }, true},
      {"the entry longer than its bytes", key, [&] { std::ofstream(entry, std::ios::app) << "x"; }, true},
      {"another key's entry under this key's name", key,
       [&] {
         auto other = test::cached_output(cache / "other", key + " ", maker(9));
         ASSERT_TRUE(other);
         fs::copy_file(entry_in(cache / "other"), entry, fs::copy_options::overwrite_existing);
       },
       true},
      {"a file of something else", key, [&] { std::ofstream(entry, std::ios::trunc) << "not an entry"; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    const int before = made;
    auto got = test::cached_output(cache, c.key, maker(c.key == key ? 1 : 2));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, Bytes(1000, c.key == key ? 1 : 2));
    EXPECT_EQ(made - before, c.makes ? 1 : 0);
    // What was made again is kept: the next asking makes nothing.
    const int kept = made;
    EXPECT_TRUE(test::cached_output(cache, c.key, maker(0)));
    EXPECT_EQ(made, kept);
  }

  // A failure is given as it came and keeps nothing; no cache folder only makes.
  const auto failing = [&]() -> std::expected<Bytes, std::string> {
    ++made;
    return std::unexpected("mipsel-linux-gnu-gcc failed: main.c:1: error");
  };
  const int tries = made;
  for (int round = 0; round < 2; ++round) {
    auto failed = test::cached_output(cache, key + "broken\n", failing);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "mipsel-linux-gnu-gcc failed: main.c:1: error");
  }
  EXPECT_EQ(made, tries + 2);
  const int before = made;
  EXPECT_TRUE(test::cached_output({}, key, maker(1)));
  EXPECT_TRUE(test::cached_output({}, key, maker(1)));
  EXPECT_EQ(made, before + 2);
  fs::remove_all(cache, ec);
}

}  // namespace
}  // namespace tovel
