// The Database's loading and its row list: one thread per codex load answering over a
// channel the poll drains, and the rows of the current tab as the search leaves them.
#include "tovel/launcher/database.h"

#include <pthread.h>

#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "tovel/codex/lists.h"
#include "tovel/codex/search.h"
#include "tovel/codex/text.h"

namespace tovel {

namespace {

// Gives at least 1: a clock at or before the epoch would otherwise yield zero or a negative count.
std::uint64_t database_clock_seed() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return ns > 0 ? std::uint64_t(ns) : 1;
}

// These words are also searched: LoadedCodex::names() joins them to the trader's name, so changing
// one changes what a search finds.
std::string_view trader_kind_name(std::uint8_t kind) {
  switch (kind) {
    case codex::kWalkingTrader: return "Walking PC";
    case codex::kSwapTrader: return "Trading PC";
    default: return "Moggle";
  }
}

}  // namespace

// Compares only the field that the kind uses. As list_rows makes them, 0 is an item, 1 a keyword,
// 2 a story area, 3 a skill, 4 an enemy, 5 a member, 6 a trader and 7 the single random offers
// row. Kinds 3 to 6 compare the low 16 bits, so ids -1 and 65535 are the same row.
bool RowKey::operator==(const RowKey& o) const {
  if (kind != o.kind) return false;
  switch (kind) {
    case 0: return item == o.item;
    case 1:
    case 2: return id == o.id;
    case 3:
    case 4:
    case 5:
    case 6: return std::uint16_t(id) == std::uint16_t(o.id);
    default: return true;
  }
}

// The blank flags run parallel to the lists: skill_blank[i] belongs to skills[i], and list_rows
// relies on that.
std::shared_ptr<const LoadedCodex> LoadedCodex::make(codex::Codex c) {
  auto l = std::make_shared<LoadedCodex>();
  l->skill_blank.reserve(c.skills.size());
  for (const auto& s : c.skills) l->skill_blank.push_back(codex::spans_blank(s.name));
  l->enemy_blank.reserve(c.enemies.size());
  for (const auto& e : c.enemies) l->enemy_blank.push_back(codex::spans_blank(e.name));
  // The move comes last because the loops above still read c.
  l->codex = std::move(c);
  return l;
}

// Lowers the names once, on the first search that needs them, and keeps them for later ones. It
// fills the cache from a const method without a lock, so calls must not overlap between threads.
const SearchNames& LoadedCodex::names() const {
  if (lowered) return *lowered;
  const codex::Codex& c = codex;
  SearchNames& n = lowered.emplace();
  // Keeps the order and length of the source list, since list_rows uses one index for both.
  const auto lower_all = [](const auto& list, std::vector<std::string>& out) {
    out.reserve(list.size());
    for (const auto& entry : list) out.push_back(codex::lowered_name(entry.name));
  };
  lower_all(c.items, n.items);
  lower_all(c.skills, n.skills);
  lower_all(c.enemies, n.enemies);
  lower_all(c.members, n.members);
  // A trader named "Ann" of the default kind is stored as "ann moggle", so either word finds it.
  n.traders.reserve(c.traders.size());
  for (const auto& t : c.traders)
    n.traders.push_back(codex::text::lower_case(fmt::format("{} {}", spans_text(t.name), trader_kind_name(t.kind))));
  lower_all(c.areas.keywords, n.keywords);
  return n;
}

Database::Database(DatabaseEnv env) : env_(std::move(env)) {
  rng_ = env_.seed ? *env_.seed : database_clock_seed();
  if (!env_.loader)
    env_.loader = [](Volume v, const std::filesystem::path& p, std::stop_token stop) {
      return codex::Codex::open(v, p, std::move(stop));
    };
}

// All loads are asked to stop before the first join, so they wind down side by side and not one
// after another.
Database::~Database() {
  pending_.reset();
  for (Load& load : loads_) load.thread.request_stop();
  loads_.clear();  // each join waits for its load's current step
}

// Starts a load only if the volume has no slot and is not the one being loaded. A failed load
// leaves its error in the slot, so showing the volume again does not retry it until drop_codexes
// clears the slots.
void Database::show_volume(std::uint8_t volume, const std::filesystem::path& container) {
  if (volume != volume_) {
    words_.reset();
    history_.history_shown = kHistoryStep;
  }
  // Set before rebuild_list, which finds the codex through volume_.
  volume_ = volume;
  if (codexes_.contains(volume) || (pending_ && loading_volume_ == volume)) {
    rebuild_list();
    return;
  }
  start_load(volume, container);
  rebuild_list();
}

