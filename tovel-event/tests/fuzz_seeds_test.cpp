// The committed fuzz seeds are the canonical lines of every keyword, so the fuzzer starts
// from lines that reach each record's field readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "script_records.h"
#include "tovel/event/official/locate.h"
#include "tovel/event/text.h"

namespace tovel::event {
namespace {

// Each seed goes through split_words, read_line and write_line and has to come back byte for byte,
// so a seed with a stray space or a missing line end fails even if it reads.
TEST(FuzzSeeds, ParseCleanly) {
  const std::filesystem::path root = TOVEL_SOURCE_ROOT "/tovel-event/fuzz/corpus/textform_fuzz";
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    // Binary mode keeps the line ends as they are on disk, which the comparison below depends on.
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
  // A set holds each name once, so two canonical lines of one name would miss this count.
  EXPECT_EQ(wanted.size(), 219u);
  // Comparing the two sets finds both a keyword without a seed and a seed file whose keyword is
  // gone.
  EXPECT_EQ(names, wanted);
}

// The seeds of a fuzz target by name: "ok_" seeds must read, "error_" seeds must fail.
std::vector<std::pair<std::string, std::string>> seeds_of(std::string_view target) {
  const std::filesystem::path root = std::filesystem::path(TOVEL_SOURCE_ROOT "/tovel-event/fuzz/corpus") / target;
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // The directory iterator's order is unspecified, so callers go by names and counts, not by
    // position.
    out.emplace_back(entry.path().filename().string(),
                     std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  }
  return out;
}

TEST(FuzzSeeds, ScriptFilesReadOrFailAsNamed) {
  std::size_t ok = 0, failing = 0;
  for (const auto& [name, bytes] : seeds_of("evs_text_fuzz")) {
    SCOPED_TRACE(name);
    const auto events = text::parse(bytes);
    if (name.starts_with("error_")) {
      ++failing;
      ASSERT_FALSE(events);
      EXPECT_FALSE(events.error().message.empty());
      continue;
    }
    ASSERT_TRUE(name.starts_with("ok_"));
    ++ok;
    ASSERT_TRUE(events) << events.error().line << ": " << events.error().message;
    // ok_volume starts with a line that print_event does not produce, so that line is copied from
    // the seed and the rest is compared as usual. If a seed had no newline, npos + 1 would wrap to
    // 0 and the prefix would be empty.
    std::string printed = name == "ok_volume" ? bytes.substr(0, bytes.find('\n') + 1) : std::string();
    for (const auto& e : *events) printed += text::print_event(e);
    EXPECT_EQ(printed, bytes);
  }
  EXPECT_EQ(ok, 13u);
  EXPECT_GE(failing, 10u);
}

TEST(FuzzSeeds, BootExecutablesLocateOrFailAsNamed) {
  std::size_t ok = 0, failing = 0;
  for (const auto& [name, bytes] : seeds_of("boot_elf_fuzz")) {
    SCOPED_TRACE(name);
    const auto elf = official::BootElf::parse(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // The error_ seeds must parse as ELF too: their failure has to come from locate_event_tables.
    ASSERT_TRUE(elf) << elf.error();
    const auto tables = official::locate_event_tables(*elf);
    if (name.starts_with("error_")) ++failing;
    else ++ok;
    EXPECT_EQ(tables.has_value(), name.starts_with("ok_")) << (tables ? "" : tables.error());
  }
  EXPECT_EQ(ok, 6u);
  EXPECT_EQ(failing, 6u);
}

}  // namespace
}  // namespace tovel::event
