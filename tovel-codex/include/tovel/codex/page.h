#pragma once
// The page model every codex page builder fills and the Database view draws without
// knowing which builder made it; the coloured game texts read out of the tables; an
// item's key; and the small text helpers the pages and the game's console share.
#include <bit>
#include <compare>
#include <memory_resource>
#include <new>
#include <optional>
#include <cstdint>
#include <cstring>
#include <initializer_list>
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
// two texts that look the same compare equal.
//
// The runs' texts are kept joined, with where each run ends and its colour after them.
// Most texts of the tables are one run in the default colour, which keeps no ends at all.
// The bytes live in one of three places: inside the text when they are few (most names
// and help lines), in the arena of the codex that read them, or on the heap. A copy always
// owns its bytes, so a copied record stays whole after its codex is gone; a move keeps
// them where they are, so a text moved out of a codex lives only as long as that codex.
class TextLines;
class LineRoom;
class GameText {
 public:
  class Runs;

  GameText() = default;
  GameText(const GameText& other);
  // A move takes the bytes as they are (the inline ones, or the pointer to the far ones):
  // thousands of texts are moved into their records an open.
  GameText(GameText&& other) noexcept { take(other); }
  GameText& operator=(const GameText& other);
  GameText& operator=(GameText&& other) noexcept {
    if (this != &other) {
      if (place_ == kOwned) release();
      take(other);
    }
    return *this;
  }
  ~GameText() {
    if (place_ == kOwned) release();
  }

  // The tables' form (UTF-8 with the game's "#" and "%" escapes) read into runs. Bytes
  // that do not fit inside the text go to the arena when there is one, else the heap.
  static GameText parse(std::string_view text, std::pmr::memory_resource* arena = nullptr);
  // The same read in place of what this text held, with no text to move in after.
  void assign_parsed(std::string_view text, std::pmr::memory_resource* arena = nullptr);
  void push(std::string_view text, std::uint8_t colour);

  // Every run's text joined.
  std::string_view flat() const { return {data(), size_}; }
  bool empty() const { return size_ == 0; }
  std::size_t run_count() const;
  TextRun run(std::size_t i) const;
  Runs runs() const;

  bool operator==(const GameText& other) const { return size_ == other.size_ && stored() == other.stored(); }

 private:
  friend class TextLines;
  // A run's end and colour after the joined text: four bytes of the end, then the colour.
  static constexpr std::size_t kEndBytes = 5;
  static constexpr std::size_t kLocalBytes = 24;
  enum Place : std::uint32_t { kLocal, kBorrowed, kOwned };

  const char* data() const { return place_ == kLocal ? local_ : far_; }
  std::string_view stored() const { return {data(), stored_}; }
  std::size_t run_end(std::size_t i) const;
  std::uint8_t run_colour(std::size_t i) const;
  // Keeps `bytes` (the joined text of `size` bytes, then the ends) in place of the old;
  // `keep` is for a text that holds nothing yet, and is inline for the parse that reads
  // thousands of texts an open (page.cpp defines and alone uses it).
  void assign(std::string_view bytes, std::size_t size, std::pmr::memory_resource* arena);
  // The parse, into a text that holds nothing of the heap's; the steps for a short text
  // with bytes past ASCII, for a short ASCII one with escapes (found as `escapes`, a bit
  // a byte) and for a long one.
  void read(std::string_view text, std::pmr::memory_resource* arena);
  void read_short(std::string_view text, std::pmr::memory_resource* arena);
  void read_escapes(std::string_view text, std::uint32_t escapes, std::pmr::memory_resource* arena);
  void read_long(std::string_view text, std::pmr::memory_resource* arena);
  inline void keep_joined(const char* joined, std::size_t size, std::size_t stored, std::pmr::memory_resource* arena);
  inline void keep(std::string_view bytes, std::size_t size, std::pmr::memory_resource* arena);
  void release();
  // assign_parsed of a text that holds heap bytes.
  void assign_over_heap(std::string_view text, std::pmr::memory_resource* arena);
  void take(GameText& other) {
    std::memcpy(local_, other.local_, kLocalBytes);  // the far pointer, when there is one
    size_ = other.size_;
    stored_ = other.stored_;
    place_ = other.place_;
    other.place_ = kLocal;
    other.size_ = 0;
    other.stored_ = 0;
  }

  union {
    char* far_;
    char local_[kLocalBytes] = {};
  };
  std::uint32_t size_ = 0;        // the joined text's length
  std::uint32_t stored_ : 30 = 0;  // the text and the ends
  std::uint32_t place_ : 2 = kLocal;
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

// A record's lines of text (an item's help). Like a GameText, the lines live in the
// arena of the codex that read them, or on the heap: a copy owns its lines and texts, a
// move keeps them where they are.
class TextLines {
 public:
  using value_type = GameText;
  using iterator = const GameText*;
  using const_iterator = const GameText*;

