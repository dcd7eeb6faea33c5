/*
 * Checks hit views, the model cache, enemy bodies, restocking and area records against small
 * hand-made inputs. Recording doubles for the hit set, the file loader and the restock sides note
 * the calls they receive, so several tests compare which calls were made and in what order as well
 * as the results. The table-driven tests build fresh objects for each row and trace the row's name
 * or kind, so rows can be added or reordered freely. The cache and enemy body tests are sequences
 * instead, where later checks lean on earlier loads and on shared rows.
 */
#include <gtest/gtest.h>

#include <map>

#include "archive_builder.h"
#include "hit_fakes.h"
#include "npc_fixtures.h"
#include "qrs_builder.h"
#include "tovel/data/area.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/hit_view.h"
#include "tovel/world/props.h"

namespace tovel::world {
namespace {

using testing::RecordingHitSet;

TEST(HitViews, AStruckViewLeavesTheHitSet) {
  struct Case {
    const char* name;
    bool active;
    // The bits of a float: 0x3F800000 is 1.0 and 0x80000000 is negative zero, which must count as
    // zero although its bits are not all clear.
    std::uint32_t value;
    // The last of these is the value expected afterwards. Kind 4 and state 1 give 0xFFFF, states 2
    // and 4 of kind 0 give 12, and a view that is not struck keeps the 7 set below.
    std::uint16_t kind, state, previous;
    bool struck;
  } cases[] = {
      {"kind 4", true, 0x3F800000u, 4, 2, 0xFFFF, true},
      {"state 2", true, 0x3F800000u, 0, 2, 12, true},
      {"state 4", true, 0x3F800000u, 0, 4, 12, true},
      {"state 1", true, 0x3F800000u, 0, 1, 0xFFFF, true},
      {"inactive", false, 0x3F800000u, 0, 2, 7, false},
      {"zero value", true, 0x80000000u, 0, 2, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHitSet hits;
    HitView view;
    view.active = c.active;
    view.value = c.value;
    view.kind = c.kind;
    view.state = c.state;
    view.previous = 7;
    view.value_a = view.value_b = 3;
    view.hit_byte = 1;
    view.last = 1;
    view.entry.id = 42;
    // The entry is really added to the set, so the checks can compare its registered mark with the
    // set's own list.
    hits.add_body(view.entry);
    hit_view_struck(view, hits);
    EXPECT_EQ(view.previous, c.previous);
    EXPECT_EQ(view.state, c.struck ? HitView::kStruck : c.state);
    EXPECT_EQ(view.entry.registered, c.struck ? 0 : 1);
    EXPECT_EQ(hits.entries.empty(), c.struck);
    EXPECT_EQ(view.value_a, c.struck ? 0 : 3);
    EXPECT_EQ(view.last, 0);  // no turn record
  }
  // With a turn record present, last stays 1, where the cases above expect it cleared even for
  // views that were not struck.
  RecordingHitSet hits;
  HitView turning;
  turning.turn = TurnEffect{1, 0, 0, 0};
  turning.last = 1;
  hit_view_struck(turning, hits);
  EXPECT_EQ(turning.last, 1);
}

// Views start in state 5. Rise leads to 2, down to 14 and gone to 13, while a turn alone leaves
// the state as it was.
TEST(HitViews, FlagsTurnRaiseDownOrRemove) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::uint16_t kind;
    bool registered_before;
    std::uint16_t state;
    bool registered_after;
    // The registration calls expected, in order. The list is empty when the entry is already as
    // wanted, so a second rise adds nothing twice and a down of an unregistered entry removes
    // nothing.
    std::vector<std::string> calls;
  } cases[] = {
      {"rise registers kind 0", hit_flag::kRise, 0, false, 2, true, {"add"}},
      {"rise keeps a registered one", hit_flag::kRise, 0, true, 2, true, {}},
      {"rise of another kind", hit_flag::kRise, 3, false, 2, false, {}},
      {"down", hit_flag::kDown, 0, true, 14, false, {"remove"}},
      {"gone", hit_flag::kGone, 0, true, 13, false, {"remove"}},
      {"down when not registered", hit_flag::kDown, 0, false, 14, false, {}},
      {"turn alone", hit_flag::kTurn, 0, true, 5, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHitSet hits;
    HitView view;
    view.kind = c.kind;
    view.state = 5;
    view.entry.id = 9;
    // Marked by hand without calling the set, so the recorded calls are only those hit_view_apply
    // makes.
    view.entry.registered = c.registered_before ? 1 : 0;
    view.heading = 0x3FC90FDBu;  // pi / 2
    // The optional must hold a record here, because the checks below read through it in every
    // case.
    view.turn = TurnEffect{};
    hit_view_apply(view, c.flags, hits);
    EXPECT_EQ(view.state, c.state);
    EXPECT_EQ(view.entry.registered != 0, c.registered_after);
    std::vector<std::string> calls;
    for (const auto& call : hits.registrations()) calls.push_back(call.what);
    EXPECT_EQ(calls, c.calls);
    if (c.flags & hit_flag::kTurn) {
      EXPECT_EQ(view.turn->flag, 1);
      EXPECT_EQ(view.turn->speed, 64u);
      // A quarter turn, pi / 2, becomes 16384, which makes a full turn 65536. The margin of 1
      // allows for rounding from the float.
      EXPECT_NEAR(view.turn->angle, 16384, 1);
    } else {
      EXPECT_EQ(view.turn->flag, 0);
    }
  }
}

TEST(ModelCache, SharesLoadedFilesAndCachesNoFailure) {
  test::QrsBuilder good("npc_a");
  good.object("CMP_trall");
  auto archive = Archive::open(test::ArchiveBuilder().add("npc_a.qrs", good.build()).build());
  ASSERT_TRUE(archive);
  ModelCache cache;
  auto first = load_model_cached(cache, **archive, "npc_a");
  ASSERT_TRUE(first) << first.error();
  auto again = load_model_cached(cache, **archive, "npc_a");
  ASSERT_TRUE(again);
  // Equal pointers show that the second load hands out the first one's object and not an equal
  // copy.
  EXPECT_EQ(first->get(), again->get());
  auto missing = load_model_cached(cache, **archive, "npc_b");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("npc_b"), std::string::npos);
  // The failed name must leave no entry, or a failure would be remembered as if it were a loaded
  // file.
  EXPECT_EQ(cache.files.size(), 1u);
  EXPECT_FALSE(cache.files.contains("npc_b"));
}

// An in-memory source of enemy files. Names are noted before the lookup, so failed requests appear
// in the list too. The loader captures this object's address and must not outlive it.
struct EnemyFiles {
  std::map<std::string, QrsShare> files;
  std::vector<std::string> asked;
  CachedLoader loader() {
    return [this](std::string_view name) -> Made<QrsShare> {
      asked.emplace_back(name);
      const auto it = files.find(std::string(name));
      if (it == files.end()) return std::unexpected("not found: " + std::string(name));
      return it->second;
    };
  }
};

TEST(EnemyBodies, RowsAliasesPalettesAndSecondParts) {
  EnemyFiles files;
  files.files["egm_bat"] = testing::clip_model({}, {"CMP_trall", "MAT_clut", "clt_bat2", "MAT_clut2", "CLT_egmfrod1c1"});
  files.files["egmxbat"] = testing::clip_model({}, {"CMP_trall"});
  files.files["egm_bare"] = testing::clip_model({}, {"MAT_clut"});
  // With 158 rows the last valid index is 157, which makes 158 the first one out of range in the
  // checks below.
  std::vector<EnemyRow> rows(158);
  // The table's spelling differs from the files': EGM_BAT.BIN is asked for as egm_bat, and
  // CLT_BAT2 has to find clt_bat2.
  rows[0] = {"EGM_BAT.BIN", std::string("CLT_BAT2"), 0, 0, 0};
  rows[1] = {"", std::nullopt, EnemyRow::kAlias, 0, 0};
  // An alias whose target lies just past the end of the table.
  rows[2] = {"", std::nullopt, EnemyRow::kAlias, 158, 0};
  rows[3] = {"EGM_BARE.BIN", std::nullopt, 0, 0, 0};
  rows[4] = {"EGM_BAT.BIN", std::string("CLT_NONE"), 0, 0, 0};
  rows[155] = {"EGM_BAT.BIN", std::nullopt, 0, 0, 10};
  rows[157] = {"EGM_BAT.BIN", std::nullopt, 0, 0, 9};

  auto plain = build_enemy_body(files.loader(), rows, 0);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->main.swaps, (std::vector<MaterialSwap>{{"MAT_clut", "clt_bat2"}}));
  EXPECT_EQ(plain->swap_count, 1u);
  EXPECT_FALSE(plain->second);
  // Checked before any other build, while the list can hold only this row's requests: one file,
  // and no try for a second part.
  EXPECT_EQ(files.asked, std::vector<std::string>{"egm_bat"});

