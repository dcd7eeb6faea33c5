#pragma once
// The record books: eight books that count what the player has done, each counter with
// three reward levels that unlock a piece of music, a wallpaper or a movie of the
// desktop. The open book is one record in the controller's book slot; once a frame its
// step fades the field to black, has the area host play the book's cover stream, builds
// the book's content from the save block, then draws its page and runs its queued
// actions until cancel closes it. The books' only lasting effect is what they write into
// the save block: the reward levels, the unlock bits and the count of rewards given.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "tovel/fieldui/ctrl.h"

namespace tovel {
struct Book;
struct BookMsg;
struct BOOKITEM;
struct World;
class SaveData;
}  // namespace tovel
namespace tovel::fieldui {
struct AreaKeywordRow;
}  // namespace tovel::fieldui

namespace tovel::fieldui::book {

inline constexpr std::size_t kBooks = 8;
inline constexpr std::size_t kCells = 140;
inline constexpr std::size_t kEnemies = 303;
// The reward slots (counters) of each book.
inline constexpr std::array<std::int32_t, kBooks> kCounters{2, 3, 2, 1, 1, 3, 3, 1};
// The threshold that marks a counter with no further level.
inline constexpr std::int32_t kNoFurtherLevel = 999999999;

// Save offsets the books write.
inline constexpr std::size_t kRewardLevels = 26685;  // 4 bytes a book, one a slot
inline constexpr std::size_t kRewardsGiven = 26717;  // the next row of the unlock list
inline constexpr std::size_t kMusicBits = 8772, kMovieBits = 8784;

// Event kinds of the books' cover stream and of the world's drawing.
inline constexpr std::uint64_t kStreamStop = 0, kStreamPlay = 1, kWorldHidden = 35;
// A cover stream's palette replacement goes to this object and material of the stream.
inline constexpr const char* kStreamObject = "str8800e";
inline constexpr const char* kStreamMaterial = "MAT_clut";

// One queued page action; the index in the variant is the action's kind.
namespace action {
struct RewardCheck {
  std::uint8_t list = 0;  // 0 to 20: items_10 to items_82
  std::int64_t level = 0;
  std::int32_t value = 0;
  std::int32_t slot = 0;
  bool operator==(const RewardCheck&) const = default;
};
struct ChecksDone {
  std::int32_t value = 1;
  bool operator==(const ChecksDone&) const = default;
};
struct Sound {
  std::int32_t code = 0;
  bool operator==(const Sound&) const = default;
};
struct Flash {
  bool operator==(const Flash&) const = default;
};
struct Wait {
  std::int32_t frames = 1;
  bool operator==(const Wait&) const = default;
};
struct Message {
  std::array<std::optional<Bytes>, 3> lines;
  bool operator==(const Message&) const = default;
};
struct AwaitAnswer {
  bool operator==(const AwaitAnswer&) const = default;
};
struct CloseMessage {
  bool operator==(const CloseMessage&) const = default;
};
struct Closing {
  std::uint8_t value = 0;
  bool operator==(const Closing&) const = default;
};
struct GiveReward {
  bool operator==(const GiveReward&) const = default;
};
struct StoreLevel {
  std::int32_t slot = 0;
  std::uint8_t level = 0;
  bool operator==(const StoreLevel&) const = default;
};
}  // namespace action
using BookAction = std::variant<action::RewardCheck, action::ChecksDone, action::Sound, action::Flash, action::Wait,
                                action::Message, action::AwaitAnswer, action::CloseMessage, action::Closing,
                                action::GiveReward, action::StoreLevel>;
using BookActions = std::deque<BookAction>;

// What the enemy book's detail view shows of an enemy of the battle group's enemy table.
// Item words hold the category in their high and the row in their low 16 bits; a skill
// number or item word of 0 is none.
struct EnemyFacts {
  std::uint16_t kind = 0;
  std::int16_t level = 0, hp = 0, sp = 0;
  std::array<std::int32_t, 2> skills{};
  std::array<std::int32_t, 3> items{};
  std::array<std::int16_t, 3> weakness{};
  bool operator==(const EnemyFacts&) const = default;
};

// What every book function reads of the volume: the book and world groups, the volume
// number 1 to 4 and whether it is a later volume (2 to 4), the traders' item list (three
// item numbers a trader of the 14-row group), the enemy table's facts and the area
// keywords that name where an enemy was met.
struct BookCtx {
  const Book* book = nullptr;
  const World* world = nullptr;
  std::int32_t volume = 1;
  bool later = false;
  std::span<const std::int32_t> trader_items;
  std::span<const EnemyFacts> enemy_facts;
  std::span<const AreaKeywordRow> keywords;
  // The enemy facts and keywords come from the volume's store, read when a page first
  // needs them, instead of the two lists above.
  bool store_tables = false;
};
// No table group holds the traders' item list yet: every entry reads as -1.
std::span<const std::int32_t> book_trader_items(std::int32_t volume_index);
// The facts of the volume's enemy table, read once. The store's enemy rows hold the hit
// and skill points; their level, kind, skill numbers, items and weaknesses are not ported
// yet and read as none.
std::span<const EnemyFacts> book_enemy_facts(std::int32_t volume_index);
// The keyword rows of the volume's area group, read once.
std::span<const AreaKeywordRow> book_keywords(std::int32_t volume_index);
// The context's own lists, or the store's of its volume.
std::span<const EnemyFacts> enemy_facts_of(const BookCtx& ctx);
std::span<const AreaKeywordRow> keywords_of(const BookCtx& ctx);

// A text position of a page: where it sits and its colour (the colour table row's first
// three bytes).
struct BookCell {
  float x = 0, y = 0;
  std::array<std::uint8_t, 3> colour{128, 128, 128};
  std::uint8_t style = 0;
  std::uint8_t page = 29;
  std::uint32_t index = 0;
  bool operator==(const BookCell&) const = default;
};

// A trading partner of the partners' list.
struct PartnerEntry {
  Bytes name;
  std::array<std::uint8_t, 64> record{};  // 16 four-byte entries, 0xFF where none
  std::uint8_t count = 0;
  std::int32_t known = -1;  // a party character's bit; another partner's display value
  std::int32_t party_index = -1;
  std::uint16_t friendliness = 0;
  std::int32_t time_together = 0;  // seconds
  std::int32_t gift_points = 0;
  bool operator==(const PartnerEntry&) const = default;
};

struct EnemyEntry {
  Bytes name;
  std::uint8_t met = 0;
  bool operator==(const EnemyEntry&) const = default;
};

// The open book's built part: its cells, lists, page words and action queue.
struct BookContent {
  SprList back, frame, top;
  std::vector<BookCell> cells;
  std::vector<PartnerEntry> partners;
  std::vector<EnemyEntry> enemies;
  BookActions actions;
  CursorGlow list_window;
  std::array<Bytes, 3> page_texts;
  std::int32_t page_marker = -2;
  std::uint32_t book = 0;
  std::int32_t selected_row = 0;
  std::int32_t page_mode = 0;
  std::int32_t row_shown = 0;
  std::int32_t page_motion = 15;
  std::int32_t message_showing = 0;
  std::int32_t counter_stopped = 0;
  std::array<std::int32_t, 4> shown{};
  std::array<std::int32_t, 2> selected_position{};
  std::int32_t checks_done = 1;
  std::int32_t list_rows = 0, cursor_row = 0, entry_count = 0, selected_entry = 0, first_visible = 0;
  std::int32_t move_delay = 0;
  std::int32_t list_kind = 0;
  std::int32_t wait_cancel = 0;
  std::int32_t close_request = 0;
  std::uint8_t closing = 0;
  std::uint8_t redraw = 0;

