// The Database page's element trees without a display: a launcher over a build folder of
// the fixture codex (or a loader's stand-in), its pieces laid out in the root view at
// 1280 x 900 with a fixed-advance measure, read back by id, text and colour.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "case_codex.h"
#include "iso_builder.h"
#include "tovel/codex/lists.h"
#include "tovel/data/datadir.h"
#include "tovel/launcher/page_items.h"
#include "tovel/launcher/root_view.h"
#include "tovel/ui/host.h"
#include "tovel/ui/text.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Tag = LauncherAction::Tag;

// Starts a launcher on its Database page, renders its root view into an element host and checks
// the laid-out nodes by id. The DatabaseView fixture owns the launcher, the view that points at
// it, the window and the host: open() starts a launcher and, unless told not to, polls it through
// settle() until loading is over. What act(), click() or a call on the Database changes shows in
// the nodes after the next lay_out(), so the tests change, lay out and then read. The last test
// uses a Settings page as well.
constexpr ui::Color kViewFocus = ui::Color::rgb(0xFFE07A);
constexpr ui::Color kViewFailure = ui::Color::rgb(0xD85158);
constexpr ui::Color kViewSelected = ui::Color::rgb(0x2F7BE6);
constexpr ui::Color kViewOddRow = ui::Color::rgb(0x101B2B);

struct ViewDesktop final : Desktop {
  void open(const std::string&) override {}
  std::future<DialogAnswer> choose(ChooserKind) override { return {}; }
};

struct ViewWindow final : ui::WindowOps {
  // Tall enough that every piece of a fixture page lies inside, for the clicks.
  ui::Size size() const override { return {1280, 3000}; }
  bool is_maximized() const override { return false; }
  bool is_fullscreen() const override { return false; }
  bool is_active() const override { return true; }
  bool client_decorated() const override { return true; }
  void minimize() override {}
  void toggle_maximize() override {}
  void titlebar_double_click() override {}
  void show_window_menu(ui::Point) override {}
  void close() override {}
  std::optional<std::string> clipboard_text() const override { return std::nullopt; }
  void set_clipboard_text(const std::string&) override {}
};

// Walks the tree depth first, a parent before its children, with one space between text elements,
// so separate labels read as one line in the expected strings below.
void gather_text(const ui::Element& e, std::string& out) {
  if (e.kind == ui::ElementKind::Text) {
    if (!out.empty()) out += ' ';
    out += e.content;
  }
  for (const ui::Element& c : e.children) gather_text(c, out);
}

// A codex of `count` items (keys in order), the first `named` named by `name` with a
// long description, the rest with empty names, for the big lists.
codex::Codex many_items(std::size_t count, const std::string& name, std::size_t named) {
  codex::Codex c = codex::test::case_codex(Volume::from_index(0));
  c.items.clear();
  for (std::size_t i = 0; i < count; ++i) {
    codex::CodexItem item;
    // A table takes 65536 numbers, so item 69999 gets table 1 and number 4463. The keys stay
    // distinct up to a count of 6 * 65536 = 393216.
    item.key = {2, std::uint8_t(i / 65536 % 6), std::uint16_t(i % 65536)};
    item.name = codex::GameText::parse(i < named ? name : std::string());
    if (i < named) item.help = {codex::GameText::parse(std::string(2000, 'w'))};
    c.items.push_back(std::move(item));
  }
  std::ranges::sort(c.items, {}, &codex::CodexItem::key);
  return c;
}

