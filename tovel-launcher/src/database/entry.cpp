// The Database's entry page: the page of the selected row, made once per change of what
// it reads; its links as the view numbers them, folded sections left out; the links
// followed; the console hint; and how long ago a history moment was.
#include <fmt/format.h>

#include "tovel/codex/codex.h"
#include "tovel/codex/lists.h"
#include "tovel/launcher/database.h"

namespace tovel {

namespace {

// True only when a search is to blame for the empty list. A search of blanks alone does not count,
// nor does a tab that simply has no rows.
bool search_hides_every_row(const std::vector<RowKey>& rows, const std::string& search) {
  return rows.empty() && !codex::trimmed_text(search).empty();
}

}  // namespace

// Collects what entry_page depends on. If a page comes to read something new, that needs a field
// here too, or the cached page is returned after it changes. Folding is left out because it hides
// sections without changing the page.
Database::PageKey Database::page_key() const {
  PageKey key;
  key.volume = volume_;
  key.tab = tab_;
  key.empty = !codex() || search_hides_every_row(rows_, search_);
  if (selected_ < rows_.size()) key.row = rows_[selected_];
  key.map = map_key_;
  key.area = area_.has_value();
  key.has_map = map_ != nullptr;
  return key;
}

// Makes the page only when its key has changed, and keeps it in page_. The returned reference is
// to that one page, so a later call after a change overwrites what an earlier caller still holds.
const codex::CodexPage& Database::entry_page() const {
  const PageKey key = page_key();
  if (page_for_ == key) return page_;
  page_for_ = key;
  page_ = {};
  // The key is empty when there is no codex, so the dereference below relies on this return. The
  // blank page is cached like the others.
  if (key.empty) return page_;
  const codex::Codex& c = *codex();
  const RowKey& row = key.row;
  switch (tab_) {
    case DatabaseTab::Items:
      // The kind is tested because row is a default key when nothing is selected. An item that the
      // codex does not have leaves the page blank.
      if (const codex::CodexItem* item = row.kind == 0 ? c.item(row.item) : nullptr) page_ = codex::item_page(c, *item);
      break;
    case DatabaseTab::Keywords:
      if (area_) {
        page_ = codex::area_page(c, *area_);
        if (map_) {
          // Puts the map second, after the first section. A page without sections takes it at the
          // end, as begin() + 1 would be out of range there.
          const auto at = page_.sections.empty() ? page_.sections.end() : page_.sections.begin() + 1;
          page_.sections.insert(at, codex::CodexSection{{}, "Map"});
        }
      }
      break;
    case DatabaseTab::Skills:
      if (row.kind == 3) page_ = codex::skill_page(c, std::uint16_t(row.id));
      break;
    case DatabaseTab::Enemies:
      if (row.kind == 4) page_ = codex::enemy_page(c, std::uint16_t(row.id));
      break;
    case DatabaseTab::Members:
      if (row.kind == 5) page_ = codex::member_page(c, std::uint16_t(row.id));
      break;
    case DatabaseTab::Trades:
      if (row.kind == 6) page_ = codex::trades_page(c, static_cast<std::int16_t>(row.id));
      if (row.kind == 7) page_ = codex::random_offers_page(c);
      break;
    case DatabaseTab::Recent: break;
  }
  return page_;
}

const codex::CodexItem* Database::selected_item() const {
  const codex::Codex* c = codex();
  if (!c || tab_ != DatabaseTab::Items || selected_ >= rows_.size() || rows_[selected_].kind != 0) return nullptr;
  return c->item(rows_[selected_].item);
}

// Gives the console command for the selected item, or for the area whose words are chosen; other
// tabs have none.
std::optional<ConsoleHint> Database::console_hint() const {
  const codex::Codex* c = codex();
  if (!c || search_hides_every_row(rows_, search_)) return std::nullopt;
  if (tab_ == DatabaseTab::Items) {
    const codex::CodexItem* item = selected_item();
    if (!item) return std::nullopt;
    return ConsoleHint{codex::item_command(item->key), "Type it in the game's console (F1); a number after it gives more"};
  }
  if (tab_ == DatabaseTab::Keywords && area_) {
    const std::uint8_t server = area_->server;
    // A server beyond the list of names and a name of blanks both end up empty, and the root
    // town's text is used instead.
    std::string town = server < c->town_names.size() ? codex::trimmed_text(codex::spans_text(c->town_names[server]))
                                                     : std::string{};
    if (town.empty()) town = std::string(codex::root_town_text(server));
    return ConsoleHint{codex::gate_command(*area_, c->areas.keywords),
                       fmt::format("Type it in the game's console in {}, a {} town", town,
                                   codex::server_name(*c, server))};
  }
  return std::nullopt;
}

// Folding goes by title, not by index, so a section folded on one page is folded on other pages
// that have a section of that title.
void Database::toggle_section(std::size_t index) {
  const codex::CodexPage& page = entry_page();
  if (index >= page.sections.size()) return;
  std::string title(page.sections[index].title);
  // erase returns how many titles it removed: 1 means the section was folded and is now open, 0
  // means it was open and is folded now.
  if (!folded_.erase(title)) folded_.insert(std::move(title));
}

// Returns the half-open range of numbers that a section's links have in page_links. With 3, 2 and
// 4 links and the second section folded, the ranges are 0 to 3, 3 to 3 and 3 to 7; an index past
// the end gives 7 to 7. Both methods must skip folded sections alike, or a number would open the
// wrong link.
std::pair<std::size_t, std::size_t> Database::section_links(std::size_t index) const {
  const codex::CodexPage& page = entry_page();
  std::size_t start = 0;
  for (std::size_t i = 0; i < page.sections.size(); ++i) {
    const bool folded = folded_.contains(std::string(page.sections[i].title));
    const std::size_t own = folded ? 0 : codex::section_links(page.sections[i]).size();
    if (i == index) return {start, start + own};
    start += own;
  }
  return {start, start};
}

std::vector<codex::CodexLink> Database::page_links() const {
  std::vector<codex::CodexLink> out;
  for (const codex::CodexSection& s : entry_page().sections) {
    if (folded_.contains(std::string(s.title))) continue;
    for (codex::CodexLink& l : codex::section_links(s)) out.push_back(std::move(l));
  }
  return out;
}

// Looks for the row in the list as it stands, so that a search that already shows it is kept.
void Database::go_to(DatabaseTab tab, const RowKey& key) {
  if (tab != tab_) {
    tab_ = tab;
    search_.clear();
    selected_ = 0;
    rebuild_list();
  }
  auto find = [&] {
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i] == key) return std::optional<std::size_t>(i);
    return std::optional<std::size_t>();
  };
  auto at = find();
  // The search or the category may be what hides the row, so both are reset for a second try. If
  // it is still not found, the selection stays where the rebuild put it.
  if (!at) {
    search_.clear();
    category_ = kCategoryTable[0];
    rebuild_list();
    at = find();
  }
  if (!at) return;
  selected_ = *at;
  list_scroll_ = *at;
}

