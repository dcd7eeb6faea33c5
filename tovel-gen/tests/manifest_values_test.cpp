// Given values in the synthetic programs: a group file decodes into the values it was
// written from, a spoilt one gives the field it stops in, and values written into the
// programs come out of the real build's reader as they went in.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "manifest_programs.h"
#include "manifest_values.h"
#include "tovel/gen/group.h"
#include "tovel/gen/manifest.h"

namespace tovel {
namespace {

using test::Bytes;

const Volume kOne = Volume::from_index(0);
const Volume kTwo = Volume::from_index(1);

// The groups a new game's tables come from.
const std::vector<std::string> kKitGroups = {"desktop", "mail", "title",  "dtmenu",
                                             "fieldui", "battle", "newgame", "party_chat"};

std::uint64_t fnv1a(ByteView bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

TEST(ManifestValues, TheSeededProgramsStayByteForByte) {
  const Bytes gcmn = test::manifest_gcmn(kOne);
  EXPECT_EQ(gcmn.size(), 5799168u);
  EXPECT_EQ(fnv1a(gcmn), 0xaf926a50ffb0725dull);
  EXPECT_TRUE(test::made_programs(kOne).not_placed.empty());
}

TEST(ManifestValues, EveryBuiltGroupsFileDecodesAndEncodesBack) {
  test::ManifestFinders finders;
  std::thread([] {
    test::insert_manifest_programs(kOne);
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    int decoded = 0;
    for (const Group& g : **groups) {
      if (!g.built) continue;
      SCOPED_TRACE(g.name);
      auto file = layout::write_group(g, kOne);
      if (!file) continue;  // a group the synthetic programs cannot build is another suite's
      auto values = test::decode_group_file(g, *file);
      ASSERT_TRUE(values) << values.error();
      Bytes again;
      for (std::size_t i = 0; i < g.fields.size(); ++i) ASSERT_TRUE(layout::encode(g.fields[i].layout, (*values)[i], again));
      EXPECT_EQ(again, *file);
      ++decoded;
    }
    EXPECT_GE(decoded, 20);
  }).join();
}

// A small group of every kind of count: a number, a text, rows with an optional text.
Group tiny_group() {
  const Layout row = form::RowStruct::make(
      "Tiny", 8, {{"id", 0, Layout::int_of(IntKind::U8)}, {"name", 4, Layout::opt_ptr(Layout::text())}}, "");
  Group g{"tiny", "Tiny", "", {}, true};
  g.fields.push_back(GroupField{.layout = Layout::int_of(IntKind::U16), .name = "size"});
  g.fields.push_back(GroupField{.layout = Layout::text(), .name = "title"});
  g.fields.push_back(GroupField{.layout = Layout::rows_fixed(row, 2), .name = "rows"});
  return g;
}

TEST(ManifestValues, SpoiltFilesNameTheFieldTheyStopIn) {
  const Group g = tiny_group();
  const Bytes good = {0x34, 0x12, 2, 0, 0, 0, 'h', 'i', 2, 0, 0, 0, 7, 0, 9, 1, 3, 0, 0, 0, 'o', 'n', 'e'};
  auto values = test::decode_group_file(g, good);
  ASSERT_TRUE(values) << values.error();
  EXPECT_EQ((*values)[0], Value::integer(0x1234));
  EXPECT_EQ((*values)[1], Value::text("hi"));
  EXPECT_EQ((*values)[2], Value::list({Value::list({Value::integer(7), Value::none()}),
                                       Value::list({Value::integer(9), Value::text("one")})}));
  const auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
    Bytes b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  struct Case {
    const char* name;
    Bytes file;
    const char* error;
  } kCases[] = {
      {"empty", {}, "tiny.size: 2 bytes wanted, 0 left"},
      {"cut in the number", Bytes(good.begin(), good.begin() + 1), "tiny.size: 2 bytes wanted, 1 left"},
      {"cut in a text's length", Bytes(good.begin(), good.begin() + 4), "tiny.title: 4 bytes wanted, 2 left"},
      {"a text past the end", with(2, {0xff, 0, 0, 0}), "tiny.title: a text of 255 bytes past the end"},
      {"a count past the end", with(8, {0xff, 0xff, 0xff, 0xff}),
       "tiny.rows: a count of 4294967295 past the end (11 bytes left)"},
      {"more rows than bytes", Bytes(good.begin(), good.begin() + 14), "tiny.rows: a count of 2 past the end (2 bytes left)"},
      {"cut in a row", Bytes(good.begin(), good.begin() + 16), "tiny.rows: [1]: name: 4 bytes wanted, 0 left"},
      {"a presence byte of 2", with(13, {2}), "tiny.rows: [0]: name: presence byte 2"},
      {"cut in the last text", Bytes(good.begin(), good.end() - 1), "tiny.rows: [1]: name: a text of 3 bytes past the end"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto v = test::decode_group_file(g, c.file);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), c.error);
  }
  Bytes longer = good;
  longer.push_back(0);
  EXPECT_EQ(test::decode_group_file(g, longer).error(), "tiny: 1 bytes past the last field");
  // Every cut of the file stops with a message, never past the bytes.
  for (std::size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(test::decode_group_file(g, Bytes(good.begin(), good.begin() + n)));
}

// The second volume's tables given to the first volume's programs: other texts, other
// numbers, other counts. Every field the writer placed reads back through the build as
// the file it came from; the others are named with their reason.
TEST(ManifestValues, GivenValuesComeOutOfTheBuildAsTheyWentIn) {
  test::ManifestFinders finders;
  std::map<std::string, Bytes> files;
  test::GivenValues values;
  std::thread([&] {
    test::insert_manifest_programs(kOne);
    test::insert_manifest_programs(kTwo);
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    for (const std::string& name : kKitGroups) {
      auto file = layout::write_group(*manifest::find_group(**groups, name), kTwo);
      ASSERT_TRUE(file) << name << ": " << file.error();
      files[name] = *file;
    }
    auto given = test::given_values(**groups, files);
    ASSERT_TRUE(given) << given.error();
    values = std::move(*given);
  }).join();
  ASSERT_EQ(files.size(), kKitGroups.size());
  test::ManifestPrograms made = test::manifest_programs(kOne, values);
  const std::set<std::string> not_placed = test::not_placed_fields(made.not_placed);
  const std::string report = test::not_placed_report(made.not_placed);
  RecordProperty("not_placed", report);
  std::thread([&] {
    test::insert_manifest_programs(kOne, std::move(made));
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    std::size_t exact = 0, fields = 0;
    for (const std::string& name : kKitGroups) {
      SCOPED_TRACE(name);
      const Group& g = *manifest::find_group(**groups, name);
      auto written = layout::write_group(g, kOne);
      ASSERT_TRUE(written) << written.error();
      auto differ = test::differing_fields(g, files[name], *written);
      ASSERT_TRUE(differ) << differ.error();
      for (const std::string& f : *differ)
        EXPECT_TRUE(not_placed.contains(fmt::format("{}.{}", name, f))) << f << " differs but was placed\n" << report;
      fields += g.fields.size();
      exact += g.fields.size() - differ->size();
    }
    // Most of the tables are ordinary ones the writer places.
    EXPECT_GE(exact * 10, fields * 6) << exact << " of " << fields << "\n" << report;
  }).join();
}

}  // namespace
}  // namespace tovel