class DatabaseView : public ::testing::Test {
 protected:
  void SetUp() override {
    // Either variable could carry a Game Mode session's setting into the test; the finder tests
    // switch that mode on through the first one.
    unsetenv("SteamGamepadUI");
    unsetenv("GAMESCOPE_WAYLAND_DISPLAY");
    data_ = test::scratch_dir(fmt::format("db-view-{}", ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(DataDir::game(data_));
  }
  void build(std::initializer_list<std::uint8_t> volumes, std::size_t cut = 0) {
    for (std::uint8_t v : volumes) codex::test::write_case_container(DataDir::game(data_), Volume::from_index(v), cut);
  }
  // Replaces the launcher of an earlier call, so references a test still holds to that one or its
  // database must not be used afterwards. Pass wait as false when the loader blocks, as settle()
  // would otherwise poll until it gives up and fail the test.
  Launcher& open(CodexLoader loader = {}, bool wait = true) {
    LauncherEnv env;
    env.desktop = std::make_shared<ViewDesktop>();
    env.database.seed = 7;
    env.database.loader = std::move(loader);
    launcher_ = std::make_unique<Launcher>(
        LauncherStart{data_, "/nonexistent/tovel-quodle", std::nullopt, {}, Page::Database}, env);
    view_.launcher = launcher_.get();
    if (wait) {
      EXPECT_TRUE(settle());
    }
    return *launcher_;
  }
  // Polls for about 30 seconds, 3000 turns of 10 ms. True means that loading is over, not that it
  // worked: a failed volume or an empty build folder ends it too, without a codex.
  bool settle() {
    for (int i = 0; i < 3000; ++i) {
      launcher_->poll();
      if (launcher_->database().codex() || !launcher_->database().loading()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // Builds the element tree anew from the launcher's present state. It does not poll, so a load
  // finished on another thread stays unseen until settle() or click() has polled.
  const ui::Layout& lay_out() {
    host_.render(render_root(view_, window_), window_.size(), 16, &measure_);
    return host_.layout();
  }
  // Looks in the last layout, so the pointer should be dropped before the next lay_out(). Null
  // means that no node has the id.
  const ui::LayoutNode* node(std::string_view id) {
    const int n = host_.layout().find(id);
    return n < 0 ? nullptr : &host_.layout().nodes[std::size_t(n)];
  }
  // A missing id reads as an empty string, so a check that some words are absent also passes when
  // the node is.
  std::string text(std::string_view id) {
    std::string out;
    if (const ui::LayoutNode* n = node(id)) gather_text(*n->element, out);
    return out;
  }
  std::string page_text() {
    lay_out();
    return text("page");
  }
  std::size_t count_ids(std::string_view prefix) {
    return std::size_t(std::ranges::count_if(host_.layout().nodes, [&](const ui::LayoutNode& n) {
      return n.element->id_text.starts_with(prefix);
    }));
  }
  // Aims at the middle of the element's rectangle, which is why the page is laid out afresh first.
  // The poll lets the launcher act on the click, but the nodes show the state before it until the
  // next lay_out(). A failed ASSERT leaves this function alone; the calling test goes on.
  void click(std::string_view id) {
    lay_out();
    const ui::LayoutNode* n = node(id);
    ASSERT_NE(n, nullptr) << id;
    const ui::Point p{n->rect.x + n->rect.w / 2, n->rect.y + n->rect.h / 2};
    host_.pointer_pressed(p, ui::MouseButton::Left, 1);
    host_.pointer_released(p, ui::MouseButton::Left);
    launcher_->poll();
  }

  // Members are destroyed in reverse order, so the host with its last tree goes before the
  // launcher that view_ points at.
  fs::path data_;
  std::unique_ptr<Launcher> launcher_;
  LauncherView view_;
  ViewWindow window_;
  ui::FixedAdvanceMeasure measure_;
  ui::ElementHost host_;
};

TEST_F(DatabaseView, NothingBuiltAloneAndOneChipPerBuiltVolume) {
  open();
  // The whole page text is compared, so tabs, a search box or a list beside the message would fail
  // the test.
  EXPECT_EQ(page_text(), "Database Nothing is built yet. Add your discs on the Library page: the database reads the "
                         "items, keywords and the rest from the build.");

  build({1});
  open();
  lay_out();
  EXPECT_NE(node(LauncherAction::db_volume(Volume::from_index(1)).debug_text()), nullptr);
  for (std::uint8_t v : {0, 2, 3}) EXPECT_EQ(node(LauncherAction::db_volume(Volume::from_index(v)).debug_text()), nullptr);
  // The selected chip is filled; the selected tab's bar is blue.
  EXPECT_EQ(node(LauncherAction::db_volume(Volume::from_index(1)).debug_text())->element->style.background, kViewSelected);
  const std::string tabs = text(LauncherAction::db_tab(DatabaseTab::Items).debug_text());
  EXPECT_EQ(tabs, "Items");
  EXPECT_EQ(text(LauncherAction::db_tab(DatabaseTab::Members).debug_text()), "Characters");
}

TEST_F(DatabaseView, CountsPlaceholdersAndTheListCard) {
  build({0});
  Launcher& l = open();
  Database& db = l.database();
  lay_out();
  EXPECT_NE(page_text().find(fmt::format("{} rows", db.rows().size())), std::string::npos);
  EXPECT_FLOAT_EQ(node("db-list")->rect.h, 300);

  struct Case {
    DatabaseTab tab;
    const char* placeholder;
  } cases[] = {
      {DatabaseTab::Items, "Search by name, or CAT ID"},
      {DatabaseTab::Skills, "Search the skills by name"},
      {DatabaseTab::Enemies, "Search the enemies by name or level"},
      {DatabaseTab::Members, "Search the characters by name"},
      {DatabaseTab::Trades, "Search the trading PCs by name or kind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placeholder);
    l.act(LauncherAction::db_tab(c.tab), false);
    // A focused empty box shows its caret in place of the placeholder, as the check after the loop
    // proves, so the focus is cleared first.
    l.set_focus(std::nullopt, false);
    lay_out();
    EXPECT_EQ(text("db-search"), c.placeholder);
    EXPECT_FLOAT_EQ(node("db-list")->rect.h, 300);
    EXPECT_EQ(node("db-search")->element->style.border_color, ui::Color::rgb(0x5A7496));
  }
  // Focused and empty: only the caret, in yellow even without navigation.
  l.set_focus(LauncherAction::plain(Tag::DbSearch), false);
  lay_out();
  EXPECT_EQ(text("db-search"), "|");
  EXPECT_EQ(node("db-search")->element->style.border_color, kViewFocus);

  // One row still counts as "1 rows"; no match names the trimmed search.
  l.act(LauncherAction::db_tab(DatabaseTab::Items), false);
  // The full name of the fixture's first item has to match that row alone, which gives the
  // smallest list that is not empty.
  db.set_search(codex::spans_text(l.database().codex()->items.front().name));
  ASSERT_EQ(db.rows().size(), 1u);
  EXPECT_NE(page_text().find("1 rows"), std::string::npos);
  db.set_search("  zzqq  ");
  lay_out();
  EXPECT_EQ(text("db-list"), "CAT ID Name Price No rows match \"zzqq\".");
  EXPECT_NE(page_text().find("Nothing matches the search."), std::string::npos);

  // The Keywords list is 240 px high, and its story list has the two-column head.
  db.set_search("");
  l.act(LauncherAction::db_tab(DatabaseTab::Keywords), false);
  lay_out();
  EXPECT_EQ(node("db-list"), nullptr) << "no list while the word list is closed";
  // The search is case-sensitive, so "Story areas" is not found inside "Close story areas"; the
  // two checks together tell a closed list from an open one.
  EXPECT_NE(text("db-gate").find("Story areas"), std::string::npos);
  EXPECT_EQ(text("db-gate").find("Close story areas"), std::string::npos);
  l.act(LauncherAction::plain(Tag::DbStories), false);
  lay_out();
  EXPECT_FLOAT_EQ(node("db-list")->rect.h, 240);
  EXPECT_TRUE(text("db-list").starts_with("Area Address"));
  EXPECT_NE(text("db-gate").find("Close story areas"), std::string::npos);
  l.set_focus(std::nullopt, false);
  lay_out();
  EXPECT_EQ(text("db-search"), "Search the story areas by number or word");
  // Open on a word: the button reads "Story areas" and that chip's bar is blue.
  l.act(LauncherAction::db_pick(KeywordSlot::B), false);
  l.set_focus(std::nullopt, false);
  lay_out();
  EXPECT_EQ(text("db-search"), "Search the B words");
  EXPECT_EQ(text("db-gate").find("Close story areas"), std::string::npos);
  // The bar is read as the chip's last child, so a child added after it would make these checks
  // look at the wrong element.
  const auto bar = [&](KeywordSlot k) {
    return node(LauncherAction::db_pick(k).debug_text())->element->children.back().style.background;
  };
  EXPECT_EQ(bar(KeywordSlot::B), kViewSelected);
  EXPECT_EQ(bar(KeywordSlot::A), ui::kTransparent);
}

TEST_F(DatabaseView, TheSelectedRowAndItsHeadingSectionsAndLinks) {
  build({0});
  Launcher& l = open();
  Database& db = l.database();
  lay_out();
  // This pointer serves until the next lay_out(); after that the row is looked up again by its id.
  const ui::LayoutNode* row = node("db-row-0");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->element->style.background, kViewSelected);
  EXPECT_FLOAT_EQ(row->rect.h, 30);
  EXPECT_NE(node("db-row-1")->element->style.background, kViewSelected);
  // The focus border shows on the selected row only while navigation shows the list.
  EXPECT_EQ(row->element->style.border_color, ui::kTransparent);
  l.set_focus(LauncherAction::plain(Tag::DbList), true);
  lay_out();
  EXPECT_EQ(node("db-row-0")->element->style.border_color, kViewFocus);

  const codex::CodexItem& first = *db.selected_item();
  const std::string heading = text("db-heading");
  EXPECT_TRUE(heading.starts_with(codex::spans_text(first.name))) << heading;
  EXPECT_NE(heading.find(fmt::format("{}  {}", first.key.text(), codex::item_table_name(first.key.group, first.key.table))),
            std::string::npos);
  EXPECT_NE(heading.find(codex::item_command(first.key)), std::string::npos);
  EXPECT_NE(heading.find("Copy"), std::string::npos);

  // Every section has its header; folding one drops its card and renumbers the links.
  const codex::CodexPage& page = db.entry_page();
  ASSERT_FALSE(page.sections.empty());
  std::size_t links = 0;
  // Link ids are numbered through the whole page, so with the sections open there are as many as
  // their links added together.
  for (const auto& s : page.sections) {
    EXPECT_EQ(text(fmt::format("db-section-{}", s.title)), fmt::format("{} Hide", s.title));
    links += codex::section_links(s).size();
  }
  EXPECT_EQ(count_ids("db-link-"), links);
  std::size_t with_links = 0;
  while (with_links < page.sections.size() && codex::section_links(page.sections[with_links]).empty()) ++with_links;
  ASSERT_LT(with_links, page.sections.size()) << "the fixture's first item has a link";
  const std::string title(page.sections[with_links].title);
  const std::size_t own = codex::section_links(page.sections[with_links]).size();
  click(fmt::format("db-section-{}", title));
  lay_out();
  EXPECT_EQ(text(fmt::format("db-section-{}", title)), title + " Show");
  EXPECT_EQ(count_ids("db-link-"), links - own);
  // The section is opened again so that db-link-0 is the page's first link, the one that
  // page_links().front() names.
  click(fmt::format("db-section-{}", title));

  // A click on a link opens what it names.
  const codex::CodexLink target = db.page_links().front();
  // The target was copied before this click, which moves the Database to another entry.
  click("db-link-0");
  // Indexed by the link's alternative, so the order has to follow that of CodexLink: index 0 opens
  // Items, index 3 Keywords and index 5 Members.
  constexpr DatabaseTab kOpens[6] = {DatabaseTab::Items, DatabaseTab::Skills, DatabaseTab::Enemies,
                                     DatabaseTab::Keywords, DatabaseTab::Trades, DatabaseTab::Members};
  const DatabaseTab expected = kOpens[target.index()];
  EXPECT_EQ(db.tab(), expected);
  EXPECT_FALSE(l.focus_shown());

  // A click on another row selects it.
  l.act(LauncherAction::db_tab(DatabaseTab::Items), false);
  click("db-row-2");
  EXPECT_EQ(db.selected(), 2u);
  // A click gives the list the focus but leaves its border hidden, which is how the pointer
  // differs from the keys.
  EXPECT_EQ(l.focused(), LauncherAction::plain(Tag::DbList));
  EXPECT_FALSE(l.focus_shown());
}

TEST_F(DatabaseView, ReadingAndAFailedVolumeShowTheirTexts) {
  build({0, 1});
  // Each load waits for the gate; volume 1's tables then fail as a damaged volume's do.
  auto gate = std::make_shared<std::atomic<bool>>(false);
  // The loader runs apart from the test's thread, so the gate is atomic, and the lambda's own
  // shared_ptr keeps it alive however long a load lasts. The stop token ends the wait too, so a
  // load that is told to stop while the gate is shut does not hang.
  Launcher& l = open(
      [gate](Volume v, const fs::path&, std::stop_token stop) -> std::expected<codex::Codex, std::string> {
        while (!gate->load() && !stop.stop_requested()) std::this_thread::sleep_for(1ms);
        if (v.index() == 1) return std::unexpected(std::string("Gleamrot's tables: battle.bin: cut short"));
        return codex::test::case_codex(v);
      },
      false);
  lay_out();
  EXPECT_EQ(text("page").find("Reading Saltwhirl's tables...") != std::string::npos, true) << text("page");
  // The gate stays open from here on, so later loads do not wait.
  gate->store(true);
  ASSERT_TRUE(settle());
  // Choosing the other volume starts its own load; the settle() that follows returns true although
  // this load fails.
  l.act(LauncherAction::db_volume(Volume::from_index(1)), false);
  ASSERT_TRUE(settle());
  lay_out();
  const std::string page = text("page");
  const auto at = page.find("Gleamrot's tables could not be read: Gleamrot's tables: battle.bin: cut short");
  ASSERT_NE(at, std::string::npos) << page;
  // The colour is taken from the laid-out text, not from the element's style. If several texts
  // began this way the last would decide; with none the flag stays false.
  bool red = false;
  for (const ui::LayoutNode& n : host_.layout().nodes)
    if (n.element->kind == ui::ElementKind::Text && n.element->content.starts_with("Gleamrot's tables"))
      red = n.text.color == kViewFailure;
  EXPECT_TRUE(red);
  EXPECT_EQ(node("db-heading"), nullptr);
  // The first volume is still there to go back to.
  l.act(LauncherAction::db_volume(Volume::from_index(0)), false);
  ASSERT_TRUE(settle());
  lay_out();
  EXPECT_NE(node("db-row-0"), nullptr) << text("page");
}

TEST_F(DatabaseView, KeywordsMapTablesAndTheRecentCard) {
  codex::test::write_case_container_with_field(DataDir::game(data_), Volume::from_index(0));
  Launcher& l = open();
  Database& db = l.database();
  l.act(LauncherAction::db_tab(DatabaseTab::Keywords), false);
  lay_out();
  ASSERT_TRUE(db.area());
  EXPECT_NE(text("db-heading").find(" on the "), std::string::npos);
  ASSERT_TRUE(db.map()) << "the fixture's field group makes the area's picture";
  {
    const ui::LayoutNode* map = node("db-map");
    ASSERT_NE(map, nullptr);
    EXPECT_FLOAT_EQ(map->rect.w, 240);
    EXPECT_FLOAT_EQ(map->rect.h, 240);
    EXPECT_EQ(map->element->picture->rgba, field_bmp_image(*db.map())->rgba);
  }
  // Table rows alternate, the even ones unfilled.
  std::size_t odd = 0, even = 0;
  for (const ui::LayoutNode& n : host_.layout().nodes) {
    if (!n.element->id_text.starts_with("db-table-")) continue;
    // The row number is what follows the last dash: an id ending in -3 gives row 3, which is odd
    // and must be filled. stoul throws if no number stands there.
    const std::size_t r = std::stoul(n.element->id_text.substr(n.element->id_text.rfind('-') + 1));
    (r % 2 ? odd : even) += 1;
    EXPECT_EQ(n.element->style.background == kViewOddRow, r % 2 == 1) << n.element->id_text;
  }
  // Keeps the loop from passing on a page without tables. Odd rows are not required, since a table
  // may have a single row.
  EXPECT_GT(even, 0u);

  l.act(LauncherAction::db_tab(DatabaseTab::Recent), false);
  const std::string recent = page_text();
  EXPECT_NE(recent.find("Nothing yet"), std::string::npos) << recent;
  EXPECT_NE(recent.find("0 entries"), std::string::npos) << recent;
  EXPECT_EQ(node("db-search"), nullptr);
}

TEST_F(DatabaseView, TheFieldPictureReaderTakesOnlyItsOwnForm) {
  std::vector<std::uint8_t> rgb(4 * 4 * 3);
  // These are 48 bytes, each 7 more than the last modulo 256, and none repeats, so a swapped
  // channel or pixel shows. The last is 47 * 7 = 329, stored as 73.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = std::uint8_t(i * 7);
  const auto bmp = field_bmp(rgb, 4);
  const auto image = field_bmp_image(bmp);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 12);
  EXPECT_EQ(image->height, 12);
  // Pixel (x 4, y 7) lies in block (1, 2) of the picture.
  const std::size_t p = (2 * 4 + 1) * 3, q = (7 * 12 + 4) * 4;
  // Here p is 27 and q is 352, so the three bytes are 189, 196 and 203. With the rows upside down,
  // y 7 would fall in block 1 and give other values.
  EXPECT_EQ(image->rgba[q], rgb[p]);
  EXPECT_EQ(image->rgba[q + 1], rgb[p + 1]);
  EXPECT_EQ(image->rgba[q + 2], rgb[p + 2]);
  EXPECT_EQ(image->rgba[q + 3], 255);

  // One byte of a good file is changed per case. Byte 25 is the top byte of the signed height,
  // which is negative when rows run from the top; zero there makes it positive.
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  } cases[] = {
      {"not BM", 0, 'X'}, {"bottom-up rows", 25, 0x00}, {"32 bits", 28, 32}, {"compressed", 30, 1},
      {"a wider header", 14, 108}, {"a size that is not the file's", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bad = bmp;
    bad[c.at] = c.value;
    EXPECT_FALSE(field_bmp_image(bad));
  }
  auto cut = bmp;
  cut.pop_back();
  EXPECT_FALSE(field_bmp_image(cut));
  // 20 bytes end inside the headers, so the length must be tested before the fields at bytes 28
  // and 30 are read.
  EXPECT_FALSE(field_bmp_image(std::span<const std::uint8_t>(bmp.data(), 20)));
}

TEST_F(DatabaseView, AHugeListBuildsOnlyTheRowsInView) {
  build({0});
  struct Case {
    std::size_t rows;
    std::string name;
    std::size_t named;
  } cases[] = {{5000, "Sword", 5000}, {70000, "", 0}, {70000, std::string(5000, 'M'), 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    // The case is captured by value because the loader runs on another thread and must not depend
    // on the loop's variable.
    Launcher& l = open([c](Volume, const fs::path&, std::stop_token) -> std::expected<codex::Codex, std::string> {
      return many_items(c.rows, c.name, c.named);
    });
    ASSERT_EQ(l.database().rows().size(), c.rows);
    lay_out();
    const std::size_t built = count_ids("db-row-");
    EXPECT_GT(built, 5u);
    EXPECT_LT(built, 14u) << "300 px of 30-px rows, and the one after";
    ui::ScrollHandle scroll = l.database().list_handle();
    // 120000 px puts row 4000 at the top, so row 4001 is the second in view. Even 5000 rows are
    // 150000 px high, so the offset lies within the list.
    scroll.set_offset(30.0f * 4000);
    lay_out();
    EXPECT_NE(node("db-row-4001"), nullptr);
    EXPECT_EQ(node("db-row-0"), nullptr);
    // A row selected far away (as the keys do) is scrolled into view.
    l.database().select_row(c.rows - 1);
    // This layout must bring in the last row, db-row-4999 in the first case, although the offset
    // was left at row 4000.
    lay_out();
    EXPECT_NE(node(fmt::format("db-row-{}", c.rows - 1)), nullptr);
    EXPECT_LT(count_ids("db-row-"), 14u);
  }
}

// The step arrows of both pages read "<" and ">": the Database's category arrows, by the
// ids the page gives them, and their twins on the Settings page, in 16-px text, bright
// while a step that way changes the setting and dim at the end of its choices.
TEST_F(DatabaseView, TheStepArrowsOfTheDatabaseAndTheSettingsPage) {
  build({0});
  open();
  lay_out();
  EXPECT_EQ(text("DbCategory-prev"), "<");
  EXPECT_EQ(text("DbCategory-next"), ">");

  // The launcher is made by hand because open() starts on the Database page.
  LauncherEnv env;
  env.desktop = std::make_shared<ViewDesktop>();
  launcher_ = std::make_unique<Launcher>(
      LauncherStart{data_, "/nonexistent/tovel-quodle", std::nullopt, {}, Page::Settings}, env);
  // Until this line the view points at the launcher just destroyed, so nothing may be laid out in
  // between.
  view_.launcher = launcher_.get();
  lay_out();
  const ui::Color bright = ui::Color::rgb(0xE6EDF5), dim = ui::Color::rgb(0x93A4BA);
  struct Case {
    const char* id;
    const char* text;
    ui::Color colour;
  } cases[] = {
      // The frame rate cap starts at its first choice, "No cap".
      {"step-FpsCap-previous", "<", dim},
      {"step-FpsCap-next", ">", bright},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const ui::LayoutNode* n = node(c.id);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(text(c.id), c.text);
    EXPECT_EQ(n->element->style.text.size, 16.0f);
    EXPECT_EQ(n->element->style.text.color, c.colour);
    EXPECT_FLOAT_EQ(n->rect.w, 30.0f);
  }
}

}  // namespace
}  // namespace tovel