  // The content of a book as the frame's save block holds it; a book past 7 has no list
  // settings.
  static BookContent build(std::uint32_t book, const FieldUiState& state, const FieldUiFrame& frame,
                           const BookCtx& ctx);
};

// The open record book in the controller's slot.
class OpenBook final : public RecordBook {
 public:
  OpenBook(std::uint32_t number, BookCtx tables) : book(number), ctx(tables) {}

  DrawList step(FieldUiState& state, FieldUiFrame& frame) override;
  std::uint8_t phase() const override { return std::uint8_t(phase_word); }
  void stream_done() override { stream_done_byte = 1; }

  // Appends one cell's text as a laid-out text item; a cell past the cells stops.
  void cell_text(DrawList& items, std::size_t cell, Bytes text, std::uint8_t flag) const;
  // Draws the page, its frame and its highlight into the layers and hands them over.
  void draw(FieldUiState& state, FieldUiFrame& frame, DrawList& items);

  std::optional<BookContent> content;
  std::uint32_t book = 0;
  std::uint32_t phase_word = 1;  // 1 open or opening, 2 the cover stream runs, 0 finished
  std::int32_t fade_layer = -1;
  std::uint8_t step_state = 0;
  std::uint8_t delay = 0;
  std::uint8_t stream_done_byte = 0;
  std::uint8_t spare = 0;
  BookCtx ctx;

