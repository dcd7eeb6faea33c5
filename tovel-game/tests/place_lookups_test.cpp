/*
 * Builds one synthetic disc for the whole suite and checks how area numbers and keyword triples
 * turn into gate areas, and how that result reaches the save, the session's place, the restock and
 * the journal. The lookups take a disc path, a disc source or an already loaded table. The disc
 * registration, the known table rows and the log are shared by the whole process, so the fixture
 * sets them up, puts them back and empties the log before each test.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "container_builder.h"
#include "dungeon_blob.h"
#include "iso_builder.h"
#include "placement_builder.h"
#include "tovel/data/area.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/gcmn.h"
#include "tovel/data/log.h"
#include "tovel/data/store.h"
#include "tovel/desktop/save_context.h"
#include "tovel/events/journal.h"
#include "tovel/game/area_entry.h"
#include "tovel/game/place_lookups.h"
#include "tovel/world/props.h"
#include "tovel/game/session.h"

namespace tovel {
namespace {

// Brackmoore's tables, which no other test of the game's reads through the store.
const Volume kVolume = Volume::from_index(3);

// Area 20 is a keyword area on server 0; 21 names a word the keyword tables lack; 5 is a
// story area; 99 is no area at all.
test::AreaBlob area_blob() {
  test::AreaBlob blob;
  // Each word has a position in the triple and an id. Red, Blue and Moon stand at positions 0, 1
  // and 2, so area 20 comes out as the ids 1, 2, 3.
  blob.keywords = {{.word = "Red", .position = 0, .id = 1},
                   {.word = "Blue", .position = 1, .id = 2},
                   {.word = "Moon", .position = 2, .id = 3},
                   {.word = "Lost", .position = 0, .id = 4}};
  test::EventAreaRow keyword{.code = 20, .words = {"Red", "Blue", "Moon"}, .server = 0};
  // This comes back as the gate area's special_flag, which tells a keyword area from a story area
  // in the tests below.
  keyword.flag = 1;
  // Two of the three words exist at their positions; the single missing one is enough to make the
  // area an error.
  test::EventAreaRow missing{.code = 21, .words = {"Lost", "Gone", "Moon"}, .server = 0};
  blob.event_areas = {keyword, missing};
  // The volume's index counts from 0, while the number stored in the tables counts from 1: index 3
  // goes with number 4.
  blob.volume_num = 4;
  return blob;
}

class PlaceLookupsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The static makes the installation happen once per process, even when the suite is set up
    // again in a repeated run.
    static const bool installed = (log::install(*log::Filter::parse("warn")), true);
    (void)installed;
    // The table bytes and the row made from them are static, so they outlive this function; the
    // tear-down swaps the row for an empty list.
    static const std::vector<std::uint8_t> gcmn = test::synthetic_gcmn(kVolume);
    static const GcmnRow rows[1] = {test::gcmn_row_for(kVolume, gcmn)};
    set_known_gcmn_for_tests(rows);
    test::DungeonBlob dungeon;
    dungeon.volume_num = 4;
    disc_ = new std::filesystem::path(test::write_container(
        test::scratch_dir("place_lookups"), kVolume,
        {{"DATA/GCMN.PRG", gcmn},
         {"TOVEL/TABLES/area.bin", area_blob().bytes()},
         {"TOVEL/TABLES/dungeon.bin", dungeon.bytes()}}));
    // The area tables of the suites before are not this disc's.
    store::instance().forget_groups_for_tests();
    store::set_disc(kVolume, *disc_);
  }
  // Undoes the process-wide settings, so that suites running later do not look things up on this
  // disc.
  static void TearDownTestSuite() {
    store::instance().forget_groups_for_tests();
    store::set_disc(kVolume, std::nullopt);
    set_known_gcmn_for_tests({});
    delete disc_;
  }
  // Several tests compare the complete log, so lines from earlier tests must be gone before each
  // one starts.
  void SetUp() override { (void)log::ConsoleLog::take(); }

  // The gtest ASSERT macros need a function returning void, so a failure is recorded with EXPECT
  // and an empty static table is returned. The caller then still has a valid reference.
  static const AreaTable& table() {
    static const AreaTable none;
    auto source = open_disc_source(*disc_);
    EXPECT_TRUE(source);
    if (!source) return none;
    auto t = area_table_of(std::move(*source));
    EXPECT_TRUE(t) << t.error();
    return t ? **t : none;
  }
  // A zeroed save whose third word holds a known value, so that a test can tell whether
  // set_area_random changed it.
  static desktop::SaveContext save_with_mark(std::uint64_t word) {
    desktop::SaveContext s = desktop::SaveContext::from_data(std::make_unique<SaveData>(SaveData::zeroed()));
    s.words[2] = word;
    return s;
  }

  static std::filesystem::path* disc_;
};
std::filesystem::path* PlaceLookupsTest::disc_ = nullptr;

TEST_F(PlaceLookupsTest, GateAreasOfNumbersTellStoryAreasFromKeywordAreas) {
  const SaveData save = SaveData::zeroed();
  // This call goes through the disc path; the cases below use the loaded table. Both overloads
  // take the same number.
  auto keyword = gate_area_of_number(*disc_, 20, 0, save);
  ASSERT_TRUE(keyword) << keyword.error();
  ASSERT_TRUE(*keyword);
  EXPECT_EQ((*keyword)->words, (std::array<std::int32_t, 3>{1, 2, 3}));
  EXPECT_EQ((*keyword)->code, 20);
  EXPECT_EQ((*keyword)->special_flag, 1);

  // A story area and an unknown number both succeed with an empty result. An error is kept for an
  // area that should have words but whose words cannot be resolved.
  struct Case {
    const char* name;
    std::uint32_t number;
    std::string error;  // empty: no keyword area, and no error
  } kCases[] = {
      {"a story area", 5, ""},
      {"a number no area has", 99, ""},
      {"a special area whose word is missing", 21, "area 21: its words are not in the tables"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto r = gate_area_of_number(table(), c.number, 0, save);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_FALSE(*r);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
    }
  }
  auto unreadable = gate_area_of_number("/nonexistent/disc.iso", 20, 0, save);
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().starts_with("/nonexistent/disc.iso: ")) << unreadable.error();
}

TEST_F(PlaceLookupsTest, ByNumberAndByWordsGiveTheirErrorTexts) {
  const SaveData save = SaveData::zeroed();
  auto open = [] { return std::move(*open_disc_source(*disc_)); };
  auto by_number = gate_area_by_number(open(), 20, false);
  ASSERT_TRUE(by_number) << by_number.error();
  EXPECT_EQ(by_number->words, (std::array<std::int32_t, 3>{1, 2, 3}));
  // The flag stands for the save's switch byte: the plain colour value 3 instead of the
  // special area's own.
  EXPECT_EQ(by_number->special_value, 0);
  EXPECT_EQ(gate_area_by_number(open(), 20, true)->special_value, 3);
  // Unlike gate_area_of_number, this lookup has to produce an area, so a story area and an unknown
  // number are both errors with the same wording.
  EXPECT_EQ(gate_area_by_number(open(), 5, false).error(), "area 5: no words make it");
  EXPECT_EQ(gate_area_by_number(open(), 99, false).error(), "area 99: no words make it");

  auto words = area_of_words(*disc_, {1, 2, 3}, 0, save);
  ASSERT_TRUE(words) << words.error();
  EXPECT_EQ(*words, *by_number);
  // The id 9 is in no table. The message quotes the whole triple and does not say which word
  // failed.
  EXPECT_EQ(area_of_words(table(), {1, 2, 9}, 0, save).error(), "the words 1 2 9 are not all in their tables");
  EXPECT_EQ(area_of_words(table(), {-1, 2, 3}, 0, save).error(), "the words -1 2 3 are not all in their tables");
}

TEST_F(PlaceLookupsTest, AStoryAreaTakesTheGateAreaAsItsTemplate) {
  // The values differ from those of any area on the disc, so whatever turns up in the result was
  // taken from this template.
  GateArea from;
  from.words = {7, 8, 9};
  from.seed = 42;
  from.field_type = 3;
  const GateArea story = gate_area_for_number(table(), 5, from, SaveData::zeroed());
  EXPECT_EQ(story.code, 5);
  EXPECT_EQ(story.words, from.words);
  EXPECT_EQ(story.seed, 42);
  EXPECT_EQ(story.field_type, 3u);
  EXPECT_EQ(story.special_flag, 0);
  // A keyword area is built from the tables instead: its special flag is 1, where the story area
  // above had 0.
  EXPECT_EQ(gate_area_for_number(table(), 20, from, SaveData::zeroed()).special_flag, 1);
}

TEST_F(PlaceLookupsTest, TheAreaRandomWordFollowsTheChosenArea) {
  // The seed comes from the lookup itself, so the expected word does not depend on a number copied
  // into the test.
  const std::int32_t seed = gate_area_of_number(table(), 20, 0, SaveData::zeroed()).value()->seed;
  const std::uint64_t before = (std::uint64_t{5} << 32) | 77u;
  // The upper half goes up by 13, from 5 to 18, and the lower half changes from 77 to the area's
  // seed. The cast to 32 bits matters for a negative seed, whose sign would otherwise spread into
  // the upper half.
  const std::uint64_t after = (std::uint64_t{5 + 13} << 32) | static_cast<std::uint32_t>(seed);
  struct Case {
    const char* name;
    std::filesystem::path path;
    PlaceKey key;
    std::uint32_t number;
    std::uint64_t want;
  } kCases[] = {
      {"a keyword area by number", *disc_, {}, 20, after},
      {"the same area by its words", *disc_, {PlaceKey::kWords, {1, 2, 3}}, 0, after},
      {"a story area", *disc_, {}, 5, before},
      {"words that make no area", *disc_, {PlaceKey::kWords, {1, 2, 9}}, 0, before},
      {"an unreadable disc", "/nonexistent/disc.iso", {}, 20, before},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    desktop::SaveContext save = save_with_mark(before);
    set_area_random(c.path, c.key, c.number, 0, save);
    EXPECT_EQ(save.words[2], c.want);
  }
  // Finding no area is silent here, even for the unreadable disc: the word stays as it was and no
  // warning is logged.
  EXPECT_TRUE(log::ConsoleLog::take().empty());
}

TEST_F(PlaceLookupsTest, PreparingAPlaceSetsTheGateAreaAndThePlace) {
  GateArea earlier;
  earlier.words = {7, 8, 9};
  earlier.seed = 42;
  struct Case {
    const char* name;
    PlaceRecord record;
    // When no code is given, the expected one falls back to that of the earlier gate area, which
    // shows that it was left alone.
    std::optional<std::int32_t> code;  // the gate area's afterwards; none: unchanged
    bool words_kept;
    bool kept_area_dropped;
    std::vector<std::string> log;
  } kCases[] = {
      {"kind 2 changes only the place", {20, PlaceRecord::kNoArea, {1, 3, 20, 0, 1, -2}}, std::nullopt, true, false, {}},
      {"a story area keeps the gate area as its template", {5, 0, {1, 3, 5, 0, 1, -2}}, 5, true, true, {}},
      {"a keyword area keeps the first words", {20, 0, {1, 3, 20, 0, 1, -2}}, 20, true, true, {}},
      {"missing words leave the gate area", {21, 0, {1, 3, 21, 0, 1, -2}}, std::nullopt, true, false,
       {"WARN: area 21: its words are not in the tables"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Session session(SessionInputs{*disc_});
    SessionState& s = session.state();
    s.gate_area = earlier;
    // Parked floors are put in first, so that dropping them shows as a change to the empty
    // alternative.
    s.kept_area = world::ParkedFloors{};
    s.place.row = 0;
    s.place.room = 6;
    desktop::SaveContext save = save_with_mark(0);
    prepare_place(session, c.record, save);
    ASSERT_TRUE(s.gate_area);
    EXPECT_EQ(s.gate_area->code, c.code.value_or(earlier.code));
    // Area 20 has the words 1, 2, 3 on the disc, yet 7, 8, 9 must remain: preparing a place takes
    // over the new code but keeps the words and seed of the earlier gate area.
    EXPECT_EQ(s.gate_area->words, earlier.words);
    EXPECT_EQ(s.gate_area->seed, earlier.seed);
    EXPECT_EQ(std::holds_alternative<std::monostate>(s.kept_area), c.kept_area_dropped);
    EXPECT_EQ(s.place.kind, 1);
    EXPECT_EQ(s.place.place, 3);
    EXPECT_EQ(s.place.dungeon, static_cast<std::int32_t>(c.record.area));
    EXPECT_EQ(s.place.floor, 1);
    EXPECT_EQ(s.place.room, 6);  // below -1 keeps
    EXPECT_EQ(log::ConsoleLog::take(), c.log);
  }
}

class RecordingSides final : public world::RestockSides {
 public:
  std::vector<std::string> calls;
  void battle(SaveData&, std::uint8_t volume) override { calls.push_back(fmt::format("battle {}", volume)); }
  void world(SaveData&, std::uint8_t volume, std::int32_t server, Lcg64& random) override {
    calls.push_back(fmt::format("world {} {} {}", volume, server, random.state));
    // Moving the state on by one shows whether the generator is written back to the save: 50
    // becomes 51 when the world side ran and stays 50 when it did not.
    random.state += 1;
  }
};

TEST_F(PlaceLookupsTest, TheEntryRestocksByTheChangeOfPlace) {
  // Entering a town from a field restocks battle and then world, entering a field from a town
  // restocks world alone, and a dungeon restocks nothing. In "world 3 2 50" the numbers are the
  // volume index, the place's row as the server, and the save's random word. An unreadable disc
  // calls neither side and logs one warning.
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::int32_t kind, previous_kind;
    std::vector<std::string> calls;
    std::uint64_t random;
    std::vector<std::string> log;
  } kCases[] = {
      {"a town from a field", *disc_, 0, 1, {"battle 3", "world 3 2 50"}, 51, {}},
      {"a field from a town", *disc_, 1, 0, {"world 3 2 50"}, 51, {}},
      {"a dungeon from a field", *disc_, 2, 1, {}, 50, {}},
      {"an unreadable disc", "/nonexistent/disc.iso", 0, 1, {}, 50,
       {"WARN: the restock: No such file or directory"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Session session(SessionInputs{c.path});
    SessionState& s = session.state();
    s.place.kind = c.kind, s.place.previous_kind = c.previous_kind, s.place.row = 2;
    desktop::SaveContext save = save_with_mark(0);
    save.words[1] = 50;
    RecordingSides sides;
    restock_for_entry(s, save, sides);
    EXPECT_EQ(sides.calls, c.calls);
    EXPECT_EQ(save.words[1], c.random);
    EXPECT_EQ(log::ConsoleLog::take(), c.log);
  }
}

// Ignores everything it receives. The test needs it only so that the list of sinks is not empty.
class DroppingSink final : public events::JournalSink {
 public:
  void record(std::uint64_t, const events::Event&, const events::EventContext&) override {}
  void write(std::uint64_t) override {}
};

TEST_F(PlaceLookupsTest, TheEntryReportGoesToTheCollectionOrTheQueue) {
  Session session(SessionInputs{*disc_});
  SessionState& s = session.state();
  // Drops whatever a new session may already have queued, so that the count below belongs to
  // report_entry alone.
  s.journal.pending.clear();
  s.place.kind = 0, s.place.previous_kind = 1, s.place.place = 1;
  const SaveData save = SaveData::zeroed();
  report_entry(s, save);
  const events::Event town = events::Entered{events::Town::BraeTolland, std::nullopt};
  ASSERT_EQ(s.journal.pending.size(), 1u);
  EXPECT_EQ(s.journal.pending[0], town);

  s.journal.pending.clear();
  events::JournalSinks sinks;
  sinks.push_back(std::make_unique<DroppingSink>());
  // While this collection is open the report goes into it and the session's queue stays empty;
  // without one, as above, the queue receives the event.
  auto collection = events::begin_collection(sinks);
  report_entry(s, save);
  const std::vector<events::Event> collected = events::finish_collection(std::move(collection));
  EXPECT_TRUE(s.journal.pending.empty());
  EXPECT_EQ(collected, std::vector<events::Event>{town});

  // The same town again tells the journal nothing.
  s.place.previous_kind = 0, s.place.previous_place = 1;
  report_entry(s, save);
  EXPECT_TRUE(s.journal.pending.empty());
}

}  // namespace
}  // namespace tovel
