// The demonstration volume's tables: each kit file decodes into values that encode back
// to it, and the build road (the programs given those values, read by the build's own
// reader) gives back the kit's file for every field the programs hold as given.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "demo_disc.h"
#include "demo_tables.h"
#include "late_disc.h"
#include "manifest_programs.h"
#include "manifest_values.h"
#include "tovel/gen/group.h"
#include "tovel/data/archive.h"
#include "tovel/data/area.h"
#include "tovel/data/newgame.h"
#include "tovel/data/table_reader.h"
#include "tovel/gen/manifest.h"
#include "tovel/data/field.h"
#include "tovel/gen/placement/area.h"
#include "tovel/gen/placement/field.h"

namespace tovel {
namespace {

const Volume kVolumeOne = Volume::from_index(0);

// The groups a new game reads from the demonstration, each of which the kits fill.
const std::vector<std::string> kKitGroups = {"desktop", "mail",      "title",     "dtmenu", "fieldui", "battle",
                                             "newgame", "party_chat", "staffroll", "world",  "toppage"};

// A table's areas a line each, the keywords in the order the placement reads their lists
// (by table, then position), so a row that moved or changed shows as itself.
std::vector<std::string> area_lines(const AreaTable& t) {
  std::vector<const Keyword*> keywords;
  for (const Keyword& k : t.keywords) keywords.push_back(&k);
  std::stable_sort(keywords.begin(), keywords.end(), [](const Keyword* a, const Keyword* b) {
    return std::pair(a->table, a->position) < std::pair(b->table, b->position);
  });
  std::vector<std::string> lines;
  for (const Keyword* k : keywords)
    lines.push_back(fmt::format("keyword {} {} {}: {} {} {} {} {} {} {} {} {} {} {}", k->word, k->position, k->table,
                                k->id, k->rank, k->field_type, k->dungeon_size, k->sky, k->hills, k->scenery,
                                k->area_level, k->enemy_strength, k->treasure_worth, k->magic_circles));
  for (const auto* list : {&t.event_areas, &t.code_areas})
    for (const EventArea& e : *list) {
      std::string line = fmt::format("{} {}:", list == &t.event_areas ? "event area" : "code area", e.code);
      for (const auto& w : e.words) line += fmt::format(" {}", w.value_or("(none)"));
      for (std::int32_t v : {e.server, e.magic_circles, e.enemy_strength, e.treasure_worth, e.value_4, e.dungeon_kind,
                             e.field_type, e.sky, e.value_8, e.value_9, e.flag, e.value_11, e.value_12, e.value_13,
                             e.value_14, e.value_15, e.value_16})
        line += fmt::format(" {}", v);
      lines.push_back(std::move(line));
    }
  lines.push_back(fmt::format("volume {}", t.volume_num));
  return lines;
}

// The member the console's invite brings: the new-game table's third row names a body
// the volume's DATA.BIN carries, so the next area can load him; the other two keep none.
TEST(DemoTables, TheThirdCharacterIsAMemberWhoseBodyTheVolumeCarries) {
  const auto files = test::demo_group_files();
  const auto& bytes = files.at("newgame");
  store::TableReader reader("newgame", bytes);
  const NewGame newgame = NewGame::read(reader);
  ASSERT_EQ(newgame.chars.size(), 3u);
  EXPECT_EQ(newgame.chars[1].field1, std::optional<std::string_view>("Wren"));
  EXPECT_EQ(newgame.chars[2].field1, std::optional<std::string_view>(test::kDemoMemberName));
  ASSERT_EQ(newgame.chars[2].field2, std::optional<std::string_view>(test::kDemoMemberBody));
  EXPECT_FALSE(newgame.chars[1].field2.has_value() && !newgame.chars[1].field2->empty());
  auto data = Archive::open(test::demo_volume_data_bin(false));
  ASSERT_TRUE(data.has_value());
  EXPECT_NE((*data)->find(test::kDemoMemberBody), nullptr);
}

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
    test::insert_manifest_programs(kVolumeOne, made);
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    std::string exact;
    for (const std::string& name : kKitGroups) {
      SCOPED_TRACE(name);
      const Group& g = *manifest::find_group(**groups, name);
      auto written = layout::write_group(g, kVolumeOne);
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

// The area table the build makes from the programs, in a thread of its own; the table
// reads its texts out of the blob it keeps.
struct BuiltArea {
  std::vector<std::uint8_t> blob;
  AreaTable table;
};
BuiltArea built_area(const test::ManifestPrograms& made) {
  BuiltArea out;
  std::thread([&] {
    test::insert_manifest_programs(kVolumeOne, made);
    auto blob = area::generate(0);
    ASSERT_TRUE(blob) << blob.error();
    ASSERT_TRUE(blob->has_value());
    out.blob = std::move(**blob);
  }).join();
  store::TableReader r("built area", out.blob);
  out.table = AreaTable::read(r);
  EXPECT_FALSE(r.stopped()) << r.stop().value_or("");
  EXPECT_EQ(r.position(), out.blob.size());
  return out;
}

TEST(DemoTables, TheBuildMakesTheKitsAreasFromTheDemonstrationsAreaGlobals) {
  const auto files = test::demo_group_files();
  store::TableReader kit_reader("kit area", files.at("area"));
  const AreaTable kit = AreaTable::read(kit_reader);
  ASSERT_FALSE(kit_reader.stopped()) << *kit_reader.stop();
  const BuiltArea demo = built_area(test::demo_programs());
  const AreaTable& built = demo.table;
  EXPECT_EQ(area_lines(built), area_lines(kit));
  // The kit leaves the dungeon sizes' entries empty (dungeons of no rooms): the
  // demonstration keeps the series' own.
  EXPECT_EQ(built.dungeon_data, built_area(test::made_programs(kVolumeOne)).table.dungeon_data);
  EXPECT_NE(built.dungeon_data, kit.dungeon_data);
  // With those entries the story's field area and the fight's open the same place from
  // either table, their dungeons ones of rooms; the listed areas whose words are not all
  // at their positions, and those neither holds, open none.
  AreaTable kit_entries = kit;
  kit_entries.dungeon_data = built.dungeon_data;
  struct Case {
    std::uint32_t code;
    bool found;
  } kCases[] = {{14, true}, {test::kDemoFightArea, true}, {5, false}, {9, false}, {71, false}, {72, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    const auto from_kit = kit_entries.area_of_code(c.code, false);
    EXPECT_EQ(from_kit.has_value(), c.found);
    EXPECT_EQ(built.area_of_code(c.code, false), from_kit);
    if (from_kit) {
      EXPECT_NE(from_kit->dungeon_entry, (std::array<std::int32_t, 2>{}));
    }
  }
}

// A field table's names a line each: what the programs carry of a given table.
std::vector<std::string> field_lines(const FieldTable& t) {
  std::vector<std::string> lines;
  const auto text = [](std::optional<std::string_view> v) { return std::string(v.value_or("(none)")); };
  for (std::size_t k = 0; k < kFieldTypes; ++k) {
    lines.push_back(fmt::format("{}: files {} {} {} {}", k, text(t.fieldqrs[k]), text(t.fieldqrs2[k]),
                                t.back.backqrs[k], text(t.back.backqrs2[k])));
    lines.push_back(fmt::format("{}: meshes {} / {} / {} / {}", k, fmt::join(t.base_mesh_names[k], " "),
                                fmt::join(t.small_mesh_names[k], " "), fmt::join(t.back.bg_mat_names[k], " "),
                                fmt::join(t.back.bg_mat_names2[k], " ")));
    for (const auto* rows : {&t.back.bgtbl[k], &t.back.bgtbl2[k]})
      for (const BgRow& r : *rows)
        lines.push_back(fmt::format("{}: background {} {}: {} / {}", k, rows == &t.back.bgtbl[k] ? 1 : 2, text(r.name),
                                    fmt::join(r.texts, " "), fmt::join(r.values, " ")));
  }
  for (const ObjectList& list : t.object_tables) {
    std::string line = "objects:";
    for (const FieldObject& o : list)
      line += fmt::format(" {} {} {} {} {} {} {},", text(o.model), o.name, o.object_type, o.extent_a, o.extent_b,
                          o.code, o.flags);
    lines.push_back(std::move(line));
  }
  // A set by its place: its name is the console's, which the test field leaves out.
  std::size_t place = 0;
  for (const ObjectTableSet* set : {&t.enter_objects, &t.lake_objects, &t.key_objects, &t.sub_objects,
                                    &t.base_objects, &t.tree_objects}) {
    std::string line = fmt::format("set {}:", place++);
    for (const ObjectList* list : set->tables) line += fmt::format(" {}", list - t.object_tables.data());
    lines.push_back(std::move(line));
  }
  lines.push_back(fmt::format("effect {} {}", t.effqrs[0], t.effqrs[1]));
  lines.push_back(fmt::format("volume {}", t.volume_num));
  return lines;
}

TEST(DemoTables, TheBuildMakesTheWorldsTestFieldFromTheDemonstrationsFieldGlobals) {
  const FieldTable given = test::demo_field_table();
  test::Bytes blob;
  const test::ManifestPrograms& made = test::demo_programs();
  std::thread([&] {
    test::insert_manifest_programs(kVolumeOne, made);
    auto built = field::generate(0);
    ASSERT_TRUE(built) << built.error();
    ASSERT_TRUE(built->has_value());
    blob = std::move(**built);
  }).join();
  store::TableReader r("built field", blob);
  const FieldTable built = FieldTable::read(r);
  ASSERT_FALSE(r.stopped()) << *r.stop();
  EXPECT_EQ(r.position(), blob.size());
  const auto lines = field_lines(built), wanted = field_lines(given);
  ASSERT_EQ(lines.size(), wanted.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], wanted[i]);
  // The generator's constants are the routines' own, which are the ones the world's
  // field was made for.
  EXPECT_EQ(built.no_entrance, given.no_entrance);
  EXPECT_EQ(built.lake_fields, given.lake_fields);
  EXPECT_EQ(built.divide, given.divide);
  EXPECT_EQ(built.hills, given.hills);
  // Every sky an area can ask for has a background.
  for (const auto& rows : built.back.bgtbl) EXPECT_EQ(rows.size(), test::kDemoSkies);
}

}  // namespace
}  // namespace tovel
