// The Recent tab's rows and last place from journal entries written by the test, over
// the fixture codex: run order, the place texts, the floor labels, every event's words,
// and a journal file that grows, is rewritten or holds broken lines.
#include <chrono>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "case_codex.h"
#include "iso_builder.h"
#include "tovel/codex/lists.h"
#include "tovel/launcher/database.h"

namespace tovel {
namespace {

namespace ev = events;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const Volume kSal = Volume::from_index(0);

// The case volume with a lake word: field kind 4.
const codex::Codex& fixture_codex() {
  static const codex::Codex c = codex::test::case_codex(kSal, codex::test::CaseVariant::LakeWord);
  return c;
}

ev::Entry entry(std::uint64_t time, ev::Event e, Volume v = kSal) { return {v, 0, time, std::move(e)}; }

const ev::Area kArea{ev::Server::Delta, {1, 2, 4}, std::nullopt};
const ev::Area kLake{ev::Server::Delta, {7, 2, 4}, std::nullopt};

std::vector<std::string> texts(const std::vector<HistoryRow>& rows) {
  std::vector<std::string> out;
  for (const HistoryRow& r : rows) out.push_back(codex::row_text(r.spans));
  return out;
}

TEST(RecentHistory, RowsByEventInRunsNewestFirstWithEachPlaceOnce) {
  const codex::Codex& c = fixture_codex();
  const std::string area = codex::area_link(c, 0, {1, 2, 4}).text;
  const std::string town = codex::trimmed_text(codex::spans_text(c.town_names[0]));
  const ev::Item ale{10, 1}, bread{10, 0};
  std::deque<ev::Entry> entries = {
      entry(90, ev::GotItem{ale, 1, ev::ItemSource::Chest}),  // before any run: dropped
      entry(100, ev::VolumeStarted{kSal}),
      entry(110, ev::Entered{kArea, std::nullopt}),
      entry(120, ev::Fought{{ev::Foe::Kind::Enemy, 0}}),
      entry(130, ev::Entered{kArea, ev::Floor{1, 2}}),
      entry(140, ev::Entered{kArea, std::nullopt}),
      entry(150, ev::GotItem{ale, 3, ev::ItemSource::Chest}),
      entry(151, ev::GotItem{ale, 1, ev::ItemSource::Shop}),
      entry(152, ev::Drained{{ev::Foe::Kind::Enemy, 1}, {}}),
      entry(153, ev::Drained{{ev::Foe::Kind::Boss, 0}, {ale, bread}}),
      entry(154, ev::GotItem{{16, 1}, 1, ev::ItemSource::Event}),
      entry(155, ev::Defeated{{ev::Foe::Kind::Enemy, 900}}),
      entry(160, ev::Entered{ev::Town::SelVarin, std::nullopt}),
      entry(161, ev::Saved{1}, Volume::from_index(1)),  // another volume's
      entry(170, ev::LevelUp{0, 5}),
      entry(171, ev::LearnedSkill{1, 0}),
      entry(172, ev::Gave{9, ale}),
      entry(200, ev::VolumeStarted{kSal}),
      entry(210, ev::FloorChanged{{1, 0}}),
      entry(220, ev::Saved{0}),
  };
  const auto rows = make_history_rows(c, entries);
  const std::vector<std::string> want = {
      "Played Saltwhirl",
      "Saved the game",
      "Went to floor 1",
      "Played Saltwhirl",
      "Gave Ale to member 9",
      "Odd one learned Strike",
      "Reached level 5",
      "Arrived in " + town,
      "Beat a foe",
      "Got an item in the story",
      "Quell Drained Great Eye for Ale and Bread2",
      "Quell Drained Foe 1",
      "Got Ale at a shop",
      "Got Ale x3 from a treasure box",
      "Went out to the field of " + area,
      "Went down to floor 3 of " + area,
      "Fought Foe 0",
      "Entered " + area,
  };
  EXPECT_EQ(texts(rows), want);
  std::vector<std::string> where;
  for (const HistoryRow& r : rows) where.push_back(r.where_text);
  const std::vector<std::string> want_where = {"", "", "", "", town, "", "", "", area, "", "", "", "", "",
                                               "", "", area,  ""};
  EXPECT_EQ(where, want_where);
  // Run rows have no link; the others link their first link span.
  EXPECT_TRUE(rows[0].run_start);
  EXPECT_FALSE(rows[0].link);
  EXPECT_EQ(rows[5].link, (codex::CodexLink{codex::MemberLink{1}}));
  EXPECT_EQ(rows[16].link, (codex::CodexLink{codex::EnemyLink{0}}));
  // Place rows of an area carry their place kind and floor; others carry none.
  EXPECT_EQ(rows[15].place_kind, 2);
  EXPECT_EQ(rows[15].floor, 2);
  EXPECT_EQ(rows[14].place_kind, 0);
  EXPECT_EQ(rows[7].place_kind, kNoPlaceKind);
  EXPECT_EQ(rows[16].place_kind, kNoPlaceKind);
  EXPECT_EQ(rows[16].server, 0);

  // The last place is the town: no place kind, so nothing to open on Keywords.
  const auto last = find_last_place(c, entries);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->place_text, town);
  EXPECT_EQ(last->description, "A Root Town");
  EXPECT_EQ(last->place_kind, kNoPlaceKind);
}

TEST(RecentHistory, FloorsOfALakeAreaAndTheLastPlace) {
  const codex::Codex& c = fixture_codex();
  const auto lake = codex::area_detail(c.areas, 0, 7, 2, 4);
  ASSERT_TRUE(lake);
  ASSERT_EQ(lake->field.field_kind, 4u);
  const std::string name = codex::area_link(c, 0, {7, 2, 4}).text;
  std::deque<ev::Entry> entries = {
      entry(100, ev::VolumeStarted{kSal}),
      entry(110, ev::Entered{kLake, std::nullopt}),
      entry(120, ev::FloorChanged{{0, 0}}),
      entry(130, ev::FloorChanged{{1, 3}}),
  };
  const auto rows = make_history_rows(c, entries);
  EXPECT_EQ(texts(rows), (std::vector<std::string>{"Played Saltwhirl", "Went to floor 4 of " + name,
                                                   "Went to the lake of " + name, "Entered " + name}));
  EXPECT_EQ(rows[2].place_kind, 1);
  const auto last = find_last_place(c, entries);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->time, 130);
  EXPECT_EQ(last->place_kind, 2);
  EXPECT_EQ(last->floor, 3);
  EXPECT_EQ(last->place_text, fmt::format("{} {}", codex::server_label(c, 0), codex::words_area(c, {7, 2, 4})));
  EXPECT_EQ(last->description, fmt::format("Floor 4 on the {}", codex::server_name(c, 0)));