  auto aliased = build_enemy_body(files.loader(), rows, 1);
  ASSERT_TRUE(aliased) << aliased.error();
  EXPECT_EQ(aliased->alias_row, 0);
  ASSERT_TRUE(aliased->second);
  EXPECT_EQ(aliased->second->file, files.files["egmxbat"]);
  // Row 0 lends its model but not its palette: row 1 names none, so nothing is swapped.
  EXPECT_TRUE(aliased->main.swaps.empty());

  auto staff = build_enemy_body(files.loader(), rows, 155);
  ASSERT_TRUE(staff);
  // Rows 155 and 157 use the same file and differ in row number and last field; only the first
  // gets the MAT_clut2 swap.
  EXPECT_EQ(staff->main.swaps, (std::vector<MaterialSwap>{{"MAT_clut2", "CLT_egmfrod1c1"}}));
  auto other_kind = build_enemy_body(files.loader(), rows, 157);
  ASSERT_TRUE(other_kind);
  EXPECT_TRUE(other_kind->main.swaps.empty());

  EXPECT_EQ(build_enemy_body(files.loader(), rows, 158).error(), "enemyTbl row 158");
  EXPECT_EQ(build_enemy_body(files.loader(), rows, -1).error(), "enemyTbl row -1");
  // The error names the alias's target, 158, and not row 2 that was asked for.
  EXPECT_EQ(build_enemy_body(files.loader(), rows, 2).error(), "enemyTbl row 158");
  // A file without the model and, next, a palette the file lacks both fail the build, with the
  // missing name as the error.
  EXPECT_EQ(build_enemy_body(files.loader(), rows, 3).error(), "CMP_trall");
  EXPECT_EQ(build_enemy_body(files.loader(), rows, 4).error(), "clt_none");
  rows[5] = {"EGM_GONE.BIN", std::nullopt, 0, 0, 0};
  EXPECT_EQ(build_enemy_body(files.loader(), rows, 5).error(), "not found: egm_gone");
}

