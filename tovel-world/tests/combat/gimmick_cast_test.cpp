/*
 * These tests build a small model file in memory, turn a 45-row gimmick table into a cast of
 * loaded models, and install that cast in a CombatState. The rows give the file name and two
 * numbers for each kind, and a loader turns the name into a parsed file. The first test feeds
 * gimmick_cast a loader of its own, while the area test goes through load_area_cast and a real
 * archive. Installing copies the cast's entries and records into the state and groups the gimmick
 * entries by kind. It reads state.gimmicks, so that pointer has to be set before install_area_cast
 * is called.
 */
#include "tovel/world/combat/gimmick_cast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "body_fixture.h"
#include "float_bits.h"
#include "qrs_builder.h"
#include "tovel/world/combat.h"

namespace tovel::combat {
namespace {

// One model file holding every gimmick object and the circle with its effect marker.
test::QrsBuilder cast_builder() {
  test::QrsBuilder q("xgimmick");
  q.object("_");
  for (const char* name : {"CMP_xgbbox00", "CMP_xgbcont0", "CMP_xgbbutt0", "CMP_xgvirus0", "CMP_xgbpot1",
                           "CMP_xgbpot0", "CMP_xgbske1", "CMP_xgbske0", "CMP_xgbegg0", "CMP_xgbegg1",
                           "CMP_xgsymbo0", "CMP_trall", "CMP_trall1", "CMP_trall2", "CMP_xmagcir0"}) {
    const std::int32_t object = q.object(name);
    test::object_chunk(q, object, 0, test::square_model(q, std::string("MSH_") + name));
  }
  const std::int32_t effect = q.object("EFF_xmagpat1");
  // The circle's effect number sits in the upper half of the last word: 0x00420000 here is read
  // back as 0x42.
  q.chunk(0x0E00, test::words({std::uint32_t(effect), 0, 0, 0x00420000u}));
  return q;
}
desktop::QrsFileRef cast_file() { return desktop::QrsFile::parse("xgimmick", cast_builder().build()).value(); }

TEST(GimmickCast, KindsLoadInTheConsolesOrderAndAFailedKindIsLeftOut) {
  std::vector<qrGimmickTable> rows(45);
  for (qrGimmickTable& row : rows) row.e0 = "XGIMMICK.QRS";
  // Kinds 3 and 30 have no file: only they are missing.
  rows[3].e0 = {};
  rows[30].e0 = {};
  // The two numbers of a row travel unchanged into its cast entry, so kind 17 must come out with
  // the words {2, 7}.
  rows[17].e4 = 2;
  rows[17].e5 = 7;
  const auto file = cast_file();
  // This loader succeeds whatever name it is asked for, so kinds 3 and 30 can only drop out
  // because their rows name no file.
  const chara::ModelLoader load = [&](std::string_view) -> std::expected<desktop::QrsFileRef, std::string> {
    return file;
  };
  const GimmickRecord cast = gimmick_cast(rows, load);
  std::vector<std::pair<std::int32_t, std::int32_t>> kinds;
  for (const CastEntry& e : cast.entries) kinds.emplace_back(e.kind, e.id);
  // Entries are pairs of kind and id. The leading {3, 0} is the one entry that does not come from
  // a numbered gimmick row; those all carry kind 4 with the row number as id.
  std::vector<std::pair<std::int32_t, std::int32_t>> expected{{3, 0}};
  for (std::int32_t k = 0; k <= 14; ++k)
    if (k != 3) expected.emplace_back(4, k);
  expected.emplace_back(4, 17);
  for (std::int32_t k = 22; k <= 44; ++k)
    if (k != 30) expected.emplace_back(4, k);
  // Kind 20 loads after 44 and twice over, so walking the rows in plain numeric order would not
  // pass. Kinds 15, 16, 18, 19 and 21 never appear.
  expected.emplace_back(4, 20);
  expected.emplace_back(4, 20);
  EXPECT_EQ(kinds, expected);
  // The records are one fewer than the entries, and the circle is held apart from them in
  // cast.circle.
  EXPECT_EQ(cast.records.size(), expected.size() - 1);
  ASSERT_TRUE(cast.circle);
  EXPECT_EQ(cast.circle->effect, 0x42u);
  EXPECT_EQ(cast.entries[0].words, (std::array<std::uint32_t, 2>{test::bits(200.0f), test::bits(200.0f)}));
  const auto it = std::ranges::find_if(cast.entries, [](const CastEntry& e) { return e.id == 17; });
  EXPECT_EQ(it->words, (std::array<std::uint32_t, 2>{2, 7}));
}

TEST(GimmickCast, OnlyTheKnownKindsNameAnObject) {
  const std::pair<std::int32_t, std::string> kCases[] = {
      {0, "CMP_xgbbox00"}, {7, "CMP_xgbcont0"}, {8, "CMP_xgbbutt0"}, {14, "CMP_xgbegg1"},
      {17, "CMP_xgsymbo0"}, {22, "CMP_trall"}, {44, "CMP_trall"}};
  for (const auto& [kind, name] : kCases) EXPECT_EQ(gimmick_object(kind).value_or(""), name) << kind;
  // Kind 20 is refused here although the cast holds it twice, so its two models have to be found
  // by another way than this lookup.
  for (const std::int32_t kind : {15, 16, 18, 20, 21, 45, -1}) {
    EXPECT_EQ(gimmick_object(kind).error(), "gimmick row " + std::to_string(kind));
  }
}

}  // namespace
}  // namespace tovel::combat