  TextLines() = default;
  TextLines(std::initializer_list<GameText> lines);
  // Room for `capacity` lines, in the arena when there is one. Lines put in an arena's
  // room keep their bytes inside themselves or in that arena, never on the heap.
  TextLines(std::size_t capacity, std::pmr::memory_resource* arena);
  TextLines(const TextLines& other);
  TextLines(TextLines&& other) noexcept { take(other); }
  TextLines& operator=(const TextLines& other);
  TextLines& operator=(TextLines&& other) noexcept {
    if (this != &other) {
      if (owned_) release();
      take(other);
    }
    return *this;
  }
  ~TextLines() {
    if (owned_) release();
  }

  void push_back(GameText line);
  // A line read from the tables' form straight into its place (GameText::parse).
  void push_parsed(std::string_view text, std::pmr::memory_resource* arena);
  void pop_back();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const GameText* begin() const { return items_; }
  const GameText* end() const { return items_ + size_; }
  const GameText& operator[](std::size_t i) const { return items_[i]; }
  const GameText& front() const { return items_[0]; }
  const GameText& back() const { return items_[size_ - 1]; }

  friend bool operator==(const TextLines& a, const TextLines& b);

 private:
  friend class LineRoom;
  // Room a LineRoom handed out: the arena's, like the room of the constructor above.
  TextLines(GameText* room, std::size_t capacity)
      : items_(room), capacity_(static_cast<std::uint32_t>(capacity)) {}
  void release();
  // Each of `count` texts read into the next line of room that holds them all, with an
  // arena for the long bytes: no line can hold the heap's, and none outgrows the room.
  void read_all(const std::string_view* texts, std::size_t count, std::pmr::memory_resource* arena) {
    for (std::size_t i = 0; i < count; ++i) (::new (static_cast<void*>(items_ + i)) GameText())->read(texts[i], arena);
    size_ = static_cast<std::uint32_t>(count);
  }
  void take(TextLines& other) {
    items_ = other.items_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    owned_ = other.owned_;
    other.items_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
    other.owned_ = false;
  }

  GameText* items_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
  bool owned_ = false;  // the room is the heap's, given back with the lines
};

// Room for the lines of many records, taken from an arena a block at a time: a codex
// gives thousands of records their help, most of one line, and a block serves hundreds.
class LineRoom {
 public:
  explicit LineRoom(std::pmr::memory_resource& arena) : arena_(&arena) {}
  // Room for `capacity` lines, as TextLines(capacity, arena) would give.
  TextLines lines(std::size_t capacity) {
    if (capacity == 0) return {};
    if (capacity > left_) refill(capacity);
    GameText* const room = next_;
    next_ += capacity;
    left_ -= capacity;
    return TextLines(room, capacity);
  }
  // The same room put in place of what `out` held, with no lines moved in after.
  void lines_into(TextLines& out, std::size_t capacity) {
    if (out.owned_) out.release();
    out.size_ = 0;
    if (capacity == 0) {
      out.items_ = nullptr;
      out.capacity_ = 0;
      return;
    }
    take_room(out, capacity);
  }
  // Room for `count` lines put in place of what `out` held, the `count` texts at `texts`
  // read straight into them (GameText::parse with this room's arena).
  void read_lines(TextLines& out, const std::string_view* texts, std::size_t count) {
    lines_into(out, count);
    out.read_all(texts, count, arena_);
  }
  // The same for lines that hold no room yet (a record's, as it is first made), with
  // none of the checks for room to give back first.
  void read_fresh_lines(TextLines& out, const std::string_view* texts, std::size_t count) {
    take_room(out, count);
    out.read_all(texts, count, arena_);
  }
  std::pmr::memory_resource* arena() const { return arena_; }

 private:
  // The next `capacity` lines of room handed to `out`, which holds none.
  void take_room(TextLines& out, std::size_t capacity) {
    if (capacity > left_) refill(capacity);
    out.items_ = next_;
    out.capacity_ = static_cast<std::uint32_t>(capacity);
    next_ += capacity;
    left_ -= capacity;
  }
  void refill(std::size_t capacity);

  std::pmr::memory_resource* arena_;
  GameText* next_ = nullptr;
  std::size_t left_ = 0;
};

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
  [[gnu::always_inline]] static std::optional<ItemKey> of_category(std::uint32_t category, std::uint16_t index) {
    if (category > 15) return std::nullopt;
    return in_category(category, index);
  }
  // The same for a category the caller knows is 0-15, with no optional around the key:
  // g++ builds an optional key a byte at a time on the stack and loads it back as a word,
  // and that load waits for the stores. The group and table are worked out by compares
  // rather than branches and the key made from one word, so it stays in a register.
  [[gnu::always_inline]] static ItemKey in_category(std::uint32_t category, std::uint16_t index) {
    // Categories 0-5 are the weapons, 6-9 the armour, 10-15 the other items.
    const std::uint32_t group = (category > 5) + (category > 9);
    const std::uint32_t table = (category - (category > 5) * 6 - (category > 9) * 4) & 0xFF;
    static_assert(sizeof(ItemKey) == 4, "a key is its three fields, with no room between them");
    if constexpr (std::endian::native == std::endian::little)
      return std::bit_cast<ItemKey>(group | table << 8 | std::uint32_t{index} << 16);
    else
      return std::bit_cast<ItemKey>(group << 24 | table << 16 | std::uint32_t{index});
  }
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