class RecordingRestock final : public RestockSides {
 public:
  std::vector<std::string> calls;
  void battle(SaveData&, std::uint8_t volume) override { calls.push_back(fmt::format("battle {}", volume)); }
  void world(SaveData&, std::uint8_t volume, std::int32_t value, Lcg64&) override {
    calls.push_back(fmt::format("world {} {}", volume, value));
  }
};

// Kind 1 restocks the world side alone, kind 2 the battle side and then the world side, and kinds
// 0 and 3 neither. Comparing whole lists also fixes the order.
TEST(Restock, KindsChooseTheSidesInOrder) {
  struct Case {
    std::int32_t kind;
    std::vector<std::string> calls;
  } cases[] = {{0, {}}, {1, {"world 2 7"}}, {2, {"battle 2", "world 2 7"}}, {3, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    RecordingRestock sides;
    SaveData save = SaveData::zeroed();
    Lcg64 random;
    restock_on_entry(sides, c.kind, save, 2, 7, random);
    EXPECT_EQ(sides.calls, c.calls);
  }
}

TEST(AreaRecords, PartyFieldsCountTwoAndCodeTheirLetter) {
  // By the expected columns, 40 becomes the override level, 77 the level word and 5 the special
  // value. Without a special area these are 255, 0 and 2.
  const SpecialArea special{1, 40, 77, 5};
  struct Case {
    const char* name;
    std::uint32_t field_type;
    std::uint32_t code;
    bool with_special;
    std::uint8_t save_byte;
    // Type 4 turns a letter into the code -2 and sets the party flag, while type 2 keeps the
    // letter itself as the code. In the type 4 rows a set save byte gives the colour 3, even over
    // the special area's 5.
    std::int32_t out_code, count, colour, level_word, override_level;
    std::uint8_t party;
  } cases[] = {
      {"type 4 with a letter", 4, 'G', true, 0, -2, 2, 5, 77, 40, 1},
      {"type 4 without", 4, 0, false, 0, 0, 2, 2, 0, 255, 0},
      {"type 4 without, save byte set", 4, 0, false, 1, 0, 2, 3, 0, 255, 0},
      {"type 4 with a letter, save byte set", 4, 'G', true, 1, -2, 2, 3, 77, 40, 1},
      {"type 2 with a letter", 2, '/', true, 0, '/', 1, 5, 77, 40, 0},
      {"type 2 with a letter, no special", 2, '/', false, 0, '/', 1, 2, 0, 255, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AreaInfo area;
    area.words = {1, 2, 3};
    area.seed = 1002003;
    area.field_type = c.field_type;
    area.code = c.code;
    area.dungeon_size = 6;
    const auto s = c.with_special ? std::optional(special) : std::nullopt;
    const AreaRecord r = area_record_of(area, 9, true, s, c.save_byte);
    EXPECT_EQ(r.code, c.out_code);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.special_value, c.colour);
    EXPECT_EQ(r.level_word, c.level_word);
    EXPECT_EQ(r.override_level, c.override_level);
    EXPECT_EQ(r.party_flag, c.party);
    EXPECT_EQ(r.dungeon_type, 9);
    EXPECT_EQ(r.special_flag, 1);
    EXPECT_EQ(r.seed, 1002003);
    EXPECT_EQ(r.rank, 6);
    // Refreshing with the same special area and save byte must change nothing.
    EXPECT_EQ(area_record_refresh(r, s, c.save_byte), r);
  }
  AreaInfo area;
  area.field_type = 2;
  const AreaRecord plain = area_record_of(area, 0, false, std::nullopt, 0);
  // Rebasing puts a new letter and special area on a finished record and keeps its field type.
  const AreaRecord rebased = area_record_rebase(plain, 'G', special, 0);
  EXPECT_EQ(rebased.code, 'G');
  EXPECT_EQ(rebased.special_value, 5);
  EXPECT_EQ(rebased.field_type, 2u);
}

TEST(AreaRecords, WordsThatMakeNoAreaGiveNoRecord) {
  const AreaTable empty;
  bool asked = false;
  // The empty table yields no area, so the special area callback must not run; the flag it would
  // set proves that.
  EXPECT_FALSE(area_record_from_words(empty, {{1, 2, 3}, 0, false, 0, false}, [&](std::int32_t, bool) {
    asked = true;
    return std::optional<SpecialArea>{};
  }));
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace tovel::world
