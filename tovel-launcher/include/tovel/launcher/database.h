#pragma once
// The Database page's whole state: the codex of every volume asked for, each loaded on
// a thread of its own; the current volume and tab; the searched row list and its
// selection; the Items tab's category; the Keywords tab's words and field picture; the
// folded sections; and the Recent history. The launcher calls it from its actions, keys
// and 150 ms poll on the UI thread; the view only reads it.
#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "tovel/codex/codex.h"
#include "tovel/launcher/actions.h"
#include "tovel/launcher/history.h"
#include "tovel/ui/element.h"
#include "tovel/ui/executor.h"

namespace tovel {

inline constexpr std::uint8_t kNoVolume = 255;
inline constexpr std::uint8_t kStoryAreas = 255;

// One row of the list: 0 item, 1 keyword, 2 story area, 3 skill, 4 enemy, 5 member,
// 6 trader, 7 "Random offers"; -1 none.
struct RowKey {
  std::int16_t kind = -1;
  codex::ItemKey item;   // kind 0
  std::int32_t id = 0;   // kinds 1-6

  static RowKey of_item(const codex::ItemKey& key) { return {0, key, 0}; }
  static RowKey of(std::int16_t kind, std::int32_t id) { return {kind, {}, id}; }
  // Equal kinds and equal payloads; kinds 3-6 compare 16 bits, kind 7 has none.
  bool operator==(const RowKey& other) const;
};

// The entries' names lower-cased for the search, list by list in the codex's order.
struct SearchNames {
  std::vector<std::string> items, skills, enemies, members, traders, keywords;
};
// A loaded codex. Its names are lower-cased once, the first time a search needs them:
// a list without a search shows every entry and reads no name, so a volume's load does
// not wait for thousands of names to be mapped before its rows can show.
struct LoadedCodex {
  codex::Codex codex;
  std::vector<bool> skill_blank, enemy_blank;
  // Made on the first call; the UI thread's alone, as every use of the Database is.
  const SearchNames& names() const;
  static std::shared_ptr<const LoadedCodex> make(codex::Codex codex);

  mutable std::optional<SearchNames> lowered;
};
// The codex, or the text of why it could not be loaded.
using CodexSlot = std::variant<std::shared_ptr<const LoadedCodex>, std::string>;

using CodexLoader =
    std::function<std::expected<codex::Codex, std::string>(Volume, const std::filesystem::path&, std::stop_token)>;

struct MapKey {
  std::uint8_t volume = kNoVolume;
  std::uint8_t server = 0;
  std::array<std::int32_t, 3> words{};
  bool operator==(const MapKey&) const = default;
};

struct OpenedPlace {
  std::uint8_t server = codex::kNoServer;
  std::array<std::int32_t, 3> words{};
  std::uint8_t kind = kNoPlaceKind;
  std::uint8_t floor = 0;
};

struct ConsoleHint {
  std::string command;
  std::string hint;
  bool operator==(const ConsoleHint&) const = default;
};

struct DatabaseEnv {
  CodexLoader loader;  // none: Codex::open
  std::optional<std::uint64_t> seed;  // none: the system clock's nanoseconds
};

// The 17 (group, table) pairs of the Items tab's filter: every item, then categories 0-15.
inline constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 17> kCategoryTable = {{
    {255, 0}, {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 0}, {1, 1},
    {1, 2}, {1, 3}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5},
}};

class Database {
 public:
  explicit Database(DatabaseEnv env = {});
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  // Asks every load still running to stop and waits for its current step only.
  ~Database();

  // Loading.
  void show_volume(std::uint8_t volume, const std::filesystem::path& container);
  bool poll();
  // After a finished build: every slot, the rows and the picture go; true when the
  // current volume must be opened again.
  bool drop_codexes();
  const codex::Codex* codex() const;
  const LoadedCodex* loaded() const;
  const CodexSlot* slot(std::uint8_t volume) const;
  bool loading() const { return pending_.has_value(); }
  std::uint8_t loading_volume() const { return loading_volume_; }
  // How many loading threads were started, for the tests of abandoned loads.
  std::uint64_t loads_started() const { return loads_started_; }

  // The row list.
  void rebuild_list();
  void select_row(std::size_t index);
  void cycle_section(bool forward);
  void set_tab(DatabaseTab tab);
  void set_server(std::uint8_t server);
  void set_search(std::string text);
  void append_search(std::string_view text);
  void erase_search_char();

  // The Keywords tab.
  void open_word_list(std::uint8_t choosing);
  void close_word_list();
  void random_words();
  std::optional<std::array<std::int32_t, 3>> current_words() const;
  void refresh_map();
  std::optional<std::string> here_label() const;
  // How many areas and pictures were worked out (each costs a field generation).
  std::uint64_t map_generations() const { return map_generations_; }

