// The race, registry and talk groups: Saltwhirl's fixed values and no finder call, the
// fields read where the finders' slots point (the three addresses written as they are),
// the prizes and markers as written, and each volume's files read back by their records
// with the talk map holding the records the race and the registry keep.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "console_dwarf.h"
#include "group_files.h"
#include "late_disc.h"
#include "manifest_disc.h"
#include "memory_image.h"
#include "tovel/data/race_tables.h"
#include "tovel/data/talk_tables.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/race_readers.h"
#include "tovel/gen/seams.h"
#include "tovel/gen/talk_readers.h"

namespace tovel {
namespace {

using test::Out;

using test::with_console_types;

using test::field_in;

TEST(RaceGroup, SaltwhirlsFileIsTwentyEightZeroWordsAndNoFinderRuns) {
  std::thread([] {
    test::insert_manifest_programs(Volume::from_index(0));
    static std::atomic<int> asked = 0;
    asked = 0;
    for (std::string_view seam : {race::kFlagRaceSeam, race::kItemListSeam})
      seam::install(std::string(seam), [](std::uint8_t) -> std::expected<seam::Answer, std::string> {
        ++asked;
        return std::unexpected(std::string("asked"));
      });
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    auto bytes = layout::write_group(*manifest::find_group(**groups, "race"), Volume::from_index(0));
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(*bytes, test::Bytes(112, 0));
    const Group& registry = *manifest::find_group(**groups, "registry");
    auto values = locate::read_group(registry, Volume::from_index(0));
    ASSERT_TRUE(values) << values.error();
    EXPECT_EQ(**values, (std::vector<Value>{Value::integer(0), Value::list({}), Value::list({})}));
    EXPECT_EQ(asked, 0);
    // The fixed value follows the name alone.
    for (const Group* g : {manifest::find_group(**groups, "race"), &registry})
      for (const GroupField& f : g->fields) {
        ASSERT_EQ(f.fixed_values.size(), 1u) << f.name;
        EXPECT_EQ(f.fixed_values[0].second, f.name.ends_with("_va") ? Value::integer(0) : Value::list({})) << f.name;
      }
    for (std::string_view seam : {race::kFlagRaceSeam, race::kItemListSeam}) seam::install(std::string(seam), nullptr);
  }).join();
}

TEST(RaceGroup, FieldsReadWhereTheirSlotsPoint) {
  with_console_types([] {
    const Group g = manifest::race_group();
    const Group registry = manifest::registry_group();
    ASSERT_EQ(g.fields.size(), 28u);
    constexpr std::uint32_t kBase = 0x006d8000;
    test::MemoryImage m(kBase, 0x2000);
    seam::Answer slots;
    for (std::uint32_t k = 0; k < 28; ++k) slots.push_back(kBase + 0x40 * k);
    // Five positions of four floats, the first float 1.0.
    m.put32(slots[0], 0x3f800000);
    // Prizes: id 0x1234 and category -2 in each 4-byte row; the fourth byte is not read.
    for (std::uint32_t p = 0; p < 20; ++p) m.put32(slots[24] + 4 * p, 0x55fe1234);
    // Markers: town 0 has three, the others none.
    const std::uint32_t marks = m.text("a");
    m.put32(kBase + 0xf00, marks);
    m.put32(kBase + 0xf04, marks);
    m.put32(kBase + 0xf08, marks);
    m.put32(slots[18], kBase + 0xf00);
    // The last group's categories past its pages.
    for (std::uint32_t i = 0; i < 24; ++i) m.put32(slots[2] + 4 * i, i >= 20 ? 0xffffffff : i);
    for (std::string_view seam : {race::kFlagRaceSeam}) {
      seam::install(std::string(seam), [slots](std::uint8_t) -> std::expected<seam::Answer, std::string> { return slots; });
    }
    seam::install(std::string(race::kItemListSeam), [slots](std::uint8_t) -> std::expected<seam::Answer, std::string> {
      return seam::Answer(slots.begin(), slots.begin() + 3);
    });
    const auto encode = [&](const Group& group, std::string_view name) {
      auto bytes = test::encoded(field_in(group, name), m.handle(1), 0);
      EXPECT_TRUE(bytes) << bytes.error();
      return bytes.value_or(test::Bytes{});
    };
    const test::Bytes coryl = encode(g, "coryl_pos");
    ASSERT_EQ(coryl.size(), 4u + 5 * 16);
    EXPECT_EQ(test::Bytes(coryl.begin(), coryl.begin() + 8), Out().u32(5).u32(0x3f800000).b);
    Out prizes;
    prizes.u32(4);
    for (int p = 0; p < 20; ++p) prizes.u16(0x1234).u8(0xfe);
    EXPECT_EQ(encode(g, "prizes"), prizes.b);
    Out markers;
    markers.u32(6).u8(1).text("a").text("a").text("a");
    for (int t = 1; t < 6; ++t) markers.u8(0);
    EXPECT_EQ(encode(g, "flag_markers"), markers.b);
    // The addresses are the slots' own, nothing read at them.
    EXPECT_EQ(encode(g, "greet_va"), Out().u32(slots[22]).b);
    EXPECT_EQ(encode(g, "results_va"), Out().u32(slots[23]).b);
    EXPECT_EQ(encode(g, "talk_va"), Out().u32(slots[27]).b);
    EXPECT_EQ(encode(registry, "done_va"), Out().u32(slots[0]).b);
    // Every six categories are written, the trailing -1 ones too.
    const test::Bytes cats = encode(registry, "cats");
    ASSERT_EQ(cats.size(), 4u + 4 * 24);
    EXPECT_EQ(test::Bytes(cats.end() - 8, cats.end()), test::Bytes(8, 0xff));
    // Saltwhirl's own finder message, should a reader ask there.
    auto sal = layout::read(field_in(g, "coryl_pos").layout, m.handle(0), 0);
    ASSERT_FALSE(sal);
    EXPECT_EQ(sal.error(), "SAL: race.coryl_pos: Saltwhirl has no Flag Race");
    auto sal_items = layout::read(field_in(registry, "pages").layout, m.handle(0), 0);
    ASSERT_FALSE(sal_items);
    EXPECT_EQ(sal_items.error(), "SAL: registry.pages: Saltwhirl has no Item List");
    for (std::string_view seam : {race::kFlagRaceSeam, race::kItemListSeam}) seam::install(std::string(seam), nullptr);
  });
}

TEST(RaceGroup, WithoutTheScanTheRaceFailsNamingTheField) {
  with_console_types([] {
    const Group g = manifest::race_group();
    test::MemoryImage m(0x006d8000, 0x1000);
    auto v = layout::read(field_in(g, "walk_kind").layout, m.handle(2), 0);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), "FER: race.walk_kind: the Flag Race's code scan is not ported yet");
  });
}

