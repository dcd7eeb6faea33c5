// The demonstration volume's tables: each kit file decodes into values that encode back
// to it, and the build road (the programs given those values, read by the build's own
// reader) gives back the kit's file for every field the programs hold as given.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include <fmt/format.h>

#include "demo_tables.h"
#include "late_disc.h"
#include "manifest_programs.h"
#include "manifest_values.h"
#include "tovel/gen/group.h"
#include "tovel/gen/manifest.h"

namespace tovel {
namespace {

const Volume kOne = Volume::from_index(0);

// The groups a new game reads from the demonstration, each of which the kits fill.
const std::vector<std::string> kKitGroups = {"desktop", "mail",   "title",   "dtmenu",     "fieldui",
                                             "battle",  "newgame", "party_chat", "staffroll", "world"};

TEST(DemoTables, EveryKitFileDecodesAndEncodesBack) {
  const auto groups = test::synthetic_groups();
  const auto files = test::demo_group_files();
  for (const std::string& name : kKitGroups) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(files.contains(name));
    const Group* g = manifest::find_group(*groups, name);
    ASSERT_NE(g, nullptr);
    auto values = test::decode_group_file(*g, files.at(name));
    ASSERT_TRUE(values) << values.error();
    test::Bytes again;
    for (std::size_t i = 0; i < g->fields.size(); ++i) ASSERT_TRUE(layout::encode(g->fields[i].layout, (*values)[i], again));
    EXPECT_EQ(again, files.at(name));
  }
  // The area table is a placement group, built from the area's globals and not from
  // the manifest's fields.
  EXPECT_TRUE(files.contains("area"));
  EXPECT_EQ(manifest::find_group(*groups, "area"), nullptr);
}

TEST(DemoTables, TheBuildReadsTheKitsTablesOutOfTheDemonstrationsPrograms) {
  test::ManifestFinders finders;
  const test::ManifestPrograms& made = test::demo_programs();
  const std::set<std::string> not_placed = test::not_placed_fields(made.not_placed);
  const std::string report = test::not_placed_report(made.not_placed);
  RecordProperty("not_placed", report);
  const auto files = test::demo_group_files();
  std::thread([&] {
    test::insert_manifest_programs(kOne, made);
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    std::string exact;
    for (const std::string& name : kKitGroups) {
      SCOPED_TRACE(name);
      const Group& g = *manifest::find_group(**groups, name);
      auto written = layout::write_group(g, kOne);
      EXPECT_TRUE(written) << written.error();
      if (!written) continue;
      auto differ = test::differing_fields(g, files.at(name), *written);
      ASSERT_TRUE(differ) << differ.error();
      for (const std::string& f : *differ)
        EXPECT_TRUE(not_placed.contains(fmt::format("{}.{}", name, f))) << f << " differs but was placed\n" << report;
      exact += fmt::format("{} {}/{}\n", name, g.fields.size() - differ->size(), g.fields.size());
      // The staff roll comes through whole, the desktop's and the title's tables but for
      // rows and texts of a count the programs fix.
      if (name == "staffroll") {
        EXPECT_TRUE(differ->empty()) << fmt::format("{}", fmt::join(*differ, ", "));
      }
      if (name == "desktop" || name == "title") {
        EXPECT_LE(differ->size(), 3u) << fmt::format("{}", fmt::join(*differ, ", "));
      }
    }
    RecordProperty("exact", exact);
    std::fputs(exact.c_str(), stderr);
    std::fputs(report.c_str(), stderr);
  }).join();
}

}  // namespace
}  // namespace tovel
