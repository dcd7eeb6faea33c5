// The Database page's pieces but the entry page: the tab bar, the volume and server
// chips with the count, the Keywords tab's gate card, the search row, the virtual row
// list and the Recent tab's card and rows. Every piece is drawn afresh from the
// Database and the launcher's focus; every click goes back to the launcher.
#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "database_parts.h"
#include "tovel/codex/lists.h"

namespace tovel {

using namespace app;
using Tag = LauncherAction::Tag;

namespace {

// Indexed by the numeric value of DatabaseTab, which db_tabs casts from 0 to 6, so the labels must
// stay in the enum's order, and a new tab needs a label here and a higher loop bound there.
constexpr const char* kDbTabLabels[7] = {"Items", "Keywords", "Skills", "Enemies", "Characters", "Trades", "Recent"};
// Indexed by a member's class_ value. db_row_cells tests for a value below 6 before it reads the
// table, so a longer table needs that test changed as well.
constexpr const char* kDbClassNames[6] = {"Twin Blade", "Blademaster", "Heavy Blade", "Heavy Axe", "Long Arm",
                                          "Veduveduda"};
constexpr const char* kDbTraderKinds[3] = {"Walking PC", "Trading PC", "Moggle"};
// Both the height of a drawn row in db_list_row and the pitch handed to uniform_list. The two must
// agree, since the list places row i from the pitch alone.
constexpr float kDbRowPitch = 30;

// Both halves matter: choosing() may stand at the story areas while the list is closed, and then
// neither the column head nor the "Close story areas" label applies.
bool db_keywords_story(const Database& db) { return db.list_open() && db.choosing() == kStoryAreas; }

Element db_tab_bar(std::vector<ui::widgets::OptionSegment> items) {
  auto bar = ui::div().id("db-tabs").row().gap(px(24)).border_widths(0, 0, 1, 0).border_color(pal::kLine);
  for (const auto& item : items) bar.child(ui::widgets::tab_item(item));
  return bar;
}

Element db_segmented(std::vector<ui::widgets::OptionSegment> items) {
  auto group = ui::div().row().flex_none().padding(px(2)).gap(px(2)).radius(px(6)).border(1, pal::kQuietBorder);
  for (const auto& item : items) group.child(ui::widgets::choice_chip(item));
  return group;
}

Element db_nothing_built() {
  return ui::div().text_size(14).text_color(pal::kTextDim).child(ui::text(
      "Nothing is built yet. Add your discs on the Library page: the database reads the items, keywords and the "
      "rest from the build."));
}

Element db_tabs(Launcher& l) {
  const LauncherActionView view = action_view(l);
  std::vector<ui::widgets::OptionSegment> items;
  // The cast to DatabaseTab and the label lookup use the same t, so the action a tab sends and the
  // words it shows cannot part as long as the label order holds.
  for (std::uint8_t t = 0; t < 7; ++t)
    items.push_back(ui::widgets::action_segment(view, LauncherAction::db_tab(DatabaseTab(t)), kDbTabLabels[t],
                                                std::uint8_t(l.database().tab()) == t));
  return db_tab_bar(std::move(items));
}

// History rows mix entries with the headings that open a run. Headings are left out, so two
// headings with five entries between them count as 5. The rows themselves are drawn by
// db_recent_row, which splits on the same flag.
std::size_t db_recent_count(const Database& db) {
  return std::size_t(std::ranges::count_if(db.history().history_rows, [](const HistoryRow& r) { return !r.run_start; }));
}

// Builds the line in stages: the volume chips first, then what depends on a loaded codex. Volumes
// that are not built get no chip, so the group may be shorter than Volume::all().
Element db_volumes(Launcher& l) {
  const LauncherActionView view = action_view(l);
  const Database& db = l.database();
  std::vector<ui::widgets::OptionSegment> volumes;
  for (Volume v : Volume::all())
    if (state_is_built(l.discs().volume_state(v.index())))
      volumes.push_back(ui::widgets::action_segment_owned(view, LauncherAction::db_volume(v), volume_title(v.index()),
                                                          db.volume() == v.index()));
  auto row = ui::div().row().wrap().items(Align::Center).justify(Justify::SpaceBetween).gap(px(16))
                 .child(db_segmented(std::move(volumes)));
  const codex::Codex* c = db_codex(l);
  // While the tables are still being read, or could not be, the volume chips must stay usable so
  // that another volume can be chosen. The server names and the counts need the codex and are left
  // off.
  if (!c) return row;
  if (db.tab() == DatabaseTab::Keywords) {
    std::vector<ui::widgets::OptionSegment> servers;
    // The loop value serves as the ServerName, the index for the name in the codex and the value
    // compared with the current server, so the three share one numbering from 0 to 4.
    for (std::uint8_t s = 0; s < 5; ++s)
      servers.push_back(ui::widgets::action_segment_owned(view, LauncherAction::db_server(ServerName(s)),
                                                          codex::server_name(*c, s), db.server() == s));
    row.child(db_segmented(std::move(servers)));
  }
  // Stays empty on the tabs that show no count, and the test below then adds no text element at
  // all.
  std::string count;
  if (db.tab() == DatabaseTab::Items) count = fmt::format("{} rows", db.rows().size());
  if (db.tab() == DatabaseTab::Recent) {
    // Recent counts its entries through db_recent_count and not through db.rows(), because its
    // content comes from the history and not from the codex row list.
    const std::size_t n = db_recent_count(db);
    count = n == 1 ? "1 entry" : fmt::format("{} entries", n);
  }
  if (!count.empty()) row.child(ui::text(count).text_size(13).text_color(pal::kTextDim));
  return row;
}

// With no words chosen this gives three zeros instead of nothing, so callers can index positions 0
// to 2 without a test of their own. Whether a number names a word is settled by the keyword
// lookup.
std::array<std::int32_t, 3> db_shown_words(const Database& db) {
  if (auto w = db.current_words()) return *w;
  return {};
}

// Position runs from 0 to 2 and picks three things at once: the slot the click chooses, the entry
// of the word triple and the letter in the caption, so position 1 is "WORD B". An index above 2
// would read past the triple.
Element db_word_chip(Launcher& l, const codex::Codex& c, std::uint8_t position) {
  const LauncherActionView view = action_view(l);
  const Database& db = l.database();
  const LauncherAction action = LauncherAction::db_pick(KeywordSlot(position));
  // The lookup can come back null. The chip is still drawn then, with an empty name, so the slot
  // can be clicked to choose a word.
  const codex::CodexKeyword* word = c.areas.keyword(db_shown_words(db)[position]);
  // Marks the chip whose list is open below. The bar at the chip's foot is drawn in both cases,
  // transparent when closed, so opening a list does not change the chip's height.
  const bool open = db.list_open() && db.choosing() == position;
  return ui::div()
      .id(action.debug_text())
      .column()
      .flex_none()
      .gap(px(4))
      .padding(ui::Edges{px(4), px(8), px(0), px(8)})
      .radius(px(6))
      .border(2, view.highlights(action) ? pal::kFocus : ui::kTransparent)
      .hover(ui::widgets::hover_subtle())
      .cursor(ui::Cursor::Pointer)
      .on_click([act = view.act, action](ui::EventContext& ctx, const ui::MouseEvent&) {
        // The callback was copied out of view when the chip was built, since view is a local that
        // is gone by the time a click comes.
        act(action);
        ctx.request_redraw();
      })
      .child(ui::text(fmt::format("WORD {}", char('A' + position))).text_size(11).text_color(pal::kTextDim))
      .child(ui::text(word ? codex::spans_text(word->name) : std::string()).text_size(26).semibold().nowrap())
      .child(ui::div().h(px(2)).radius(px(1)).bg(open ? pal::kAccent : ui::kTransparent));
}

// Puts the server's label and the three word chips on one wrapping line under the caption and the
// two buttons. The words are built first and moved in later, so they must not be used after that
// move.
Element db_gate_card(Launcher& l) {
  const codex::Codex* c = db_codex(l);
  if (!c) return ui::div();
  const LauncherActionView view = action_view(l);
  const Database& db = l.database();
  auto words = ui::div().row().wrap().items(Align::End).gap(px(8))
                   .child(ui::text(codex::server_label(*c, db.server())).text_size(26).text_color(pal::kTextDim)
                              .padding(ui::Edges{px(0), px(4), px(8), px(4)}));
  for (std::uint8_t p = 0; p < 3; ++p) words.child(db_word_chip(l, *c, p));
  return ui::widgets::card_panel()
      .id("db-gate")
      .column()
      .gap(px(8))
      .padding(ui::Edges{px(16), px(20), px(16), px(20)})
      .child(ui::div().row().items(Align::Center).justify(Justify::SpaceBetween)
                 .child(db_caption("Tumult Gate address"))
                 .child(ui::div().row().gap(px(8))
                            .child(ui::widgets::launcher_button(view, LauncherAction::plain(Tag::DbRandom), "Random",
                                                                true, true))
                            .child(ui::widgets::launcher_button(view, LauncherAction::plain(Tag::DbStories),
                                                                db_keywords_story(db) ? "Close story areas"
                                                                                      : "Story areas",
                                                                true, true))))
      .child(std::move(words))
      .child(ui::text("Choose a word to change it: its list opens below. The area the three words make on this "
                      "server shows under the address.")
                 .text_size(13)
                 .text_color(pal::kTextDim));
}

std::string db_placeholder(const Database& db) {
  switch (db.tab()) {
    case DatabaseTab::Items: return "Search by name, or CAT ID";
    case DatabaseTab::Keywords:
      // Story areas are tested before the letter is worked out, because kStoryAreas is a marker in
      // the same field as the word positions and not a position itself.
      if (db.choosing() == kStoryAreas) return "Search the story areas by number or word";
      // The clamp to 2 keeps the letter within A to C whatever else choosing() holds: 1 gives
      // "Search the B words", and any larger value reads as C.
      return fmt::format("Search the {} words", char('A' + std::min<int>(db.choosing(), 2)));
    case DatabaseTab::Skills: return "Search the skills by name";
    case DatabaseTab::Enemies: return "Search the enemies by name or level";
    case DatabaseTab::Members: return "Search the characters by name";
    case DatabaseTab::Trades: return "Search the trading PCs by name or kind";
    case DatabaseTab::Recent: return {};
  }
  // Reached when the tab holds a value outside the enumerators above. An empty hint is drawn then,
  // as on Recent.
  return {};
}

// The two arrows share one action, so focus treats them as a single control. The id gets "prev" or
// "next" added to keep the two elements apart.
Element db_step_arrow(Launcher& l, bool forward) {
  const LauncherAction action = LauncherAction::plain(Tag::DbCategory);
  return ui::div()
      .id(fmt::format("{}-{}", action.debug_text(), forward ? "next" : "prev"))
      .flex_none()
      .padding_xy(px(8), px(0))
      .cursor(ui::Cursor::Pointer)
      .text_color(pal::kTextDim)
      .hover(ui::widgets::hover_bright_text())
      .on_click([launcher = &l, action, forward](ui::EventContext& ctx, const ui::MouseEvent&) {
        launcher->set_focus(action, false);
        // The direction is passed straight to the Database because the shared action carries none.
        // Focus is moved first, so the category control is the focused one when the page is
        // redrawn.
        launcher->database().cycle_section(forward);
        ctx.request_redraw();
      })
      .child(ui::text(forward ? ">" : "<"));
}

std::string db_category_label(const Database& db) {
  const auto [group, table] = db.category();
  // Group 255 is the marker for no filter and must be caught before the calls below, which take
  // the pair as a real item table.
  if (group == 255) return "All categories";
  return fmt::format("{} {}", codex::ItemKey::category(group, table), codex::item_table_name(group, table));
}

Element db_search_bar(Launcher& l) {
  const LauncherActionView view = action_view(l);
  const Database& db = l.database();
  auto row = ui::div().row().items(Align::Center).gap(px(8));
  // The category stepper belongs to the Items tab alone; elsewhere the search box takes the whole
  // row. Its label sits in a shrinking, ellipsised cell so a long table name cannot push the
  // arrows out of the fixed width.
  if (db.tab() == DatabaseTab::Items)
    row.child(ui::div().row().items(Align::Center).w(px(230)).flex_none().padding_xy(px(0), px(4)).radius(px(6))
                  .border(1, view.highlights(LauncherAction::plain(Tag::DbCategory)) ? pal::kFocus : pal::kQuietBorder)
                  .child(db_step_arrow(l, false))
                  .child(ui::div().flex_1().min_w(px(0)).row().justify(Justify::Center)
                             .child(ui::text(db_category_label(db)).text_size(14).ellipsis()))
                  .child(db_step_arrow(l, true)));
  // Compares the focused action itself and does not ask view.highlights, as the category box does.
  // The typing mark and the border therefore follow where the focus is, apart from how highlights
  // decides.
  const bool focused = l.focused() == LauncherAction::plain(Tag::DbSearch);
  // Three outcomes: "axe" with focus draws "axe|", an empty search with focus draws "|", and an
  // empty search without focus draws the dim placeholder. The bar is added for display and is not
  // part of the search text.
  Element content = !db.search().empty() || focused
                        ? ui::text(fmt::format("{}{}", db.search(), focused ? "|" : "")).nowrap()
                        : ui::text(db_placeholder(db)).nowrap().text_color(pal::kTextDim);
  row.child(ui::div()
                .id("db-search")
                .flex_1()
                .min_w(px(0))
                .padding_xy(px(12), px(4))
                .radius(px(6))
                .border(1, focused ? pal::kFocus : pal::kQuietBorder)
                .bg(pal::kCard)
                .text_size(14)
                .cursor(ui::Cursor::Text)
                .overflow_hidden()
                .on_click([launcher = &l](ui::EventContext& ctx, const ui::MouseEvent&) {
                  // Hands back the current focus_shown() value, so clicking into the box moves the
                  // focus and leaves that setting as it was, where the category arrows pass false.
                  launcher->set_focus(LauncherAction::plain(Tag::DbSearch), launcher->focus_shown());
                  ctx.request_redraw();
                })
                .child(std::move(content)));
  return row;
}

// One list row as plain text, apart from its drawing. An absent first leaves out the narrow left
// column, while an empty last still adds an element with no words in it.
struct DbCells {
  std::string name;
  std::optional<std::string> first;
  std::string last;
};

std::string db_name_or(const codex::GameText& name, const char* blank) {
  std::string s = codex::spans_text(name);
  // Trimming is used just for the test: a name of spaces becomes the blank text, but a name with
  // words is returned with its spaces kept. A null blank turns the replacement off.
  if (blank && codex::trimmed_text(s).empty()) return blank;
  return s;
}

// key.kind decides how the rest of the key is read: 0 uses the item key, 1, 2 and 6 look up by
// number, 3 to 5 index straight into a codex list, and 7 is a fixed row with no lookup. A key that
// finds nothing gives nullopt, which the caller draws as an empty element. entry_heading reads the
// kinds the same way.
std::optional<DbCells> db_row_cells(const codex::Codex& c, const RowKey& key) {
  switch (key.kind) {
    case 0: {
      const codex::CodexItem* item = c.item(key.item);
      if (!item) return std::nullopt;
      return DbCells{db_name_or(item->name, "(no name)"), item->key.text(), fmt::format("{} GP", item->price)};
    }
    case 1: {
      const codex::CodexKeyword* word = c.areas.keyword(key.id);
      if (!word) return std::nullopt;
      return DbCells{codex::spans_text(word->name), std::nullopt, {}};
    }
    case 2:
      // Story areas are matched on their own number and not on their place in the list, so a gap
      // or a different order in the list does no harm.
      for (const codex::CodexStoryArea& s : c.areas.story_areas)
        if (s.number == key.id) {
          return DbCells{codex::has_words(s) ? codex::words_area(c, s.words) : "(no address)",
                         fmt::format("{}", s.number), {}};
        }
      return std::nullopt;
    case 3:
      // The id is signed, so a negative value is turned away before the cast to std::size_t, and
      // the upper bound is checked before the list is indexed. The enemy and member cases do the
      // same.
      if (key.id < 0 || std::size_t(key.id) >= c.skills.size()) return std::nullopt;
      return DbCells{codex::spans_text(c.skills[key.id].name), std::nullopt, fmt::format("{}", c.skills[key.id].sp_cost)};
    case 4: {
      if (key.id < 0 || std::size_t(key.id) >= c.enemies.size()) return std::nullopt;
      const codex::CodexEnemy& e = c.enemies[key.id];
      // The level shares its column with the boss mark: a boss of level 30 reads "boss, 30",
      // another enemy just "30".
      return DbCells{codex::spans_text(e.name), std::nullopt,
                     e.boss ? fmt::format("boss, {}", e.level) : fmt::format("{}", e.level)};
    }
    case 5: {
      if (key.id < 0 || std::size_t(key.id) >= c.members.size()) return std::nullopt;
      const codex::CodexMember& m = c.members[key.id];
      // A class outside the name table leaves the cell empty and keeps the row, since the member
      // itself was found. Trader kinds are treated alike below.
      return DbCells{codex::spans_text(m.name), std::nullopt, m.class_ < 6 ? kDbClassNames[m.class_] : ""};
    }
    case 6: {
      const codex::Trader* t = c.trader(std::uint16_t(key.id));
      if (!t) return std::nullopt;
      return DbCells{codex::spans_text(t->name), std::nullopt, t->kind < 3 ? kDbTraderKinds[t->kind] : ""};
    }
    case 7: return DbCells{"Random offers", std::nullopt, "Any list"};
    default: return std::nullopt;
  }
}

// Runs when the list asks for a row, so it reads the codex and the rows again and checks index
// against the present size. A row that cannot be resolved becomes an empty element, which keeps
// the numbering of the others.
Element db_list_row(Launcher& l, std::size_t index, bool list_focused) {
  const codex::Codex* c = db_codex(l);
  const Database& db = l.database();
  if (!c || index >= db.rows().size()) return ui::div();
  auto cells = db_row_cells(*c, db.rows()[index]);
  if (!cells) return ui::div();
  const bool selected = index == db.selected();
  const ui::Color side = selected ? pal::kText : pal::kTextDim;
  // The border is 2 wide in every state and just changes colour, so a row's content does not shift
  // when the focus comes or goes.
  auto row = ui::div()
                 .id(fmt::format("db-row-{}", index))
                 .row()
                 .w(pct(100))
                 .h(px(kDbRowPitch))
                 .items(Align::Center)
                 .gap(px(12))
                 .padding_xy(px(12), px(0))
                 .radius(px(6))
                 .border(2, selected && list_focused ? pal::kFocus : ui::kTransparent)
                 .cursor(ui::Cursor::Pointer)
                 .on_click([launcher = &l, index](ui::EventContext& ctx, const ui::MouseEvent&) {
                   // The order counts: the launcher first learns that the pointer was used, then
                   // the row is selected, and the DbList action runs last so that it acts on the
                   // row just clicked and not on the one selected before.
                   launcher->pointer_clicked();
                   launcher->database().select_row(index);
                   launcher->act(LauncherAction::plain(Tag::DbList), false);
                   ctx.request_redraw();
                 });
  // The selected row keeps its accent background and gets no hover style, which would otherwise
  // compete with it under the pointer.
  if (selected) row.bg(pal::kAccent);
  else row.hover(ui::widgets::hover_subtle());
  // The width of 64 matches the first column of the head in db_row_list. Change both together or
  // the captions stop standing over their cells.
  if (cells->first)
    row.child(ui::text(*cells->first).w(px(64)).flex_none().text_size(13).nowrap().text_color(side));
  row.child(ui::text(cells->name).flex_1().min_w(px(0)).text_size(14).ellipsis().text_color(pal::kText));
  row.child(ui::text(cells->last).flex_none().text_size(13).nowrap().text_color(side));
  return row;
}

// Head texts for the same columns as DbCells. A null first or last leaves that caption out, so it
// should be null where db_row_cells gives that tab no such cell.
struct DbHead {
  const char* first;
  const char* name;
  const char* last;
};

std::optional<DbHead> db_column_head(const Database& db) {
  switch (db.tab()) {
    case DatabaseTab::Items: return DbHead{"CAT ID", "Name", "Price"};
    case DatabaseTab::Keywords:
      // Story rows show a number and an address, so they need captions. The plain word lists on
      // the same tab have a single column and go without a head.
      if (db_keywords_story(db)) return DbHead{"Area", "Address", nullptr};
      return std::nullopt;
    case DatabaseTab::Skills: return DbHead{nullptr, "Skill", "SP"};
    case DatabaseTab::Enemies: return DbHead{nullptr, "Enemy", "Level"};
    case DatabaseTab::Members: return DbHead{nullptr, "Character", "Class"};
    case DatabaseTab::Trades: return DbHead{nullptr, "PC", "Kind"};
    case DatabaseTab::Recent: return std::nullopt;
  }
  return std::nullopt;
}

// The reading and failure states the list and the history card share; none when loaded.
std::optional<Element> db_slot_state(Launcher& l, bool paragraph) {
  const Database& db = l.database();
  // Another volume may be loading while this one is shown. Both tests are needed, or the page
  // would report reading for a volume that is not being read.
  if (db.loading() && db.loading_volume() == db.volume()) {
    std::string text = fmt::format("Reading {}'s tables...", volume_title(db.volume()));
    if (paragraph) return db_muted_paragraph(std::move(text));
    return ui::div().text_color(pal::kTextDim).child(ui::text(std::move(text)));
  }
  // A slot can hold a string in place of a codex, and that string is the reason the read failed.
  // No slot, or a slot with a codex, falls through to nullopt and the caller goes on to its own
  // content.
  if (const CodexSlot* slot = db.slot(db.volume()); slot && std::holds_alternative<std::string>(*slot))
    return ui::div().text_color(pal::kFailure).child(ui::text(
        fmt::format("{}'s tables could not be read: {}", volume_title(db.volume()), std::get<std::string>(*slot))));
  return std::nullopt;
}

// The checks run from the least known state to the most: no volume, then reading or failed, then
// no codex, and then the card. The state check must come before the codex check, or a failed read
// would show as an empty space without its message.
Element db_row_list(Launcher& l) {
  const Database& db = l.database();
  if (db.volume() == kNoVolume) return ui::div();
  if (auto state = db_slot_state(l, false)) return std::move(*state);
  if (!db_codex(l)) return ui::div();
  auto card = ui::widgets::card_panel()
                  .id("db-list")
                  .column()
                  .h(px(db.tab() == DatabaseTab::Keywords ? 240 : 300))
                  .flex_none()
                  .padding(ui::Edges{px(4), px(0), px(4), px(0)});
  if (auto head = db_column_head(db)) {
    auto row = ui::div().row().flex_none().gap(px(12)).padding(ui::Edges{px(8), px(12), px(4), px(12)})
                   .text_size(11).semibold().text_color(pal::kTextDim);
    if (head->first) row.child(ui::text(head->first).w(px(64)).flex_none());
    row.child(ui::text(head->name).flex_1().min_w(px(0)));
    if (head->last) row.child(ui::text(head->last).flex_none());
    card.child(std::move(row));
  }
  // Tells an empty list from a search without hits. A search of spaces trims to nothing and reads
  // "Nothing here."; " axe " reads: No rows match "axe".
  if (db.rows().empty()) {
    const std::string trimmed = codex::trimmed_text(db.search());
    return std::move(card).child(
        ui::div().padding(px(12)).text_size(14).text_color(pal::kTextDim)
            .child(ui::text(trimmed.empty() ? "Nothing here." : fmt::format("No rows match \"{}\".", trimmed))));
  }
  // Worked out once here and captured by value, so the rows of one drawing share the same answer.
  const bool focused = action_view(l).highlights(LauncherAction::plain(Tag::DbList));
  ui::ScrollHandle handle = db.list_handle();
  // The handle is moved just when a scroll is waiting. Scrolling to the selected row on every
  // redraw would pull the list back each time the user scrolled away from it.
  if (auto row = l.database().take_list_scroll()) handle.scroll_to_child(*row);
  // The row builder captures the launcher and the focus flag, not the codex or the rows, so it
  // holds no pointer into data that a volume change could replace. A minimum height of 0 lets the
  // list shrink inside the card's fixed height and scroll.
  return std::move(card).child(
      ui::uniform_list("db-rows", db.rows().size(), kDbRowPitch,
                       [launcher = &l, focused](std::size_t i) { return db_list_row(*launcher, i, focused); })
          .track_scroll(std::move(handle))
          .flex_1()
          .min_h(px(0)));
}

bool db_game_here(const Launcher& l) {
  const std::uint8_t v = l.database().volume();
  // A running child settles the question either way. If it plays volume 1 while the page shows
  // volume 2, the answer is no, and the journal is not consulted.
  if (auto child = l.child_volume()) return *child == v;
  // With no child, only the Earlier state can still count as here. The volume then comes from the
  // journal's last entry, so a missing or empty journal means no.
  if (!std::holds_alternative<game_run::Earlier>(l.game())) return false;
  const auto& journal = l.database().history().journal;
  return journal && !journal->entries.empty() && journal->entries.back().volume.index() == v;
}

// Whole seconds since the epoch from the system clock, handed to age_text together with the stored
// time of a row or place. A steady clock would not do, as its zero has no fixed date.
std::int64_t db_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// After the shared reading and failure states there are three cases: a known last place, history
// without a place, and no history at all. The place is tested first, so it is shown even if the
// row list is empty.
Element db_recent_card(Launcher& l) {
  const Database& db = l.database();
  if (db.volume() == kNoVolume) return ui::div();
  if (auto state = db_slot_state(l, true)) return std::move(*state);
  const LauncherActionView view = action_view(l);
  const HistoryState& h = db.history();
  const char* caption = db_game_here(l) ? "You are here" : "Last seen";
  auto head = ui::div().row().items(Align::Center).justify(Justify::SpaceBetween);
  auto card = ui::widgets::card_panel().id("db-recent").column().gap(px(4)).padding(ui::Edges{px(16), px(20), px(16), px(20)});
  if (h.last_place) {
    head.child(db_caption(caption));
    // The button is added before head is moved into the card. A place without a kind gets the
    // caption alone.
    if (h.last_place->place_kind != kNoPlaceKind)
      head.child(ui::widgets::launcher_button(view, LauncherAction::plain(Tag::DbHere), "Open on Keywords", true, true));
    card.child(std::move(head))
        .child(ui::text(h.last_place->place_text).text_size(26).semibold())
        .child(db_muted_paragraph(fmt::format("{}, {}", h.last_place->description, age_text(h.last_place->time, db_now()))));
  } else if (!h.history_rows.empty()) {
    card.child(std::move(head).child(db_caption(caption))).child(db_muted_paragraph("Not in The Quarl yet."));
  } else {
    card.child(std::move(head).child(db_caption("Nothing yet")))
        .child(db_muted_paragraph(fmt::format("Play {}: the areas you enter, the foes you fight and the items you get "
                                              "show here as they happen, newest first.",
                                              volume_title(db.volume()))));
  }
  return card;
}

Element db_recent_row(Launcher& l, std::size_t n) {
  const Database& db = l.database();
  const auto& rows = db.history().history_rows;
  if (n >= rows.size()) return ui::div();
  const HistoryRow& row = rows[n];
  // A run heading returns early with its text and age. It has no id, focus or click, unlike an
  // entry.
  if (row.run_start)
    return ui::div().row().items(Align::End).justify(Justify::SpaceBetween).min_h(px(30))
        .margin(ui::Edges{px(8), px(0), px(0), px(0)}).padding_xy(px(4), px(0))
        .child(db_caption(codex::row_text(row.spans)))
        .child(ui::text(age_text(row.time, db_now())).text_size(13).text_color(pal::kTextDim));
  auto spans = ui::div().row().wrap().items(Align::Center).gap(px(4)).text_size(15);
  // Counts the links of this row alone, so chip ids are made of row and link: the second link of
  // row 3 is "db-entry-3-1".
  std::size_t link = 0;
  for (const codex::CodexSpan& s : row.spans) {
    if (!s.target) {
      // Plain text goes in word by word so that the row can wrap between words as well as between
      // chips.
      spans.children_from(db_word_elements(s.text));
      continue;
    }
    spans.child(ui::widgets::link_chip(fmt::format("db-entry-{}-{}", n, link++), s.text, false,
                                       [launcher = &l, target = *s.target](ui::EventContext& ctx, const ui::MouseEvent&) {
                                         launcher->follow_history_link_clicked(target);
                                         // The chip lies inside a row that may have its own click.
                                         // Without this stop, one click on a link could also open
                                         // the row.
                                         ctx.stop_propagation();
                                         ctx.request_redraw();
                                       }));
  }
  // The action carries 16 bits. The clamp keeps a large index from wrapping round, where 65536
  // would turn into 0 and light the first row.
  const bool focused = action_view(l).highlights(LauncherAction::db_entry(std::uint16_t(std::min<std::size_t>(n, 65535))));
  // Stays empty for a row without a link, and the empty handler is passed on as it is. When set,
  // it keeps the index and leaves the lookup of the row to the launcher at the time of the click.
  ui::widgets::ClickHandler click;
  if (row.link)
    click = [launcher = &l, n](ui::EventContext& ctx, const ui::MouseEvent&) {
      launcher->open_history_row_clicked(n);
      ctx.request_redraw();
    };
  return ui::widgets::entry_row(fmt::format("db-entry-{}", n), std::move(spans), std::nullopt, row.where_text, focused,
                                std::move(click))
      .margin(ui::Edges{px(-6), px(0), px(0), px(0)});
}

Element db_show_more(Launcher& l) {
  return ui::div().row().justify(Justify::Center).child(
      ui::widgets::launcher_button(action_view(l), LauncherAction::plain(Tag::DbMore), "Show more", true, true));
}

}  // namespace

namespace app {

const codex::Codex* db_codex(const Launcher& l) {
  const Database& db = l.database();
  // Returns a borrowed pointer, or null with no volume chosen, so callers test it on each use and
  // should not keep it past the drawing. The volume test comes first, so db.codex() is not asked
  // without a volume.
  return db.volume() == kNoVolume ? nullptr : db.codex();
}

Element db_caption(std::string text) { return ui::widgets::section_heading(std::move(text)); }

Element db_muted_paragraph(std::string text) {
  return ui::div().text_size(14).text_color(pal::kTextDim).child(ui::text(std::move(text)));
}

// For "a  b" the loop takes "a" from 0 to 1, finds the next space right at 2 and adds nothing,
// then takes "b" from 3 to 4. Runs of spaces and empty text thus give no empty elements.
std::vector<Element> db_word_elements(std::string_view text) {
  std::vector<Element> out;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    // Copies the word into its own string, so the element does not depend on the text behind the
    // view.
    if (end > at) out.push_back(ui::text(std::string(text.substr(at, end - at))));
    // Steps past the space. After the last word this is size + 1, which ends the loop.
    at = end + 1;
  }
  return out;
}

Element db_run_row(const codex::GameText& text) {
  static constexpr ui::Color kRunColours[4] = {pal::kFailure, pal::kDone, pal::kAccentHover, pal::kFocus};
  // The minimum height keeps a game text without words as a visible blank line instead of letting
  // it collapse.
  auto row = ui::div().row().wrap().gap(px(4)).min_h(px(18));
  for (const codex::TextRun& run : text.runs()) {
    // Colour indexes 0 to 3 pick from the table in order; any other value falls back to the normal
    // text colour, so an unknown index cannot read past the table.
    const ui::Color colour = run.colour < 4 ? kRunColours[run.colour] : pal::kText;
    for (Element& word : db_word_elements(run.text)) row.child(std::move(word).text_color(colour));
  }
  return row;
}

}  // namespace app

// The way in for the page's items. Each tag leads to one builder, and the entry sections and
// history rows also pass on the payload as their index, which those builders check against the
// current size. A tag not listed gives an empty element.
Element database_item(Launcher& l, PageItem item) {
  switch (item.tag) {
    case PageItem::NothingBuilt: return db_nothing_built();
    case PageItem::DbTabs: return db_tabs(l);
    case PageItem::DbVolumes: return db_volumes(l);
    case PageItem::DbWords: return db_gate_card(l);
    case PageItem::DbSearchRow: return db_search_bar(l);
    case PageItem::DbListSwitch: return db_row_list(l);
    case PageItem::DbEntryHeading: return db_entry_header(l);
    case PageItem::DbEntrySection: return db_entry_section(l, item.payload);
    case PageItem::DbHereLine: return db_recent_card(l);
    case PageItem::DbListRow: return db_recent_row(l, item.payload);
    case PageItem::DbShowMore: return db_show_more(l);
    default: return ui::div();
  }
}

}  // namespace tovel
