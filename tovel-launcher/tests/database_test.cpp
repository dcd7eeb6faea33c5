// The Database page's state on the fixture codex, loaded through stand-in loaders: the
// loading threads and abandoned loads, the searched lists and their selection, links,
// folded sections, the console hint, and the Keywords tab's words and field picture.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "case_codex.h"
#include "iso_builder.h"
#include "tovel/codex/search.h"
#include "tovel/launcher/database.h"

namespace tovel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using codex::ItemKey;

// Loads the fixture's groups at once; volume 3 fails as a damaged volume would.
CodexLoader fixture_loader() {
  return [](Volume v, const fs::path&, std::stop_token) -> std::expected<codex::Codex, std::string> {
    if (v.index() == 3) return std::unexpected(std::string("Brackmoore's tables: battle.bin: cut short"));
    return codex::test::case_codex(v);
  };
}

// Waits on the poll as the launcher's tick would, for at most five seconds.
template <class Done>
bool poll_until(Database& db, Done done) {
  for (int i = 0; i < 500; ++i) {
    db.poll();
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

std::unique_ptr<Database> loaded_database(std::uint8_t volume = 0, std::uint64_t seed = 7) {
  auto db = std::make_unique<Database>(DatabaseEnv{fixture_loader(), seed});
  db->show_volume(volume, "unused.disc");
  EXPECT_TRUE(poll_until(*db, [&] { return db->codex() != nullptr; }));
  return db;
}

// A loader each load of which waits until it is let go, or asked to stop.
struct GatedLoader {
  std::shared_ptr<std::atomic<int>> released = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> stopped = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
  CodexLoader loader() const {
    return [r = released, s = stopped, b = started, base = fixture_loader()](Volume v, const fs::path& p,
                                                                             std::stop_token stop)
               -> std::expected<codex::Codex, std::string> {
      ++*b;
      while (r->load() == 0) {
        if (stop.stop_requested()) {
          ++*s;
          return std::unexpected(std::string(codex::kStoppedText));
        }
        std::this_thread::sleep_for(1ms);
      }
      return base(v, p, stop);
    };
  }
};

TEST(DatabaseLoading, LoadsOnceAbandonsAnOlderLoadAndKeepsFailures) {
  GatedLoader gate;
  Database db(DatabaseEnv{gate.loader(), 1});
  db.show_volume(0, "a.disc");
  EXPECT_TRUE(db.loading());
  EXPECT_EQ(db.codex(), nullptr);
  EXPECT_FALSE(db.poll());
  db.show_volume(0, "a.disc");  // pending already: no second thread
  EXPECT_EQ(db.loads_started(), 1u);

  db.show_volume(1, "b.disc");  // abandons volume 0's load
  EXPECT_EQ(db.loads_started(), 2u);
  EXPECT_EQ(db.loading_volume(), 1);
  ASSERT_TRUE(poll_until(db, [&] { return gate.stopped->load() == 1; })) << "the abandoned load was told to stop";
  gate.released->store(1);
  ASSERT_TRUE(poll_until(db, [&] { return db.codex() != nullptr; }));
  EXPECT_EQ(db.codex()->volume, 1);
  EXPECT_EQ(db.slot(0), nullptr) << "the abandoned load's result is dropped";

  db.show_volume(0, "a.disc");  // asked again: a new load
  EXPECT_EQ(db.loads_started(), 3u);
  ASSERT_TRUE(poll_until(db, [&] { return db.codex() != nullptr; }));
  db.show_volume(1, "b.disc");  // loaded: nothing starts
  EXPECT_EQ(db.loads_started(), 3u);
  EXPECT_FALSE(db.rows().empty());

  db.show_volume(3, "d.disc");
  ASSERT_TRUE(poll_until(db, [&] { return !db.loading(); }));
  ASSERT_NE(db.slot(3), nullptr);
  EXPECT_EQ(std::get<std::string>(*db.slot(3)), "Brackmoore's tables: battle.bin: cut short");
  EXPECT_EQ(db.codex(), nullptr);
  EXPECT_TRUE(db.rows().empty());

  // After a build every slot goes and the shown volume must be opened again.
  EXPECT_TRUE(db.drop_codexes());
  EXPECT_EQ(db.slot(0), nullptr);
  EXPECT_EQ(db.slot(1), nullptr);
  db.show_volume(3, "d.disc");
  EXPECT_EQ(db.loads_started(), 5u);
}

TEST(DatabaseLoading, ClosingDuringALoadWaitsOnlyForItsCurrentStep) {
  GatedLoader gate;  // never let go: the load ends only when asked to stop
  auto db = std::make_unique<Database>(DatabaseEnv{gate.loader(), 1});
  db->show_volume(0, "a.disc");
  // The load is under way before the database goes.
  for (int i = 0; i < 5000 && gate.started->load() == 0; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(gate.started->load(), 1);
  const auto start = std::chrono::steady_clock::now();
  db.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(gate.stopped->load(), 1);
}

TEST(DatabaseLoading, TheRealLoaderStopsBetweenGroups) {
  const fs::path dir = test::scratch_dir("database_real_loader");
  const fs::path disc = codex::test::write_case_container(dir, Volume::from_index(0));
  std::stop_source stop;
  stop.request_stop();
  auto stopped = codex::Codex::open(Volume::from_index(0), disc, stop.get_token());
  ASSERT_FALSE(stopped);
  EXPECT_NE(stopped.error().find(codex::kStoppedText), std::string::npos);
  Database db(DatabaseEnv{{}, 1});
  db.show_volume(0, disc);
  ASSERT_TRUE(poll_until(db, [&] { return db.codex() != nullptr; }));
  EXPECT_EQ(db.codex()->items, codex::test::case_codex(Volume::from_index(0)).items);

  // A damaged volume's slot keeps the codex's own text; its lists stay empty.
  const fs::path broken_dir = test::scratch_dir("database_real_loader_cut");
  const fs::path broken = codex::test::write_case_container(broken_dir, Volume::from_index(1), 40);
  db.show_volume(1, broken);
  ASSERT_TRUE(poll_until(db, [&] { return !db.loading(); }));
  ASSERT_NE(db.slot(1), nullptr);
  const auto* text = std::get_if<std::string>(db.slot(1));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->starts_with(".murk//Gleamrot's tables: ")) << *text;
  EXPECT_EQ(db.codex(), nullptr);
  EXPECT_TRUE(db.rows().empty());
}

std::vector<std::string> row_names(const Database& db) {
  std::vector<std::string> out;
  const codex::Codex& c = *db.codex();
  for (const RowKey& r : db.rows()) {
    switch (r.kind) {
      case 0: out.push_back(codex::spans_text(c.item(r.item)->name)); break;
      case 1: out.push_back(codex::spans_text(c.areas.keyword(r.id)->name)); break;
      case 3: out.push_back(codex::spans_text(c.skills[std::size_t(r.id)].name)); break;
      case 4: out.push_back(codex::spans_text(c.enemies[std::size_t(r.id)].name)); break;
      case 5: out.push_back(codex::spans_text(c.members[std::size_t(r.id)].name)); break;
      case 6: out.push_back(codex::spans_text(c.trader(std::uint16_t(r.id))->name)); break;
      case 7: out.push_back("Random offers"); break;
      default: out.push_back(fmt::format("kind {} {}", r.kind, r.id));
    }
  }
  return out;
}

bool has(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(DatabaseList, SearchesByTheRulesOfEachTab) {
  auto db = loaded_database();
  const std::size_t every = db->codex()->items.size();
  struct Case {
    DatabaseTab tab;
    const char* search;
    std::vector<std::string> in, out;
    std::size_t count = 0;  // 0: not checked
  } cases[] = {
      {DatabaseTab::Items, "item 10 1", {"Ale", "Key 10", "Key 110"}, {"Key 1", "Bread2", "Lamp"}},
      {DatabaseTab::Items, "item    ", {"Ale", "Maul"}, {}, every},
      {DatabaseTab::Items, "item", {"Ale", "Maul"}, {}, every},
      {DatabaseTab::Items, "", {}, {}, every},
      {DatabaseTab::Items, "  MAUL ", {"Maul"}, {}, 1},
      {DatabaseTab::Items, "key7", {"Key 7", "Key 17", "Key 70"}, {"Key 8"}},
      {DatabaseTab::Enemies, "12", {"Foe 1"}, {}, 1},  // level 12, not a name
      {DatabaseTab::Enemies, "40", {"Great Eye"}, {}, 1},  // the boss's level
      {DatabaseTab::Enemies, "foe 3", {"Foe 3"}, {}, 1},
      {DatabaseTab::Skills, "heal", {"Heal"}, {"Strike"}, 1},
      {DatabaseTab::Members, "odd", {"Odd one"}, {}, 1},
      {DatabaseTab::Trades, "random", {"Random offers"}, {}, 1},
      {DatabaseTab::Trades, "moggle", {}, {"Random offers"}},
      {DatabaseTab::Trades, "walking pc", {"Alda"}, {"Random offers", "Swapper"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("tab {} search '{}'", int(c.tab), c.search));
    db->set_tab(c.tab);
    db->set_search(c.search);
    const auto names = row_names(*db);
    for (const auto& n : c.in) EXPECT_TRUE(has(names, n)) << n;
    for (const auto& n : c.out) EXPECT_FALSE(has(names, n)) << n;
    if (c.count) {
      EXPECT_EQ(names.size(), c.count);
    }
  }
}

// A load lowers no name: the lists without a search show every entry without them, and
// the first search with a token lowers every list once, in the codex's order.
TEST(DatabaseList, NamesAreLoweredForTheFirstSearchOnly) {
  auto db = loaded_database();
  for (const DatabaseTab tab : {DatabaseTab::Items, DatabaseTab::Keywords, DatabaseTab::Skills, DatabaseTab::Enemies,
                                DatabaseTab::Members, DatabaseTab::Trades}) {
    SCOPED_TRACE(int(tab));
    db->set_tab(tab);
    db->set_search("   ");
    EXPECT_FALSE(db->loaded()->lowered.has_value());
  }
  db->set_tab(DatabaseTab::Items);
  EXPECT_EQ(db->rows().size(), db->codex()->items.size());
  db->set_search("MAUL");
  ASSERT_TRUE(db->loaded()->lowered.has_value());
  const SearchNames* names = &*db->loaded()->lowered;
  const codex::Codex& c = *db->codex();
  ASSERT_EQ(names->items.size(), c.items.size());
  EXPECT_EQ(names->skills.size(), c.skills.size());
  EXPECT_EQ(names->enemies.size(), c.enemies.size());
  EXPECT_EQ(names->members.size(), c.members.size());
  EXPECT_EQ(names->traders.size(), c.traders.size());
  EXPECT_EQ(names->keywords.size(), c.areas.keywords.size());
  for (std::size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(names->items[i], codex::lowered_name(c.items[i].name));
  db->set_search("ma");
  EXPECT_EQ(&*db->loaded()->lowered, names);
}

TEST(DatabaseList, TabsCategoriesAndTheKeptSelection) {
  auto db = loaded_database();
  db->set_search("key 2");
  db->select_row(3);
  const RowKey chosen = db->rows()[3];
  db->set_tab(DatabaseTab::Skills);
  EXPECT_EQ(db->search(), "");
  EXPECT_EQ(db->selected(), 0u);
  db->set_tab(DatabaseTab::Skills);  // the same tab again changes nothing
  db->set_tab(DatabaseTab::Items);

  // The category steps both ways round its 17 entries.
  using Pair = std::pair<std::uint8_t, std::uint8_t>;
  db->cycle_section(false);
  EXPECT_EQ(db->category(), Pair(2, 5));
  for (const RowKey& r : db->rows()) EXPECT_EQ(std::pair(r.item.group, r.item.table), Pair(2, 5));
  db->cycle_section(true);
  EXPECT_EQ(db->category(), Pair(255, 0));
  db->cycle_section(true);
  EXPECT_EQ(db->category(), Pair(0, 0));
  db->cycle_section(false);

  // A rebuild keeps the selected entry; when it is gone row 0 is selected.
  db->set_search("key 2");
  db->select_row(3);
  db->set_search("key 2");
  EXPECT_EQ(db->rows()[db->selected()], chosen);
  db->append_search("9");  // the chosen key's name has no "29"
  EXPECT_EQ(db->search(), "key 29");
  ASSERT_FALSE(db->rows().empty());
  EXPECT_EQ(db->selected(), 0u);
  db->erase_search_char();
  EXPECT_EQ(db->search(), "key 2");

  // Through a time without a codex the key is remembered and comes back.
  db->set_search("key 2");
  db->select_row(3);
  db->show_volume(2, "other.disc");
  EXPECT_EQ(db->remembered(), chosen);
  db->show_volume(0, "unused.disc");
  EXPECT_EQ(db->rows()[db->selected()], chosen);
  EXPECT_EQ(db->remembered().kind, -1);
}

TEST(DatabaseLinks, FollowingClearsWhatHidesTheEntryAndFoldsGoByTitle) {
  auto db = loaded_database();
  db->cycle_section(true);  // (0, 0): the Twin Blade table
  db->set_search("blade");
  const ItemKey ale = ItemKey::of_category(10, 1).value();
  db->follow_link(codex::ItemLink{ale});
  EXPECT_EQ(db->search(), "");
  EXPECT_EQ(db->category().first, 255);
  EXPECT_EQ(db->rows()[db->selected()], RowKey::of_item(ale));
  EXPECT_TRUE(db->take_page_top());
  ASSERT_NE(db->selected_item(), nullptr);
  EXPECT_EQ(db->console_hint(), (ConsoleHint{"item 10 1", "Type it in the game's console (F1); a number after it gives more"}));
  // The item's own page, the codex's.
  ASSERT_FALSE(db->entry_page().sections.empty());
  EXPECT_EQ(db->entry_page().sections[0].title, "Price");

  // A link to an enemy switches the tab and selects it.
  db->follow_link(codex::EnemyLink{1});
  EXPECT_EQ(db->tab(), DatabaseTab::Enemies);
  EXPECT_EQ(db->rows()[db->selected()], RowKey::of(4, 1));
  EXPECT_EQ(db->console_hint(), std::nullopt);

  // The enemy page's links, numbered over the sections; a folded section has none.
  const codex::CodexPage& page = db->entry_page();
  ASSERT_FALSE(page.sections.empty());
  std::size_t total = 0;
  std::optional<std::size_t> with_links;
  for (std::size_t i = 0; i < page.sections.size(); ++i) {
    const auto [start, end] = db->section_links(i);
    EXPECT_EQ(start, total);
    total = end;
    if (end > start && !with_links) with_links = i;
  }
  EXPECT_EQ(db->page_links().size(), total);
  EXPECT_EQ(db->section_links(page.sections.size()), std::pair(total, total));
  ASSERT_TRUE(with_links) << "the guarded foe's page links its skill";
  const std::size_t own = db->section_links(*with_links).second - db->section_links(*with_links).first;
  db->toggle_section(*with_links);
  EXPECT_TRUE(db->folded().contains(std::string(page.sections[*with_links].title)));
  EXPECT_EQ(db->page_links().size(), total - own);
  EXPECT_EQ(db->section_links(*with_links).first, db->section_links(*with_links).second);
  db->toggle_section(*with_links);
  EXPECT_TRUE(db->folded().empty());
  db->toggle_section(99);  // past the page: nothing
  EXPECT_TRUE(db->folded().empty());

  // A search that hides every row leaves no page and no hint.
  db->set_search("nothing like this");
  EXPECT_TRUE(db->entry_page().sections.empty());
}

TEST(DatabaseKeywords, WordsListsAndTheFieldPictureKey) {
  auto db = loaded_database(0, 7);
  db->set_tab(DatabaseTab::Keywords);
  // The default words: the first keyword of each position.
  EXPECT_EQ(db->current_words(), (std::array<std::int32_t, 3>{1, 2, 4}));
  const std::uint64_t made = db->map_generations();
  EXPECT_GE(made, 1u);
  ASSERT_TRUE(db->console_hint());

  // Seed 7: x = 7a + c gives (x >> 33) mod 2 = 0, then 1, then 1.
  db->random_words();
  EXPECT_EQ(db->words(), (std::array<std::int32_t, 3>{1, 3, 5}));
  EXPECT_EQ(db->rng(), 16723372171710603212ULL);

  // The word list of position 1, with the current word selected.
  db->open_word_list(1);
  EXPECT_TRUE(db->list_open());
  EXPECT_EQ(row_names(*db), (std::vector<std::string>{"Holy", "Bright"}));
  EXPECT_EQ(db->selected(), 1u);
  const std::uint64_t before = db->map_generations();
  db->select_row(1);  // the same keyword again: nothing is made
  EXPECT_EQ(db->map_generations(), before);
  db->select_row(0);
  EXPECT_EQ(db->words(), (std::array<std::int32_t, 3>{1, 2, 5}));
  EXPECT_EQ(db->map_generations(), before + 1);
  db->close_word_list();
  EXPECT_FALSE(db->list_open());

  // The story areas of the server: one on server 1, with words.
  db->open_word_list(kStoryAreas);
  EXPECT_TRUE(db->rows().empty()) << "server 0 has none";
  db->set_server(1);
  ASSERT_EQ(db->rows().size(), 1u);
  EXPECT_EQ(db->story_row_without_words(0), std::nullopt);
  db->select_row(0);
  EXPECT_EQ(db->server(), 1);
  EXPECT_EQ(db->words(), (std::array<std::int32_t, 3>{1, 2, 4}));
  EXPECT_EQ(db->map_key(), (MapKey{0, 1, {1, 2, 4}}));
}

TEST(DatabaseKeywords, RandomWordsGiveZeroWhereAPositionHasNone) {
  Database db(DatabaseEnv{[](Volume v, const fs::path&, std::stop_token) -> std::expected<codex::Codex, std::string> {
                            return codex::test::case_codex(v, codex::test::CaseVariant::NoThirdWords);
                          },
                          7});
  db.show_volume(0, "x.disc");
  ASSERT_TRUE(poll_until(db, [&] { return db.codex() != nullptr; }));
  db.set_tab(DatabaseTab::Keywords);
  db.random_words();
  EXPECT_EQ(db.words(), (std::array<std::int32_t, 3>{1, 3, 0}));
  // A story area without words is listed and selected, and changes nothing.
  db.set_server(1);
  db.open_word_list(kStoryAreas);
  const auto words = db.words();
  for (std::size_t i = 0; i < db.rows().size(); ++i) {
    if (db.rows()[i].id != 21) continue;
    // Two of its three words have keywords: it has no address, and a click says so.
    EXPECT_EQ(db.story_row_without_words(i), 21);
    db.select_row(i);
    EXPECT_EQ(db.selected(), i);
    EXPECT_EQ(db.words(), words);
    EXPECT_EQ(db.server(), 1);
  }
}

TEST(DatabaseKeywords, TheFieldPictureIsA24BitTopDownBmp) {
  struct Case {
    std::size_t side, row, size;
  } cases[] = {{80, 720, 172854}, {5, 48, 774}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> rgb(c.side * c.side * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = std::uint8_t(i * 7 + 3);
    const auto bmp = field_bmp(rgb, c.side);
    ASSERT_EQ(bmp.size(), c.size);
    auto u32 = [&](std::size_t at) { return bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | std::uint32_t(bmp[at + 3]) << 24; };
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(u32(2), c.size);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 3 * c.side);
    EXPECT_EQ(std::int32_t(u32(22)), -std::int32_t(3 * c.side));
    EXPECT_EQ(bmp[26], 1);
    EXPECT_EQ(bmp[28], 24);
    for (std::size_t i = 30; i < 54; ++i) EXPECT_EQ(bmp[i], 0) << i;
    // Pixel (x, y) of the picture is the source's (x / 3, y / 3), stored blue first.
    const std::size_t y = 3 * c.side - 1, x = 4;
    const std::size_t src = ((y / 3) * c.side + x / 3) * 3;
    const std::size_t at = 54 + y * c.row + x * 3;
    EXPECT_EQ(bmp[at], rgb[src + 2]);
    EXPECT_EQ(bmp[at + 2], rgb[src]);
    if (c.row > 3 * 3 * c.side) {
      EXPECT_EQ(bmp[54 + c.row - 1], 0) << "the padding";
    }
  }
}

TEST(DatabaseKeywords, FfmpegReadsThePictureBackInBlocks) {
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  const fs::path dir = test::scratch_dir("database_bmp");
  std::vector<std::uint8_t> rgb(80 * 80 * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = std::uint8_t((i * 37) ^ (i >> 5));
  const auto bmp = field_bmp(rgb, 80);
  std::ofstream(dir / "map.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
  const std::string command = fmt::format("ffmpeg -loglevel error -y -i '{}' -f rawvideo -pix_fmt rgb24 '{}'",
                                          (dir / "map.bmp").string(), (dir / "map.rgb").string());
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir / "map.rgb", std::ios::binary);
  std::vector<std::uint8_t> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(raw.size(), 240u * 240u * 3u);
  for (std::size_t y = 0; y < 240; ++y)
    for (std::size_t x = 0; x < 240; ++x)
      for (std::size_t k = 0; k < 3; ++k)
        ASSERT_EQ(raw[(y * 240 + x) * 3 + k], rgb[((y / 3) * 80 + x / 3) * 3 + k]) << x << "," << y;
}

TEST(DatabaseAge, WholeUnitsAgo) {
  const std::int64_t now = 1'800'000'000;
  struct Case {
    std::int64_t ago;
    const char* text;
  } cases[] = {{0, "just now"},        {59, "just now"},        {90, "a minute ago"},   {120, "2 minutes ago"},
               {3599, "59 minutes ago"}, {7199, "an hour ago"},   {7200, "2 hours ago"},  {86399, "23 hours ago"},
               {86400, "yesterday"},    {172800, "2 days ago"},  {-500, "just now"}};
  for (const Case& c : cases) EXPECT_EQ(age_text(now - c.ago, now), c.text) << c.ago;
}

}  // namespace
}  // namespace tovel