void Database::start_load(std::uint8_t volume, const std::filesystem::path& container) {
  // An abandoned load is told to stop; its result, if it still sends one, is dropped.
  for (Load& load : loads_) load.thread.request_stop();
  // Only finished threads are erased. Erasing a running one would join it and block the caller
  // until the load ended.
  std::erase_if(loads_, [](const Load& l) { return l.done->load(); });
  auto [sender, receiver] = ui::Channel<CodexSlot>::open(executor_);
  // Dropped before loading_volume_ changes: poll stores whatever arrives under loading_volume_, so
  // a late result from the old load would land under the wrong volume.
  pending_.reset();
  loading_volume_ = volume;
  // Shared with the thread, which sets it as its last step; start_load and poll use it to tell
  // which threads can be joined without a wait.
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::jthread thread([sender, done, loader = env_.loader, volume, container](std::stop_token stop) {
      pthread_setname_np(pthread_self(), "codex load");
      auto built = loader(Volume::from_index(volume), container, stop);
      if (!stop.stop_requested()) {
        if (built)
          sender.send(LoadedCodex::make(std::move(*built)));
        else
          sender.send(std::move(built.error()));
      }
      done->store(true);
    });
    loads_.push_back({std::move(thread), done});
    ++loads_started_;
    pending_.emplace(std::move(receiver));
  } catch (const std::system_error& e) {
    // A thread that did not start leaves an error slot just as a failed load does, so there is one
    // place to look for failures.
    codexes_.insert_or_assign(volume, CodexSlot(fmt::format("the loading thread did not start: {}", e.what())));
  }
}

// Takes a finished load's answer, drops ended threads and refreshes the history. Returns true when
// something shown may have changed.
bool Database::poll() {
  bool changed = false;
  std::erase_if(loads_, [](const Load& l) { return l.done->load(); });
  if (pending_) {
    if (auto slot = pending_->try_recv()) {
      // Stored before rebuild_list, which would otherwise still find no codex and make no rows.
      codexes_.insert_or_assign(loading_volume_, std::move(*slot));
      pending_.reset();
      rebuild_list();
      changed = true;
    }
  }
  if (history_.journal && events::read_journal(*history_.journal)) {
    history_.history_volume = 255;
    changed = true;
  }
  if (history_.rebuild(codex())) changed = true;
  return changed;
}

// Forgets the codexes but keeps volume_, and returns whether one is chosen, so that a caller knows
// there is something to load again. Running loads stay in loads_ to avoid a join here; poll or
// start_load erases them once done.
bool Database::drop_codexes() {
  for (Load& load : loads_) load.thread.request_stop();
  pending_.reset();
  codexes_.clear();
  rows_.clear();
  selected_ = 0;
  area_made_ = false;
  area_.reset();
  map_.reset();
  map_key_ = {};
  // A page key says nothing of which codex it was made from, so after a reload of the same volume
  // an equal key would bring back the old page.
  page_for_.reset();
  history_.history_volume = 255;
  return volume_ != kNoVolume;
}

// Null both before a load has answered and after it failed; slot() tells the two apart.
const LoadedCodex* Database::loaded() const {
  auto it = codexes_.find(volume_);
  if (it == codexes_.end()) return nullptr;
  const auto* l = std::get_if<std::shared_ptr<const LoadedCodex>>(&it->second);
  return l ? l->get() : nullptr;
}

const codex::Codex* Database::codex() const {
  const LoadedCodex* l = loaded();
  return l ? &l->codex : nullptr;
}

const CodexSlot* Database::slot(std::uint8_t volume) const {
  auto it = codexes_.find(volume);
  return it == codexes_.end() ? nullptr : &it->second;
}

