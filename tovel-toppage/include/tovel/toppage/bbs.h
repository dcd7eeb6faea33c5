#pragma once
// The top page's message board: threads and posts from the volume's tables, shown by the
// one state byte per post that event scripts write into the save. The board lists the
// posted threads, marks unread posts, plays a post marked for immediate display as if it
// were being typed, and records what the player has read.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/desktop_tables.h"
#include "tovel/desktop/anm.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/desktop/desktop.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/sprite.h"

namespace tovel::toppage {

using Bytes = std::vector<std::uint8_t>;
using desktop::MenuCode;
using desktop::PadState;

// The board table of the save: 128 threads of 48 posts, thread after thread.
inline constexpr std::size_t kBoardStates = 10468, kBoardSize = 6144, kPostsPerThread = 48, kThreads = 128;
inline constexpr std::size_t kParodyMode = 33835;
inline constexpr std::uint8_t kPostUnread = 1, kPostRead = 3, kPostLive = 7;

// The state byte of a post; 0 (not posted) for an index outside the table.
std::uint8_t post_state(const SaveData& save, std::size_t thread, std::size_t post);
// Writes the state byte; an index outside the table writes nothing.
void set_post_state(SaveData& save, std::size_t thread, std::size_t post, std::uint8_t state);
// Unread: posted and not yet read, including a post waiting to be shown as being written.
constexpr bool is_unread(std::uint8_t state) { return state == kPostUnread || state == kPostLive; }

// Bytes before the first zero byte, the two bytes of each colour escape not counted.
std::int32_t visible_length(std::span<const std::uint8_t> bytes);
// Characters `start` to `start + count` (two bytes each), with the colour escapes met on
// the way, up to a zero byte.
Bytes reveal_prefix(std::span<const std::uint8_t> bytes, std::int32_t start, std::int32_t count);

// The console's integer division: by zero it gives -1 for a dividend of 0 or more and 1
// for a negative one; the most negative value divided by -1 is itself.
std::int32_t ps2_div(std::int32_t a, std::int32_t b);

struct ScrollBar {
  std::int32_t top = 0, height = 0, thumb_offset = 0, thumb_length = 0, position = 0, first = 0, total = 0,
               visible = 0;
  static ScrollBar make(std::int32_t top, std::int32_t height, std::int32_t visible);
  // Sets the total and the thumb's length.
  void set_total(std::int32_t total);
  void set_position(std::int32_t position);
  bool operator==(const ScrollBar&) const = default;
};

// A post of the table in Shift-JIS.
struct BoardPostText {
  Bytes subject, author;
  std::vector<Bytes> lines;
  std::int32_t icon = 0, line_count = 0;
  // The row's first text is the subject and its second the author; its number the icon.
  static BoardPostText from_table(const BoardPost& post);
};

struct BoardThreadText {
  Bytes title;
  std::vector<BoardPostText> posts;
};

struct BoardLabels {
  Bytes new_msg, no_msg, author, time, player;
};

// What the board shows, as the top page loads it.
struct BoardData {
  std::vector<BoardThreadText> threads, threads_parody;
  BoardLabels labels;
  std::optional<desktop::ClutTexture> picture;  // "TEX_xdtbbsp1"; none hides the marks
  desktop::QrsFileRef file;                     // "xdttopen0"