namespace tovel::combat {
namespace {

TEST(GimmickCast, TheAreaLoadPutsTheCastIntoTheMemberHolder) {
  std::vector<qrGimmickTable> rows(45);
  for (qrGimmickTable& row : rows) row.e0 = "XGIMMICK.QRS";
  // Kind 5's file is not in the area's archive.
  rows[5].e0 = "XNONE.QRS";
  // The archive names the file in lower case while the rows ask for it in upper case, so the
  // lookup has to bridge the two.
  const ArchiveRef assets = test::archive_of({{"xgimmick.qrs", cast_builder().build()}});
  ASSERT_TRUE(assets);
  auto record = std::make_shared<const GimmickRecord>(load_area_cast(*assets, rows));
  ASSERT_TRUE(record->circle);
  EXPECT_TRUE(std::ranges::none_of(record->entries, [](const CastEntry& e) { return e.kind == 4 && e.id == 5; }));
  EXPECT_EQ(record->entries.size(), 1 + 14 + 1 + 23 + 2u);
  world::CombatState state;
  state.gimmicks = record;
  install_area_cast(state);
  EXPECT_EQ(state.cast_entries.size(), record->entries.size());
  EXPECT_EQ(state.gimmick_records, record->records);
  EXPECT_EQ(state.circle_record, record->circle);
  EXPECT_EQ(state.cast_entries.front().kind, 3);
  // Installing without a cast must also clear what the previous install left, or the state would
  // keep models of an area it is no longer in.
  state.gimmicks = nullptr;
  install_area_cast(state);
  EXPECT_TRUE(state.cast_entries.empty());
  EXPECT_FALSE(state.circle_record);
  EXPECT_TRUE(state.gimmick_parts.empty());
}

TEST(GimmickCast, EachLoadedRecordOfAKindIsAPartOfItsGimmick) {
  std::vector<qrGimmickTable> rows(45);
  for (qrGimmickTable& row : rows) row.e0 = "XGIMMICK.QRS";
  rows[4].e4 = 1, rows[4].e5 = 2;
  rows[20].e4 = 3, rows[20].e5 = 4;
  const auto file = cast_file();
  const chara::ModelLoader load = [&](std::string_view) -> std::expected<desktop::QrsFileRef, std::string> {
    return file;
  };
  world::CombatState state;
  state.gimmicks = std::make_shared<const GimmickRecord>(gimmick_cast(rows, load));
  install_area_cast(state);
  // Kinds 0 to 14, 17 and 22 to 44 once each, and kind 20 twice, in the order they load.
  ASSERT_EQ(state.gimmick_parts.size(), 15 + 1 + 23 + 1u);
  EXPECT_EQ(state.gimmick_parts.front().id, 0);
  // The find result is dereferenced directly, so ask only for ids that were installed.
  const auto part = [&](std::int32_t id) {
    return std::ranges::find(state.gimmick_parts, id, &world::GimmickParts::id)->parts;
  };
  using Pairs = std::vector<std::array<std::uint32_t, 2>>;
  EXPECT_EQ(part(4), (Pairs{{1, 2}}));
  // Both entries of kind 20 carry the numbers of row 20, so they merge into one gimmick with the
  // same pair twice. That is why 41 entries without a failed kind, less the leading one, give 40
  // gimmicks.
  EXPECT_EQ(part(20), (Pairs{{3, 4}, {3, 4}}));
  EXPECT_EQ(state.gimmick_parts.back().id, 20);
}

}  // namespace
}  // namespace tovel::combat
