#pragma once
// A top page over synthetic assets: "xdttopen0" with an intro of 100 frames and an idle
// animation, a board of a few threads, the blank font and the test menu table, run frame
// by frame with scripted pads.
#include <cstdint>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "menu_fixture.h"
#include "tovel/toppage/top_page.h"

namespace tovel::toppage::testing {

inline constexpr std::uint32_t kIntroFrames = 100;

desktop::QrsFileRef page_file();
// The same file's bytes, as a disc's archive holds them.
std::vector<std::uint8_t> page_file_bytes();
// The file a player's eye can follow: a coloured box for the intro, the idle animation
// and each command's highlight, the board's two pages, the camera that faces them, and
// the board's marks.
// With `textured`, its boxes are textured too (the demonstration's): a ruled board tinted
// in each box's colour.
std::vector<std::uint8_t> shown_page_file_bytes(bool textured = false);

struct PageRun {
  BoardTable board;
  desktop::testing::MenuTable menu;
  TopPageScreen page;
  std::size_t seen = 0;  // requests already looked at

  // Three threads of two posts (or as many threads as asked), each first post in that state.
  explicit PageRun(std::uint8_t posts_state = kPostRead, std::size_t threads = 3);
  gs::GsFrame frame(std::uint32_t pressed = 0, std::uint32_t repeat = 0, std::uint32_t released = 0);
  // The requests added since the last call, as "code:a:b" (code 19 as "19/flag").
  std::vector<std::string> new_requests();
  std::vector<std::uint32_t> new_sounds();
  // Past the intro (cancel on its third frame) into the command list.
  void skip_intro();
};

}  // namespace tovel::toppage::testing