  // Opening the last place shows the area on Keywords and marks the floor there.
  Database db(DatabaseEnv{[](Volume v, const fs::path&, std::stop_token) -> std::expected<codex::Codex, std::string> {
                            return codex::test::case_codex(v, codex::test::CaseVariant::LakeWord);
                          },
                          1});
  db.show_volume(0, "x.disc");
  for (int i = 0; i < 500 && !db.codex(); ++i) {
    db.poll();
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(db.codex());
  db.history().history_rows = rows;
  db.history().last_place = last;
  db.open_last_place();
  EXPECT_EQ(db.tab(), DatabaseTab::Keywords);
  EXPECT_EQ(db.words(), (std::array<std::int32_t, 3>{7, 2, 4}));
  EXPECT_EQ(db.opened_place().kind, 2);
  // A story area's words and the map key follow; the label waits for a picture's key.
  EXPECT_EQ(db.here_label(), "F4");
  db.follow_link(codex::AreaLink{0, {1, 2, 4}});
  EXPECT_EQ(db.here_label(), std::nullopt);
  db.open_history_row(2);  // the lake row
  EXPECT_EQ(db.here_label(), "Lake");
}

std::string line_of(const ev::Entry& e) { return ev::write_entry(e) + "\n"; }

TEST(RecentHistory, TheJournalFileGrowsIsRewrittenAndKeepsItsLast2000) {
  const fs::path dir = test::scratch_dir("database_journal");
  const fs::path path = dir / "recent.jsonl";
  Database db(DatabaseEnv{[](Volume v, const fs::path&, std::stop_token) -> std::expected<codex::Codex, std::string> {
                            return codex::test::case_codex(v, codex::test::CaseVariant::LakeWord);
                          },
                          1});
  db.history().journal.emplace(path);
  db.show_volume(0, "x.disc");
  for (int i = 0; i < 500 && !db.codex(); ++i) {
    db.poll();
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(db.codex());
  EXPECT_TRUE(db.history().history_rows.empty()) << "no journal yet";

  {
    std::ofstream out(path, std::ios::binary);
    out << line_of(entry(100, ev::VolumeStarted{kSal})) << "{broken\n" << line_of(entry(110, ev::Saved{0}));
  }
  EXPECT_TRUE(db.poll());
  EXPECT_EQ(db.history().history_rows.size(), 2u);
  EXPECT_FALSE(db.poll()) << "nothing new";
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << line_of(entry(120, ev::LevelUp{0, 2})) << line_of(entry(130, ev::LevelUp{0, 3})).substr(0, 10);
  }
  EXPECT_TRUE(db.poll());
  EXPECT_EQ(texts(db.history().history_rows),
            (std::vector<std::string>{"Played Saltwhirl", "Reached level 2", "Saved the game"}));

  // A shorter file is a new one: it is read from its start.
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << line_of(entry(300, ev::VolumeStarted{kSal}));
  }
  EXPECT_TRUE(db.poll());
  EXPECT_EQ(texts(db.history().history_rows), (std::vector<std::string>{"Played Saltwhirl"}));

  // 2,500 entries keep the last 2,000.
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << line_of(entry(1, ev::VolumeStarted{kSal}));
    for (int i = 1; i < 2500; ++i) out << line_of(entry(std::uint64_t(1 + i), ev::LevelUp{0, std::uint8_t(i % 99)}));
  }
  db.poll();
  EXPECT_EQ(db.history().journal->entries.size(), 2000u);
  // The first run's start was dropped with the oldest 500, so no row opens a run.
  EXPECT_TRUE(db.history().history_rows.empty());

  // A journal that cannot be read leaves no rows.
  fs::remove(path);
  fs::create_directory(path);
  db.poll();
  EXPECT_TRUE(db.history().journal->entries.empty());
  EXPECT_TRUE(db.history().history_rows.empty());
}

}  // namespace
}  // namespace tovel
