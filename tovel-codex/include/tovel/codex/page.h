#pragma once
// The page model every codex page builder fills and the Database view draws without
// knowing which builder made it; the coloured game texts read out of the tables; an
// item's key; and the small text helpers the pages and the game's console share.
#include <compare>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovel::codex {

// A stat or resistance code: 0-5 the elements, 6-13 the physical and magic stats, 15 and
// 16 spirit and body resistance.
using StatKind = std::uint8_t;

inline constexpr std::uint8_t kDefaultColour = 255;

// One run of a game text: a view into the text it was read from.
struct TextRun {
  std::string_view text;
  std::uint8_t colour = kDefaultColour;  // 0 red, 1 green, 2 blue, 3 yellow
  bool operator==(const TextRun&) const = default;
};

// A game text as coloured runs. No run is empty and no two neighbours share a colour, so
// two texts that look the same compare equal. The text owns its bytes: a finished codex
// moves to another thread whole.
//
// The runs' texts are kept joined in one string, with where each run ends and its colour
// after them. Most texts of the tables are one run in the default colour, which keeps no
// ends at all: such a text is one string and, when short, no allocation.
class GameText {
 public:
  class Runs;

  // The tables' form (UTF-8 with the game's "#" and "%" escapes) read into runs.
  static GameText parse(std::string_view text);
  void push(std::string_view text, std::uint8_t colour);

  // Every run's text joined.
  std::string_view flat() const { return {bytes_.data(), size_}; }
  bool empty() const { return size_ == 0; }
  std::size_t run_count() const;
  TextRun run(std::size_t i) const;
  Runs runs() const;

  bool operator==(const GameText& other) const { return size_ == other.size_ && bytes_ == other.bytes_; }

 private:
  // A run's end and colour after the joined text: four bytes of the end, then the colour.
  static constexpr std::size_t kEndBytes = 5;
  std::size_t run_end(std::size_t i) const;
  std::uint8_t run_colour(std::size_t i) const;
  void add_end(std::size_t end, std::uint8_t colour);

  std::string bytes_;     // the joined text, then the run ends when there are any
  std::uint32_t size_ = 0;  // the joined text's length
};

// The runs of a text in order, for a range-for.
class GameText::Runs {
 public:
  class iterator {
   public:
    iterator(const GameText* text, std::size_t i) : text_(text), i_(i) {}
    TextRun operator*() const { return text_->run(i_); }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const iterator&) const = default;

   private:
    const GameText* text_;
    std::size_t i_;
  };
  explicit Runs(const GameText& text) : text_(&text) {}
  iterator begin() const { return {text_, 0}; }
  iterator end() const { return {text_, text_->run_count()}; }
  std::size_t size() const { return text_->run_count(); }
  TextRun operator[](std::size_t i) const { return text_->run(i); }

 private:
  const GameText* text_;
};

inline GameText::Runs GameText::runs() const { return Runs(*this); }

std::string spans_text(const GameText& text);
// True when every run is only white space, or there are no runs: such a name never
// matches a search.
bool spans_blank(const GameText& text);
// The flattened text in pure ASCII, for the game's console font.
std::string console_text(const GameText& text);
// The same fold of any UTF-8 text.
std::string ascii_text(std::string_view text);
// The Database's search text as lower-case tokens, digits and the rest apart.
std::vector<std::string> search_tokens(std::string_view text);

// Which table an item is in and its row: group 0 weapons (tables the six classes), 1
// armour (head, body, hand, leg), 2 other items (recovery, scrolls, books, tools,
// treasure, key items).
struct ItemKey {
  std::uint8_t group = 0;
  std::uint8_t table = 0;
  std::uint16_t index = 0;

  // The game's item category 0-15 of a (group, table); any other pair is 0.
  static std::uint8_t category(std::uint8_t group, std::uint8_t table);
  std::uint8_t category() const { return category(group, table); }
  // The key of an item category (0-15) and index; none above 15.
  static std::optional<ItemKey> of_category(std::uint32_t category, std::uint16_t index);
  // "{category} {index}", the form the console's "item" command takes.
  std::string text() const;

  auto operator<=>(const ItemKey&) const = default;
};

// "item {category} {index}": the console command that gives the item in the game.
std::string item_command(const ItemKey& key);
// The table's shown name: the weapon class, the armour slot, the item kind.
std::string_view item_table_name(std::uint8_t group, std::uint8_t table);

std::string_view server_text(std::uint8_t server);
std::string_view root_town_text(std::uint8_t town);

// The split of a list of kinds on an enemy page; 14 belongs to none.
constexpr bool is_element_kind(StatKind k) { return k < 6; }
constexpr bool is_stat_kind(StatKind k) { return k >= 6 && k <= 13; }
constexpr bool is_resistance_kind(StatKind k) { return k > 14; }

// What a link opens in the Database.
struct ItemLink {
  ItemKey key;
  bool operator==(const ItemLink&) const = default;
};
struct SkillLink {
  std::uint16_t index = 0;
  bool operator==(const SkillLink&) const = default;
};
struct EnemyLink {
  std::uint16_t index = 0;
  bool operator==(const EnemyLink&) const = default;
};
struct AreaLink {
  std::uint8_t server = 0;
  std::uint32_t words[3] = {};
  bool operator==(const AreaLink&) const = default;
};
struct TraderLink {
  std::uint16_t id = 0;
  bool operator==(const TraderLink&) const = default;
};
struct MemberLink {
  std::uint16_t index = 0;
  bool operator==(const MemberLink&) const = default;
};
// The variant's index is the link's tag: 0 item, 1 skill, 2 enemy, 3 area, 4 trader,
// 5 member.
using CodexLink = std::variant<ItemLink, SkillLink, EnemyLink, AreaLink, TraderLink, MemberLink>;

struct CodexSpan {
  std::string text;
  std::optional<CodexLink> target;  // none: plain text
  bool operator==(const CodexSpan&) const = default;
};
using CodexRow = std::vector<CodexSpan>;
std::string row_text(const CodexRow& row);
// A span of plain text, and a row of that span alone.
CodexSpan text_span(std::string text);
CodexRow text_row(std::string text);

struct CodexTableRow {
  std::vector<CodexSpan> cells;
  std::vector<std::uint8_t> marks;  // one a column: 1 when the entry is found there
  bool operator==(const CodexTableRow&) const = default;
};
struct CodexTable {
  std::string title;
  std::vector<std::string> columns;
  std::vector<CodexTableRow> rows;
  bool operator==(const CodexTable&) const = default;
};
using CodexBlock = std::variant<CodexRow, CodexTable>;
struct CodexSection {
  std::vector<CodexBlock> blocks;
  std::string_view title;  // a literal the builder chose
  bool operator==(const CodexSection&) const = default;
};
struct CodexPage {
  std::vector<CodexSection> sections;
  bool operator==(const CodexPage&) const = default;
};

// In records that each hold an i32 `id` and a GameText `name`, the first one's name of
// that id, flattened and trimmed; "" when none has it.
std::string trimmed_text(std::string_view text);
template <class Record>
std::string keyword_name(const std::vector<Record>& records, std::int32_t id) {
  for (const Record& r : records)
    if (r.id == id) return trimmed_text(spans_text(r.name));
  return {};
}

}  // namespace tovel::codex