TEST(RaceTalkGroups, EachVolumesFilesReadBack) {
  const test::ManifestFinders finders;
  test::with_groups(
      [](const std::vector<Group>& groups) {
        test::Volumes files{groups, {}};
        // Gleamrot on: the race's tables where its finder put them, a town without markers
        // and no palette for the first flag.
        const Race& race = files.record<Race>("race", Volume::from_index(1));
        EXPECT_EQ(race.coryl_pos.size(), 5u);
        EXPECT_EQ(race.ride_kind.size(), 9u);
        EXPECT_EQ(race.prizes.size(), 4u);
        EXPECT_EQ(race.timer_cells.size(), 8u);
        ASSERT_EQ(race.flag_markers.size(), 6u);
        EXPECT_FALSE(race.flag_markers[test::kTownWithoutMarkers]);
        EXPECT_TRUE(race.flag_markers[0]);
        EXPECT_FALSE(race.flag_cluts[0]);
        EXPECT_NE(race.greet_va, 0u);
        const Race& none = files.record<Race>("race", Volume::from_index(0));
        EXPECT_TRUE(none.coryl_pos.empty());
        EXPECT_EQ(none.talk_va, 0u);
        for (std::uint8_t index : {0, 1}) {
          SCOPED_TRACE(int(index));
          const Talk& talk = files.record<Talk>("talk", Volume::from_index(index));
          // Saltwhirl keeps no race or Item List record; Gleamrot four, the results nine records.
          ASSERT_EQ(talk.records.size(), index == 0 ? 1u : 5u);
          ASSERT_EQ(talk.pointers.size(), 1u);
          EXPECT_EQ(talk.pointers[0].words.size(), test::kTalkWords);
          std::size_t nine = 0;
          for (std::size_t i = 0; i < talk.records.size(); ++i) {
            const MsgRecords& r = talk.records[i];
            EXPECT_EQ(r.records.size(), r.addresses.size());
            if (i > 0) { EXPECT_LT(talk.records[i - 1].va, r.va); }
            nine += r.records.size() == 9 ? 1 : 0;
          }
          EXPECT_EQ(nine, index == 0 ? 0u : 1u);
          if (index == 1) {
            bool greet = false;
            for (const MsgRecords& r : talk.records) greet = greet || r.va == race.greet_va;
            EXPECT_TRUE(greet);
          }
        }
      },
      {0, 1});
}

}  // namespace
}  // namespace tovel
