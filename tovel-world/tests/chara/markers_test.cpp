/*
 * Checks what the world reads from dummy markers, save records and body tables: poses, creature
 * ids, timed events, firefly spawns, and the loading of enemy and creature bodies. marker_file
 * builds a small model file in memory, so each test decides which names exist and which are
 * missing. The loading tests pass in a loader that records what it was asked for, which shows when
 * a body is reused. CreatureTown bundles the town, table, save and body slots that make_creature
 * needs, and its slots persist between calls so that sharing can be seen.
 */
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <map>

#include "float_bits.h"
#include "marker_fixtures.h"
#include "moggle/moggle_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/world/chara/markers.h"
#include "tovel/world/chara/markers_bodies.h"

namespace tovel::chara {
namespace {

using test::bits;
using world::testing::marker_file;

TEST(Markers, DummyPoseTakesTheRotationByItsKindWord) {
  // Each entry is a name, a position, a kind word and a rotation in degrees; the last two may be
  // left out.
  const auto file = marker_file({{"DMY_a", {1, 2, 3}, 1, {180, 90, 0}},
                                 {"DMY_b", {4, 5, 6}, 3, {180, 0, 0}},
                                 {"DMY_c", {7, 8, 9}, 0, {180, 0, 0}}});
  // Rotations are compared as bit patterns, so the expected value goes through ps2f in the same
  // order, multiply and then divide.
  const std::uint32_t pi = ps2f::div(ps2f::mul(0x40490FDBu, bits(180.0f)), 0x43340000u);
  struct Case {
    const char* name;
    bool deg;
    bool found;
    std::uint32_t rot_x;
  } cases[] = {
      {"DMY_a", false, true, pi}, {"DMY_a", true, true, pi},  // kind 1: both take it
      {"DMY_b", false, true, 0},  {"DMY_b", true, true, pi},  // kind 3: only the low-bit test
      {"DMY_c", false, true, 0},  {"DMY_c", true, true, 0},   // kind 0: neither
      {"DMY_d", false, false, 0}, {"DMY_d", true, false, 0},  // missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DummyPose p = c.deg ? dummy_pose_deg(*file, c.name) : dummy_pose(*file, c.name);
    EXPECT_EQ(p.found, c.found);
    EXPECT_EQ(p.rotation[0], c.rot_x);
    if (!c.found) {
      // A miss must equal a default pose in every field, not just have found cleared.
      EXPECT_EQ(p, DummyPose{});
    } else {
      EXPECT_EQ(p.position.w, ps2f::kOne);
    }
  }
  EXPECT_EQ(dummy_pose(*file, "DMY_a").position, (ps2f::Vec4{bits(1), bits(2), bits(3), ps2f::kOne}));
}

TEST(Markers, NameWithoutDummyEntryIsNotFound) {
  auto file = marker_file({{"DMY_a", {1, 2, 3}}});
  // Puts the name in the object index without a dummy entry behind it, so finding the name alone
  // is not enough.
  file->index.objects.push_back({"DMY_bare", 0});
  EXPECT_FALSE(dummy_pose(*file, "DMY_bare").found);
  EXPECT_FALSE(marker_position(*file, "DMY_bare"));
  EXPECT_EQ(*marker_position(*file, "DMY_a"), (ps2f::Vec4{bits(1), bits(2), bits(3), ps2f::kOne}));
}

TEST(Markers, DuplicateNamesTakeTheFirst) {
  const auto file = marker_file({{"DMY_a", {1, 0, 0}}, {"DMY_a", {2, 0, 0}}});
  EXPECT_EQ(dummy_pose(*file, "DMY_a").position.x, bits(1.0f));
}

TEST(Markers, AreaMarkerStopsAt32) {
  std::vector<std::string> owned;
  for (int i = 0; i < 40; ++i) owned.push_back(fmt::format("DMY_marker{:02}", i));
  // The views point into the strings of owned, so they are taken after the last push_back; growing
  // the vector later would move the strings and leave the views dangling.
  std::vector<std::string_view> names(owned.begin(), owned.end());
  const auto file = marker_file({{"DMY_marker32", {32, 0, 0}}, {"DMY_marker33", {33, 0, 0}}});
  EXPECT_TRUE(area_marker(*file, names, 32).found);
  // Marker 33 is both in the file and in the names, so the limit alone rejects it. The next check
  // fails for another reason: index 32 lies past a list of 20 names.
  EXPECT_FALSE(area_marker(*file, names, 33).found);
  EXPECT_FALSE(area_marker(*file, std::span(names).first(20), 32).found);
  // Only the low 16 bits of n count.
  EXPECT_TRUE(area_marker(*file, names, 0x10020).found);
}

// Writes one record: the stage at byte 0, six filler words at bytes 2 to 13, three flags at 14, 16
// and 18, and a 32-bit value at 20. The filler and the last value are nonzero so that a stray or
// missing clear shows up in the byte comparison.
void creature_put_record(SaveData& save, std::size_t k, std::uint16_t stage, std::uint16_t f1, std::uint16_t f2,
                std::uint16_t f3) {
  const std::size_t at = kCreatureRecords + kCreatureRecordSize * k;
  save.set_u16(at, stage);
  for (std::size_t w = 1; w < 7; ++w) save.set_u16(at + 2 * w, static_cast<std::uint16_t>(0x1100 + w));
  save.set_u16(at + 14, f1);
  save.set_u16(at + 16, f2);
  save.set_u16(at + 18, f3);
  save.set_u32(at + 20, 0xCAFEF00Du);
}

TEST(Markers, CreatureIdsOfARecord) {
  struct Case {
    const char* name;
    std::int32_t k;
    std::uint16_t stage, f1, f2, f3;
    std::vector<std::int32_t> ids;
    bool reset;
  } cases[] = {
      {"record 2, stage 1, all flags", 2, 1, 1, 1, 1, {145, 148, 149, 155}, false},
      {"record 0 gives nothing", 0, 1, 1, 1, 1, {}, false},
      {"a negative record", -3, 1, 1, 1, 1, {}, false},
      {"record 7 reads record 4, first flag only", 7, 2, 1, 1, 1, {145, 156}, false},
      {"stage 4 with a flag clear resets", 3, 4, 1, 0, 1, {145, 151, 154}, true},
      {"stage 4 with every flag", 3, 4, 1, 1, 1, {145, 150, 151}, false},
      {"stage 5", 1, 5, 0, 0, 1, {147}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveData save = SaveData::zeroed();
    // Mirrors the upper clamp, so k = 7 is written to record 4. Negative k yields no ids, and 0
    // here merely gives the test a valid place to write.
    const std::size_t record = c.k > 4 ? 4 : c.k < 0 ? 0 : static_cast<std::size_t>(c.k);
    creature_put_record(save, record, c.stage, c.f1, c.f2, c.f3);
    // creature_ids may change the save, so the expected bytes come from a copy taken before the
    // call.
    const SaveData before = save;
    EXPECT_EQ(creature_ids(save, c.k), c.ids);
    const std::size_t at = kCreatureRecords + kCreatureRecordSize * record;
    for (std::size_t b = 0; b < SaveData::kSize; ++b) {
      const bool in_words = b >= at && b < at + 14;
      // A reset clears the stage and the six words, bytes 0 to 13 of the record, and keeps the
      // flags. The rest of the save must stay as it was in all cases.
      const std::uint8_t want = c.reset && in_words ? 0 : before.bytes()[b];
      ASSERT_EQ(save.bytes()[b], want) << "byte " << b;
    }
  }
}

TEST(Markers, PeriodicEventFiresOncePerPeriod) {
  const std::array<TimedEvent, 1> entries{{{2, {7, 9}, 10, 5, 50, 0x55, {1, 2}}}};
  // Carried across the whole loop, since the function uses it to remember earlier firings.
  std::array<std::int32_t, 1> last{-1};
  std::vector<std::int16_t> fired;
  for (std::int16_t frame = 5; frame <= 30; ++frame) {
    // The event fires although plain events are switched off, because it has a period. Kind 2 is
    // due in mode 3 here, while kind 3 is due in mode 2 in the next test.
    const auto due = due_timed_events(entries, last, false, {3, frame});
    if (!due.empty()) {
      fired.push_back(frame);
      EXPECT_EQ(due[0], (DueEvent{{1, 2}, 0, 0x55, {7, 9}}));
    }
  }
  EXPECT_EQ(fired, (std::vector<std::int16_t>{5, 15, 25}));
}

TEST(Markers, TimedEventWindowsAndModes) {
  // The window includes both ends: first and last frame 6 still lets frame 6 through, and a last
  // frame of 9 shuts out frame 10.
  struct Case {
    const char* name;
    TimedEvent e;
    TimedState state;
    bool plain;
    std::size_t due;
  } cases[] = {
      {"kind 3 matches mode 2", {3, {}, 0, 0, 9, 0, {}}, {2, 4}, true, 1},
      {"kind 1 needs mode 1", {1, {}, 0, 0, 9, 0, {}}, {2, 4}, true, 0},
      {"plain events need fire_plain", {1, {}, 0, 0, 9, 0, {}}, {1, 4}, false, 0},
      {"outside the window", {1, {}, 0, 0, 9, 0, {}}, {1, 10}, true, 0},
      {"signed window", {1, {}, 0, -5, -1, 0, {}}, {1, -3}, true, 1},
      {"a period on a one-frame window", {1, {}, 4, 6, 6, 0, {}}, {1, 6}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts afresh for each case, so that no firing carries over into the next one.
    std::array<std::int32_t, 1> last{-1};
    EXPECT_EQ(due_timed_events(std::span(&c.e, 1), last, c.plain, c.state).size(), c.due);
  }
  // Only the first min(entries, last_fired) entries are looked at.
  const std::array<TimedEvent, 2> two{{{1, {}, 0, 0, 9, 0, {}}, {1, {}, 0, 0, 9, 0, {}}}};
  std::array<std::int32_t, 1> one{-1};
  EXPECT_EQ(due_timed_events(two, one, true, {1, 1}).size(), 1u);
}

TEST(Markers, FireflySpawnDrawsSixTimes) {
  const ps2f::Vec4 centre{bits(1000.0f), bits(-2000.0f), bits(77.0f), ps2f::kOne};
  // Equal seeds and counts must give equal fireflies. The count starts at 3 to show that six draws
  // are added to it, making 9, and not that it is set to 6.
  Rng a{12345, 3}, b{12345, 3};
  const Firefly f = spawn_firefly(a, centre);
  EXPECT_EQ(f, spawn_firefly(b, centre));
  EXPECT_EQ(a.count, 9u);
  // Replays the draws from the same seed. The count differs from that of the first generator, so
  // it has no part in the values drawn.
  Rng check{12345, 0};
  std::array<std::uint32_t, 6> r{};
  for (auto& v : r) v = check.next();
  EXPECT_EQ(a.seed, r[5]);
  // The order of the draws is part of the result: timer 10 to 29, counter 0 to 99, life 220 to
  // 419, then x, y and z. Swapping two draws would change the firefly for a given seed.
  EXPECT_EQ(f.timer, static_cast<std::int32_t>(r[0] % 20 + 10));
  EXPECT_EQ(f.counter, r[1] % 100);
  EXPECT_EQ(f.life, static_cast<std::int32_t>(r[2] % 200 + 220));
  // The offset runs from -250 to 249, so x lands between 750 and 1249 around a centre of 1000. The
  // height below is taken from its draw alone, 0 to 99, without the centre's z.
  EXPECT_EQ(f.position.x, ps2f::add(ps2f::from_i32(static_cast<std::int32_t>(r[3] % 500) - 250), centre.x));
  EXPECT_EQ(f.position.y, ps2f::add(ps2f::from_i32(static_cast<std::int32_t>(r[4] % 500) - 250), centre.y));
  EXPECT_EQ(f.position.z, ps2f::from_i32(static_cast<std::int32_t>(r[5] % 100)));
  EXPECT_EQ(f.home, centre);
  EXPECT_EQ(f.size, bits(1.5f));
  EXPECT_EQ(f.range, bits(15.0f));
  EXPECT_EQ(f.velocity, (ps2f::Vec4{0, 0, ps2f::kOne, 0}));
  EXPECT_EQ(f.wander, 0u);
  // A different seed moves it.
  Rng c{12346, 0};
  EXPECT_FALSE(spawn_firefly(c, centre) == f);
}

TEST(EnemyBodies, LoadsEachMissingRowOnceInOrder) {
  EnemyBodies list;
  auto row3 = std::make_unique<world::EnemyBody>();
  row3->row = 3;
  list.bodies.push_back(std::move(row3));
  std::vector<std::int32_t> asked;
  const EnemyBodyLoader load = [&](std::int32_t row) -> world::Made<world::EnemyBody> {
    asked.push_back(row);
    if (row == 9) return std::unexpected(std::string("enemyTbl row 9"));
    world::EnemyBody body;
    body.row = row;
    // A separate file per body lets the model pointer in an entry be matched to the body it came
    // from.
    body.main.file = std::make_shared<desktop::QrsFile>();
    return body;
  };
  const EnemyPlacement placements[] = {{7, true}, {3, true}, {7, true}, {5, false}, {9, true}, {1, true}};
  load_enemy_bodies(list, load, placements);
  // Row 3 is there already, 5 is no enemy, 9 fails and is left out.
  EXPECT_EQ(asked, (std::vector<std::int32_t>{1, 7, 9}));
  ASSERT_EQ(list.bodies.size(), 3u);
  EXPECT_EQ(list.bodies[1]->row, 1);
  EXPECT_EQ(list.bodies[2]->row, 7);
  // Bodies 1 and 7 get entries; row 3 was put in by hand and gets none from this pass.
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[1].tag, 2u);
  EXPECT_EQ(list.entries[1].id, 7);
  EXPECT_EQ(list.entries[1].model, list.bodies[2]->main.file);
  // A second pass loads nothing again.
  load_enemy_bodies(list, load, placements);
  // The failure of row 9 is not remembered, so it is tried again, while rows 1 and 7 are found in
  // the list.
  EXPECT_EQ(asked, (std::vector<std::int32_t>{1, 7, 9, 9}));
}

TEST(Creatures, MarkerAndBodySlotByKind) {
  struct Case {
    std::int32_t kind, slot;
    std::string_view marker;
  } cases[] = {{145, 0, "DMY_cdog0"},     {146, 0, "DMY_cdog1"},     {150, 2, "DMY_cdog1"},
               {151, 2, "DMY_cdog2"},     {153, 3, "DMY_cdog2"},     {154, 1, "DMY_marker34"},
               {155, 2, "DMY_marker27"},  {156, 3, "DMY_marker118"}, {157, 0, "DMY_marker01"},
               {157, 4, "DMY_marker01"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(creature_marker(c.kind, c.slot), c.marker);
  }
  // The last character picks the slot: b is 0, a is 1, and digits from 2 up give the digit plus
  // one, so 9 gives 10. Digits 0 and 1 and unknown names share slot 2.
  EXPECT_EQ(creature_body_slot("cdogbodb"), 0u);
  EXPECT_EQ(creature_body_slot("cdogboda"), 1u);
  EXPECT_EQ(creature_body_slot("cdogbod0"), 2u);
  EXPECT_EQ(creature_body_slot("cdogbod2"), 3u);
  EXPECT_EQ(creature_body_slot("cdogbod9"), 10u);
  EXPECT_EQ(creature_body_slot("cdogbod1"), 2u);
  EXPECT_EQ(creature_body_slot("horse"), 2u);
}

// A town with the three creature dummies and a table whose row n is character 145 + n,
// with its body file.
struct CreatureTown {
  std::shared_ptr<desktop::QrsFile> town =
      marker_file({{"DMY_cdog0", {10, 0, 0}}, {"DMY_cdog1", {20, 0, 0}, 1, {0, 0, 90}}, {"DMY_cdog2", {30, 0, 0}}});
  std::shared_ptr<moggle::MoggleTable> table = std::make_shared<moggle::MoggleTable>();
  SaveData save = SaveData::zeroed();
  CreatureBodies bodies;
  std::map<std::string, int, std::less<>> loads;
  std::string failing;

  CreatureTown() {
    // Skips the digit 1: row 0 is cdogbod0, row 1 is cdogbod2, and row 5, character 150, is
    // cdogbod6.
    for (std::int16_t n = 0; n < 9; ++n)
      table->rows.push_back({"cdogbod" + std::to_string(n == 0 ? 0 : n + 1) + ".qrs", "", "",
                             static_cast<std::int16_t>(145 + n), {}});
    table->rows[6].file = "saddle.qrs";
  }
  // Holds plain pointers into this object, so it is built anew for each call; after town is
  // replaced, an older set of inputs would point at the former file.
  CreatureInputs inputs() {
    CreatureInputs in;
    in.town = town.get();
    in.table = table;
    in.save = &save;
    in.bodies = &bodies;
    in.load = [this](std::string_view file, std::string_view object) -> std::expected<moggle::PropRef, std::string> {
      EXPECT_EQ(object, "CMP_trall");
      // Counted before the failure check, so failed loads are counted too.
      ++loads[std::string(file)];
      if (file == failing) return std::unexpected(std::string("no file ") + std::string(file));
      return moggle::testing::clip_prop({"ANM_cdg0nut0", "ANM_cdg6nut0", "ANM_cdg7nut0"});
    };
    return in;
  }
};

TEST(Creatures, MakeCreatureAtItsDummy) {
  CreatureTown t;
  // Kind 150 (form 5) at "DMY_cdog1", turned by its kind-1 rotation, in body "cdogbod6".
  auto made = make_creature(t.inputs(), 150, 2, 7);
  ASSERT_TRUE(made);
  // Two layers are checked: the outer one tells of a load error, the inner one of whether there is
  // a creature at all.
  ASSERT_TRUE(*made);
  const Creature& c150 = **made;
  EXPECT_EQ(c150.marker, "DMY_cdog1");
  EXPECT_EQ(c150.moggle.position, moggle::testing::point(20, 0));
  const auto turned = dummy_pose_deg(*t.town, "DMY_cdog1").rotation;
  // Guards the comparison below, which would prove little if the rotation were zero.
  EXPECT_NE(turned[2], 0u);
  EXPECT_EQ(c150.moggle.rotation, (ps2f::Vec4{turned[0], turned[1], turned[2], 0}));
  EXPECT_EQ(c150.moggle.form, 5);
  // The name cdogbod6 has body slot 7, and the numbered bodies begin at slot 2, hence index 5.
  EXPECT_EQ(c150.moggle.small, t.bodies.numbered[5]);
  EXPECT_EQ(t.loads["cdogbod6"], 1);
  // Kind 151 at "DMY_cdog2"; its body file is none of the creature bodies: slot 0's.
  made = make_creature(t.inputs(), 151, 2, 7);
  ASSERT_TRUE(made && *made);
  EXPECT_EQ((*made)->marker, "DMY_cdog2");
  EXPECT_EQ((*made)->moggle.small, t.bodies.numbered[0]);
  EXPECT_EQ(t.loads["cdogbod0"], 1);
  // Kind 145 shares the body slot 0 just loaded.
  made = make_creature(t.inputs(), 145, 2, 7);
  ASSERT_TRUE(made && *made);
  EXPECT_EQ(t.loads["cdogbod0"], 1);
}

TEST(Creatures, MissesAndLoadErrors) {
  CreatureTown t;
  // No "DMY_marker27" in this town, no record for kind 160, and a kind below the first.
  EXPECT_FALSE(*make_creature(t.inputs(), 155, 2, 0));
  t.town = marker_file({{"DMY_cdog0", {10, 0, 0}}, {"DMY_marker01", {0, 0, 0}}});
  EXPECT_FALSE(*make_creature(t.inputs(), 160, 0, 0));
  EXPECT_FALSE(*make_creature(t.inputs(), 144, 0, 0));
  // The first special slot is never loaded here: empty, no creature.
  t.table->rows[0].file = "cdogbodb.qrs";
  EXPECT_FALSE(*make_creature(t.inputs(), 145, 0, 0));
  // None of the misses above got as far as calling the loader.
  EXPECT_TRUE(t.loads.empty());
  // A failed load answers the loader's text and leaves the slot empty.
  t.table->rows[0].file = "cdogboda";
  t.failing = "cdogboda";
  EXPECT_EQ(make_creature(t.inputs(), 145, 0, 0).error(), "no file cdogboda");
  EXPECT_FALSE(t.bodies.special[1]);
}

}  // namespace
}  // namespace tovel::chara
