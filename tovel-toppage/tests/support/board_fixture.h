#pragma once
// Boards built in code: threads of numbered posts, a save image with chosen post states,
// and a run that updates a board frame by frame as the top page does.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "kanji_fixture.h"
#include "tovel/toppage/bbs.h"

namespace tovel::toppage::testing {

inline constexpr std::uint16_t kConfirm = 0x0040, kCancel = 0x0020;

// Thread t is titled "Thread t"; post p of it has subject "Post t.p", author "A", icon p
// and `lines` lines "line k".
struct BoardTable {
  TopPage table;
  std::deque<std::string> texts;  // the table's views point into it
  std::string_view keep(std::string s) { return texts.emplace_back(std::move(s)); }
  BoardTable(std::size_t threads, std::size_t posts, std::size_t lines = 2);
};

// The board picture as the sprite sees it (no file behind it: the frame only names it).
desktop::ClutTexture board_picture();

struct BoardRun {
  BoardData data;
  desktop::SaveContext context = desktop::SaveContext::make_default();
  desktop::KanjiFont font = desktop::testing::blank_font();
  desktop::Layers layers;
  PageRepeat repeat;
  std::vector<MenuCode> requests;
  Board board = Board::make();

  explicit BoardRun(const TopPage& table, bool picture = true);
  void set(std::size_t thread, std::size_t post, std::uint8_t state) {
    set_post_state(*context.save, thread, post, state);
  }
  void open() { board.open(data, context); }
  // One frame with these newly pressed buttons (and the repeat mask); the layers are fresh
  // each frame.
  void frame(std::uint32_t pressed = 0, std::uint32_t repeat_mask = 0);
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Items of the board picture's batch this frame (its last batch at layer 127).
  std::size_t picture_cells() const;
  std::vector<std::uint32_t> sounds() const;
};

}  // namespace tovel::toppage::testing