  static BoardData from_table(const TopPage& table, desktop::QrsFileRef file,
                              std::optional<desktop::ClutTexture> picture);
  // Parody Mode's board while save byte 33835 is set.
  const std::vector<BoardThreadText>& current(const SaveData& save) const;
};

inline constexpr std::size_t kPostLines = 128;

struct PostView {
  Bytes subject;
  std::vector<std::optional<Bytes>> lines;  // kPostLines
  std::int32_t index = 0;                   // in the thread's table posts
  std::uint8_t state = 0;                   // a live post counts as unread
  std::int32_t icon = 0, line_count = 0;
};

struct ThreadView {
  Bytes title;
  std::vector<PostView> posts;
  std::int32_t index = 0;  // in the table
  std::uint8_t mark = kPostRead;
};

// The key repeat of the top page and its board: a flag and a counter.
struct PageRepeat {
  std::int32_t flag = 0, counter = 0;
  // -1 up, +1 down or 0, this frame: at the press, then each sixth frame in the repeat
  // mask (one counter for both directions).
  std::int32_t step(const PadState& pad);
};

struct BoardInput {
  desktop::Layers& layers;
  const desktop::KanjiFont& font;
  const desktop::PlayerNames& names;
  desktop::SaveContext& context;
  const PadState& pad;
  PageRepeat& repeat;
  std::vector<MenuCode>& requests;
  std::int16_t menu_page = -1;  // confirm and cancel only while the system menu shows none
};

class Board {
 public:
  static constexpr std::int16_t kLayer = 127, kLabelLayer = 126;
  static constexpr std::int32_t kThreadRows = 18, kPostRows = 7, kMessageRows = 10;
  enum Page : std::int32_t { kThreadList = 0, kThread = 1, kWriting = 2, kLeaving = 3 };

  struct Writing {
    std::int32_t counter = 0, line = 3, revealed = 0, visible = 0, top = 0;
    bool finished = false;
  };

  // The live post being shown: its thread view and post view.
  std::optional<std::int32_t> target_thread, target_post;
  desktop::TextStyle new_msg_slot;
  std::int32_t live_thread = -1, live_post = -1;
  Writing writing;
  bool through_live = false;
  std::vector<desktop::TextStyle> thread_slots;  // "th0" to "th17"
  desktop::AnimPlayer thread_page = desktop::AnimPlayer::new_with("thpage");
  ScrollBar thread_bar;
  std::int32_t thread_cursor = 0, thread_top = 0;
  desktop::TextStyle no_msg_slot, thread_slot;
  std::vector<desktop::TextStyle> post_slots;     // "title0" to "title6"
  std::vector<desktop::TextStyle> message_slots;  // "msg0" to "msg9"
  desktop::AnimPlayer message_page = desktop::AnimPlayer::new_with("msgpage");
  ScrollBar message_bar, post_bar;
  std::int32_t post_cursor = 0, post_top = 0, title_hidden = 0, reading = 0, message_top = 0, message_end = 0;
  std::vector<ThreadView> views;
  std::optional<desktop::Sprite> sprite;
  bool blink = false;
  std::int32_t blink_period = 30, blink_counter = 0;
  bool shown = false;
  std::int32_t page = kThreadList;
  bool open_ = false;
  bool finished = false;

  static Board make();
  void open(const BoardData& data, desktop::SaveContext& context);
  void update(const BoardData& data, BoardInput& input);
  void close(desktop::SaveContext& context);
  void refresh(desktop::SaveContext& context);
  static std::pair<std::int32_t, std::int32_t> find_live_post(const SaveData& save);
  static PostView post_view(std::int32_t thread, std::int32_t post, const BoardPostText& text, std::uint8_t state,
                            const SaveData& save, const BoardLabels& labels);
  bool is_open() const { return open_; }

 private:
  void recompute_marks();
  void draw_thread_list(const BoardData& data, BoardInput& input);
  void draw_thread(const BoardData& data, BoardInput& input);
  void draw_writing(const BoardData& data, BoardInput& input);
  // Ten lines from `top`; the line `partial` as far as the writing has revealed it, none after.
  void draw_lines(BoardInput& input, const PostView& post, std::int32_t top, std::int32_t partial);
  void draw_text(BoardInput& input, desktop::TextStyle& slot, std::span<const std::uint8_t> text, float x, float y,
                 bool highlighted, std::int16_t layer = kLayer);
  void draw_cell(std::int32_t u, std::int32_t v, std::int32_t w, std::int32_t h, float x, float y,
                 float width = -1, float height = -1);
  void draw_thumb(const ScrollBar& bar);
  void draw_arrow(bool below, float y);
  bool any_unread(const ThreadView& thread, const SaveData& save) const;
  void leave_thread(desktop::SaveContext& context);
  void sound(BoardInput& input, std::uint32_t n);
};

}  // namespace tovel::toppage
