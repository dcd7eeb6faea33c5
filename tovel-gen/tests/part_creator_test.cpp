// Finding a cut-scene part creator's code by its name in the creators' table.
#include <gtest/gtest.h>

#include "memory_image.h"
#include "mips_encoder.h"
#include "tovel/gen/part_creator.h"

namespace tovel {
namespace {

using namespace test::mips;
using Code = std::vector<std::uint32_t>;

constexpr std::uint32_t kPartCreatorBase = 0x00340000;
constexpr std::uint32_t kImageSize = 0x20000;
constexpr std::uint32_t kTable = manifest::kPartCreators;
constexpr std::uint32_t kPartCreatorCode = 0x00344000;  // the creators' code, 0x100 bytes apart

// A creators' table whose entry k names names[k] (a NUL-less 16-byte text when the
// name is "<16>", a pointer outside the program when it is "<far>") and points at the
// code placed for it, the table ended by a NULL name.
struct Creators {
  test::MemoryImage image{kPartCreatorBase, kImageSize};
  std::uint32_t entries = 0;

  void add(std::string_view name, const Code& code) {
    std::uint32_t name_at = 0;
    if (name == "<far>") {
      name_at = 0x01000000;
    } else if (name == "<16>") {
      name_at = image.text("str0880str0880st");  // the image's next text overwrites its NUL
      image.put(name_at + 16, {'x', 0});
    } else {
      name_at = image.text(name);
    }
    const std::uint32_t function = kPartCreatorCode + 0x100 * entries;
    for (std::size_t i = 0; i < code.size(); ++i) image.put32(function + 4 * static_cast<std::uint32_t>(i), code[i]);
    image.put32(kTable + 8 * entries, name_at);
    image.put32(kTable + 8 * entries + 4, function);
    ++entries;
  }
};

const Code kBody = {lui(kV0, 0x0035), addiu(kV0, kV0, 0x10), jr(kRa), nop()};
const Code kFound = {lui(kV0, 0x0035), addiu(kV0, kV0, 0x10), jr(kRa)};

TEST(PartCreator, FindsTheCreatorByItsExactName) {
  struct Case {
    const char* name;
    std::vector<std::string_view> table;  // the wanted creator, str0880, gets kBody
    std::optional<Code> want;
  } kCases[] = {
      {"the first entry, ending at jr ra without its delay slot", {"str0880"}, kFound},
      {"past other creators", {"str0710", "str1070", "str0880"}, kFound},
      {"an 8-byte name starting with the wanted one is another", {"str0880a", "str0880"}, kFound},
      {"a name without NUL in 16 bytes never matches", {"<16>"}, std::nullopt},
      {"a name the table does not hold", {"str0710", "str1070"}, std::nullopt},
      {"a NULL name ends the table before the creator", {"str0710", "", "str0880"}, std::nullopt},
      {"a name outside the program ends the search", {"<far>", "str0880"}, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Creators t;
    for (std::string_view n : c.table) {
      if (n.empty()) {
        ++t.entries;  // the zeroed entry: a NULL name pointer
        continue;
      }
      t.add(n, n == "str0880" ? kBody : Code{nop(), jr(kRa), nop()});
    }
    auto got = manifest::part_creator_code(t.image.handle(), "str0880");
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(PartCreator, StopsAfter64EntriesAnd4096Words) {
  Creators t;
  for (int k = 0; k < 64; ++k) t.add("str0710", {jr(kRa)});
  t.add("str0880", kBody);  // entry 64, past the table's reach
  auto none = manifest::part_creator_code(t.image.handle(), "str0880");
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(*none, std::nullopt);

  // Code without jr ra: exactly 4096 words (the image's zeroes past the first word).
  Creators endless;
  endless.add("str1070", {addiu(kV0, kV0, 1)});
  auto words = manifest::part_creator_code(endless.image.handle(), "str1070");
  ASSERT_TRUE(words) << words.error();
  ASSERT_TRUE(words->has_value());
  ASSERT_EQ((*words)->size(), 4096u);
  EXPECT_EQ((*words)->front(), addiu(kV0, kV0, 1));
  EXPECT_EQ((*words)->back(), 0u);
}

TEST(PartCreator, PassesReadFailuresOn) {
  // The creator's function pointer leads outside the program.
  Creators far;
  far.add("str0880", kBody);
  far.image.put32(kTable + 4, 0x01000000);
  auto unmapped = manifest::part_creator_code(far.image.handle(), "str0880");
  ASSERT_FALSE(unmapped);
  EXPECT_EQ(unmapped.error(), "0x01000000 is not mapped");

  // Code running off the end of the program before jr ra drops what it gathered.
  Creators edge;
  edge.add("str0880", kBody);
  edge.image.put32(kTable + 4, kPartCreatorBase + kImageSize - 8);
  auto past = manifest::part_creator_code(edge.image.handle(), "str0880");
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), "0x00360000 is not mapped");

  // A table with no end runs into the end of the program.
  test::MemoryImage tail(kPartCreatorBase, kTable - kPartCreatorBase + 8);
  tail.put32(kTable, 0x00340010);
  tail.put(0x00340010, {'s', 't', 'r', 0});
  auto open = manifest::part_creator_code(tail.handle(), "str0880");
  ASSERT_FALSE(open);
  EXPECT_EQ(open.error(), "0x0034f428 is not mapped");
}

}  // namespace
}  // namespace tovel