 private:
  DrawList pages(FieldUiState& state, FieldUiFrame& frame);
  void run_actions(FieldUiState& state, FieldUiFrame& frame);
};

// The book a control sequence opens, over the volume's groups from the store; the window
// table is filled from the group's windows the first time a book opens.
std::unique_ptr<RecordBook> open_record_book(FieldUiState& state, std::uint32_t book);
// The same over given groups (the tests' and the fuzz target's).
std::unique_ptr<OpenBook> make_book(FieldUiState& state, std::uint32_t book, const BookCtx& ctx);

// The window of a book in the state's window table: (y, width, height) in cells; a book
// past the table stops. The x of a window `width` cells wide.
std::array<std::int32_t, 3> book_window(const FieldUiState& state, std::uint32_t book);
constexpr std::int32_t window_x(std::int32_t width) { return (484 - 14 * width) >> 1; }

// Reward list n (0 to 20, items_10 to items_82); a number past 20 stops.
std::span<const BOOKITEM> reward_list(const Book& book, std::uint8_t n);
// The limits of book b (limits_1 to limits_8).
std::span<const std::int32_t> book_limits(const Book& book, std::uint32_t b);

// The row of a counter as a page hands it to the row drawer.
struct CounterRow {
  Bytes name;
  const BookMsg* msg = nullptr;
  Bytes help_a, help_b;
  std::int32_t value = 0;
  std::int32_t x = 0, y = 0, value_x = 0;
  std::uint8_t flag = 0;
};
// Draws counter row r into cells 2r + 1 and 2r + 2, caps it at the volume's level and,
// for the selected row, shows its help line.
void draw_counter_row(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items, std::int32_t row,
                      const CounterRow& record);
// Whether a counter of book b at row r stops at the volume's limit: the limit, when it
// lies below the value.
std::optional<std::int32_t> counter_limit(const BookCtx& ctx, std::uint32_t b, std::int32_t row, std::int32_t value);
void draw_book_title(const OpenBook& open, const FieldUiState& state, std::span<const std::uint8_t> title,
                     DrawList& items);
// Opens a help message in the own box unless a book message is showing; `text` replaces
// line `line` (1 to 3).
void show_book_help(FieldUiState& state, const FieldUiFrame& frame, bool busy, const BookMsg& msg, std::size_t line,
                    Bytes text);
// A message of the first line, the text and the second line; line 2 empty, or (the _3
// form) the message's third line.
action::Message book_msg_with_text(const BookMsg& msg, std::span<const std::uint8_t> text);
action::Message book_msg_with_text_3(const BookMsg& msg, std::span<const std::uint8_t> text);
// The announcement of a reached level: nothing when its level byte already holds it.
std::vector<BookAction> build_reward_actions(const BookContent& content, const BookCtx& ctx, const SaveData& save,
                                             const BOOKITEM& row, std::int32_t slot, std::int32_t level);
// Sound 74, the next unlock's message and the action that grants it.
std::vector<BookAction> unlock_announcement(const BookCtx& ctx, const SaveData& save);
// hmmss as "h:mm:ss".
Bytes time_text(std::int64_t hmmss);

}  // namespace tovel::fieldui::book