void Database::follow_link(const codex::CodexLink& link) {
  page_top_ = true;
  if (const auto* item = std::get_if<codex::ItemLink>(&link)) {
    go_to(DatabaseTab::Items, RowKey::of_item(item->key));
  } else if (const auto* skill = std::get_if<codex::SkillLink>(&link)) {
    go_to(DatabaseTab::Skills, RowKey::of(3, skill->index));
  } else if (const auto* enemy = std::get_if<codex::EnemyLink>(&link)) {
    go_to(DatabaseTab::Enemies, RowKey::of(4, enemy->index));
  } else if (const auto* area = std::get_if<codex::AreaLink>(&link)) {
    // Following an area link forgets the place opened before it.
    opened_place_.kind = kNoPlaceKind;
    if (tab_ != DatabaseTab::Keywords) {
      tab_ = DatabaseTab::Keywords;
      search_.clear();
      selected_ = 0;
      rebuild_list();
    }
    server_ = area->server;
    words_ = std::array<std::int32_t, 3>{std::int32_t(area->words[0]), std::int32_t(area->words[1]),
                                         std::int32_t(area->words[2])};
    rebuild_list();
  } else if (const auto* trader = std::get_if<codex::TraderLink>(&link)) {
    go_to(DatabaseTab::Trades, RowKey::of(6, trader->id));
  } else if (const auto* member = std::get_if<codex::MemberLink>(&link)) {
    go_to(DatabaseTab::Members, RowKey::of(5, member->index));
  }
}

void Database::open_place(std::uint8_t server, const std::array<std::int32_t, 3>& words, std::uint8_t kind,
                          std::uint8_t floor) {
  codex::AreaLink link;
  link.server = server;
  // The words go to unsigned for the link and back to signed in follow_link, which keeps their
  // values: -1 becomes 4294967295 and then -1 again.
  for (int i = 0; i < 3; ++i) link.words[i] = std::uint32_t(words[std::size_t(i)]);
  follow_link(link);
  // Set after follow_link, which clears the kind of the opened place.
  opened_place_ = {server, words, kind, floor};
}

void Database::open_history_row(std::size_t n) {
  if (n >= history_.history_rows.size()) return;
  const HistoryRow& row = history_.history_rows[n];
  // A row that has a place opens that place, even if it carries a link as well.
  if (row.place_kind != kNoPlaceKind) {
    open_place(row.server, row.place_words, row.place_kind, row.floor);
    return;
  }
  if (row.link) follow_link(*row.link);
}

void Database::open_last_place() {
  const auto& last = history_.last_place;
  if (!last || last->place_kind == kNoPlaceKind) return;
  open_place(last->server, last->place_words, last->place_kind, last->floor);
}

// Goes by elapsed seconds, not by the calendar: "yesterday" covers 24 up to 48 hours. A moment
// ahead of now counts as 0 and reads "just now". The singular ranges end at two units, so the
// divisions give 2 or more: 7199 s is "an hour ago" and 7200 s is "2 hours ago".
std::string age_text(std::int64_t then, std::int64_t now) {
  const std::int64_t d = now > then ? now - then : 0;
  if (d < 60) return "just now";
  if (d < 120) return "a minute ago";
  if (d < 3600) return fmt::format("{} minutes ago", d / 60);
  if (d < 7200) return "an hour ago";
  if (d < 86400) return fmt::format("{} hours ago", d / 3600);
  if (d < 172800) return "yesterday";
  return fmt::format("{} days ago", d / 86400);
}

}  // namespace tovel