  // The entry page.
  void follow_link(const codex::CodexLink& link);
  void go_to(DatabaseTab tab, const RowKey& key);
  void toggle_section(std::size_t index);
  std::pair<std::size_t, std::size_t> section_links(std::size_t index) const;
  std::vector<codex::CodexLink> page_links() const;
  const codex::CodexItem* selected_item() const;
  const codex::CodexPage& entry_page() const;
  std::optional<ConsoleHint> console_hint() const;

  // The Recent tab.
  void open_history_row(std::size_t row);
  void open_last_place();
  void show_more() { history_.history_shown += kHistoryStep; }
  HistoryState& history() { return history_; }
  const HistoryState& history() const { return history_; }

  // The scroll requests the view takes once: a row of the list, the page's top.
  std::optional<std::size_t> take_list_scroll() { return std::exchange(list_scroll_, std::nullopt); }
  bool take_page_top() { return std::exchange(page_top_, false); }
  // The row list's scroll position, kept across frames; the view hands it to the list.
  const ui::ScrollHandle& list_handle() const { return list_handle_; }

  std::uint8_t volume() const { return volume_; }
  DatabaseTab tab() const { return tab_; }
  const std::string& search() const { return search_; }
  const std::vector<RowKey>& rows() const { return rows_; }
  std::size_t selected() const { return selected_; }
  // The story area of a listed row when it has no words to choose (a word of it has no
  // keyword), so a click on it can say why nothing changed.
  std::optional<std::int32_t> story_row_without_words(std::size_t index) const;
  const RowKey& remembered() const { return remembered_; }
  std::pair<std::uint8_t, std::uint8_t> category() const { return category_; }
  bool list_open() const { return list_open_; }
  std::uint8_t choosing() const { return choosing_; }
  std::uint8_t server() const { return server_; }
  const std::optional<std::array<std::int32_t, 3>>& words() const { return words_; }
  const std::optional<codex::AreaDetail>& area() const { return area_; }
  // The field picture as a BMP file, shared with the view.
  const std::shared_ptr<const std::vector<std::uint8_t>>& map() const { return map_; }
  const MapKey& map_key() const { return map_key_; }
  const std::set<std::string>& folded() const { return folded_; }
  const OpenedPlace& opened_place() const { return opened_place_; }
  std::uint64_t rng() const { return rng_; }
  void set_rng(std::uint64_t state) { rng_ = state; }

 private:
  struct Load {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void start_load(std::uint8_t volume, const std::filesystem::path& container);
  void choose_row_word(std::size_t index);
  void list_rows(const LoadedCodex& loaded);
  void open_place(std::uint8_t server, const std::array<std::int32_t, 3>& words, std::uint8_t kind,
                  std::uint8_t floor);

  DatabaseEnv env_;
  ui::Executor executor_;  // only for its channels: the poll drains them
  std::uint8_t loading_volume_ = 0;
  std::optional<ui::Channel<CodexSlot>::Receiver> pending_;
  std::vector<Load> loads_;
  std::uint64_t loads_started_ = 0;
  std::string search_;
  std::vector<RowKey> rows_;
  HistoryState history_;
  bool area_made_ = false;  // area_ none with this set: the words make no area
  std::optional<codex::AreaDetail> area_;
  MapKey map_key_;
  std::shared_ptr<const std::vector<std::uint8_t>> map_;
  std::optional<std::array<std::int32_t, 3>> words_;
  RowKey remembered_;
  std::map<std::uint8_t, CodexSlot> codexes_;
  std::set<std::string> folded_;
  std::optional<std::size_t> list_scroll_;
  ui::ScrollHandle list_handle_;
  bool page_top_ = false;
  std::size_t selected_ = 0;
  std::uint64_t rng_ = 1;
  std::uint64_t map_generations_ = 0;
  OpenedPlace opened_place_;
  std::pair<std::uint8_t, std::uint8_t> category_{255, 0};
  bool list_open_ = false;
  std::uint8_t choosing_ = 0;
  std::uint8_t volume_ = kNoVolume;
  std::uint8_t server_ = 0;
  DatabaseTab tab_ = DatabaseTab::Items;

  // The entry page, made once per change of what it reads.
  struct PageKey {
    std::uint8_t volume = kNoVolume;
    DatabaseTab tab = DatabaseTab::Items;
    RowKey row;
    MapKey map;
    bool area = false, has_map = false, empty = true;
    bool operator==(const PageKey&) const = default;
  };
  PageKey page_key() const;
  mutable std::optional<PageKey> page_for_;
  mutable codex::CodexPage page_;
};

// How long ago a moment was: "just now" ... "{} days ago"; a moment ahead is "just now".
std::string age_text(std::int64_t then, std::int64_t now);
// The field picture (RGB, rows top first, side x side pixels) as a top-down 24-bit BMP
// with every pixel a 3 x 3 block.
std::vector<std::uint8_t> field_bmp(const std::vector<std::uint8_t>& rgb, std::size_t side);

}  // namespace tovel