// Appends the current tab's matches to rows_ and does not clear it; rebuild_list does that first.
void Database::list_rows(const LoadedCodex& l) {
  const codex::Codex& c = l.codex;
  const auto query = codex::SearchQuery::make(search_);
  // A search without tokens keeps every entry whatever its name, so no name is read.
  const SearchNames* names = query.tokens.empty() && query.item_tokens.empty() ? nullptr : &l.names();
  const auto name = [names](std::vector<std::string> SearchNames::* list, std::size_t i) {
    return names ? std::string_view((names->*list)[i]) : std::string_view{};
  };
  switch (tab_) {
    case DatabaseTab::Items:
      for (std::size_t i = 0; i < c.items.size(); ++i) {
        const codex::ItemKey& key = c.items[i].key;
        // A first value of 255 stands for all categories; otherwise group and table must both
        // match.
        if (category_.first != 255 && (key.group != category_.first || key.table != category_.second)) continue;
        if (codex::item_matches(query, key, name(&SearchNames::items, i))) rows_.push_back(RowKey::of_item(key));
      }
      break;
    case DatabaseTab::Keywords:
      if (choosing_ == kStoryAreas) {
        for (const codex::CodexStoryArea& s : c.areas.story_areas) {
          // Areas without a server are left out even if server_ holds that same value.
          if (s.server == codex::kNoServer || s.server != server_) continue;
          // An area without words has an empty address but can still be found by its number.
          std::string address = codex::has_words(s) ? codex::text::lower_case(codex::words_area(c, s.words)) : std::string{};
          if (codex::name_or_number_matches(query, address, s.number)) rows_.push_back(RowKey::of(2, s.number));
        }
      } else {
        for (std::size_t i = 0; i < c.areas.keywords.size(); ++i)
          if (c.areas.keywords[i].position == choosing_ && codex::name_matches(query, name(&SearchNames::keywords, i)))
            rows_.push_back(RowKey::of(1, c.areas.keywords[i].id));
      }
      break;
    case DatabaseTab::Skills:
      for (std::size_t i = 0; i < c.skills.size(); ++i)
        if (codex::skill_matches(query, name(&SearchNames::skills, i), l.skill_blank[i]))
          rows_.push_back(RowKey::of(3, c.skills[i].index));
      break;
    case DatabaseTab::Enemies:
      for (std::size_t i = 0; i < c.enemies.size(); ++i)
        if (codex::enemy_matches(query, name(&SearchNames::enemies, i), l.enemy_blank[i], c.enemies[i].level))
          rows_.push_back(RowKey::of(4, c.enemies[i].index));
      break;
    case DatabaseTab::Members:
      for (std::size_t i = 0; i < c.members.size(); ++i)
        if (codex::name_matches(query, name(&SearchNames::members, i)))
          rows_.push_back(RowKey::of(5, c.members[i].index));
      break;
    case DatabaseTab::Trades:
      // This row has no entry in the codex, so its name is matched as a literal, already in lower
      // case like the others. It comes before the traders.
      if (codex::name_matches(query, "random offers")) rows_.push_back(RowKey::of(7, 0));
      for (std::size_t i = 0; i < c.traders.size(); ++i)
        if (codex::name_matches(query, name(&SearchNames::traders, i)))
          rows_.push_back(RowKey::of(6, c.traders[i].id));
      break;
    case DatabaseTab::Recent: break;
  }
}

// Remakes the rows and tries to keep the same entry selected, wherever it now stands. If the
// search or category has hidden it, the selection goes to the first row.
void Database::rebuild_list() {
  const RowKey keep = selected_ < rows_.size() ? rows_[selected_] : remembered_;
  rows_.clear();
  const LoadedCodex* l = volume_ == kNoVolume ? nullptr : loaded();
  if (l) list_rows(*l);
  // With no codex loaded there are no rows to hold the selection, so its key waits here. Changing
  // volume with a skill selected remembers that skill, and the rebuild after the load selects it
  // again if the new volume has it.
  remembered_ = l ? RowKey{} : keep;
  selected_ = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i] == keep) {
      selected_ = i;
      break;
    }
  list_scroll_ = selected_;
  refresh_map();
}

// The index is stored unchecked; selected_item and page_key compare it with the row count before
// use.
void Database::select_row(std::size_t index) {
  selected_ = index;
  list_scroll_ = index;
  page_top_ = true;
  if (tab_ == DatabaseTab::Keywords && codex() && index < rows_.size()) choose_row_word(index);
}

void Database::cycle_section(bool forward) {
  // A category that is not in the table counts as the first entry.
  std::size_t at = 0;
  if (category_.first != 255)
    for (std::size_t i = 1; i < kCategoryTable.size(); ++i)
      if (kCategoryTable[i] == category_) at = i;
  const std::size_t n = kCategoryTable.size();
  // Wraps at both ends. Adding n before subtracting keeps the unsigned value from going below
  // zero: with 5 entries, back from 0 is (0 + 5 - 1) % 5 = 4.
  category_ = kCategoryTable[forward ? (at + 1) % n : (at + n - 1) % n];
  rebuild_list();
}

void Database::set_tab(DatabaseTab tab) {
  // Choosing the open tab again keeps its search and selection.
  if (tab == tab_) return;
  tab_ = tab;
  search_.clear();
  selected_ = 0;
  rebuild_list();
}

void Database::set_server(std::uint8_t server) {
  server_ = server;
  rebuild_list();
}

void Database::set_search(std::string text) {
  search_ = std::move(text);
  rebuild_list();
}

void Database::append_search(std::string_view text) {
  search_ += text;
  rebuild_list();
}

void Database::erase_search_char() {
  if (search_.empty()) return;
  // The last character, not the last byte.
  std::size_t end = search_.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(search_[end]) & 0xC0) == 0x80) --end;
  // For the bytes 61 C3 A9 ("aé") end starts at 2, steps back over the continuation byte A9 to 1,
  // and the erase leaves "a".
  search_.erase(end);
  rebuild_list();
}

}  // namespace tovel
