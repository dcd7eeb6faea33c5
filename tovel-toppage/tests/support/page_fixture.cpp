/*
 * Builds the page's animation file in memory and runs a whole top page over it. The tests parse
 * the small file from page_file_bytes(), while shown_page_file_bytes() makes one of the same name
 * with boxes, a camera and marks to look at. PageRun builds its board table and menu before the
 * page made from them, then feeds the page one pad per frame. The page's requests pile up, and
 * new_requests() and new_sounds() read them through one shared position, so what either has passed
 * is gone for the other.
 */
#include "page_fixture.h"

#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "desktop_kit.h"
#include "qrs_builder.h"
#include "tovel/toppage/codes.h"

namespace tovel::toppage::testing {

std::vector<std::uint8_t> page_file_bytes() {
  test::QrsBuilder q("xdttopen0");
  q.object("OBJ_root");  // id 0 names no animation
  for (const auto& [name, frames] : {std::pair{"ANM_xdttopst", kIntroFrames}, std::pair{"ANM_idle", 40u}}) {
    test::AnimBuilder a(q.object(name), std::int32_t(frames));
    a.frame(0);
    q.anim(a);
  }
  return q.build();
}

namespace {

// A board of ruled rows under a bright header band, with a bevelled rim, in greys that a
// box's colour tints.
std::int32_t ruled_board(test::QrsBuilder& q) {
  std::vector<std::uint8_t> px(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Distance to the nearest edge, 0 on the outermost pixels. The rules below run from weakest
      // to strongest: row 8 is a multiple of 8 but belongs to the header band, so it gets 250 - 32
      // = 218 and not 90, and the two rim pixels override both.
      const int rim = std::min(std::min(x, y), std::min(63 - x, 63 - y));
      int v = 150 + (x + y) / 2;
      if (y < 10) v = 250 - y * 4;
      else if (y % 8 == 0) v = 90;
      if (rim < 2) v = rim == 0 ? 60 : 255;
      px[std::size_t(y * 64 + x)] = std::uint8_t(std::clamp(v, 0, 255));
    }
  std::vector<std::array<std::uint8_t, 4>> greys(256);
  // Palette entry i is grey i, so the pixel values computed above are the brightness itself.
  for (int i = 0; i < 256; ++i) greys[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0x80};
  return desktop::testing::add_textured_material(q, "xdtboard", 6, std::move(px), std::move(greys));
}

}  // namespace

std::vector<std::uint8_t> shown_page_file_bytes(bool textured) {
  using desktop::testing::at;
  test::QrsBuilder q("xdttopen0");
  q.object("OBJ_root");  // id 0 names no animation
  (void)desktop::testing::add_clip(q, {"ANM_xdtcame0", 2, at(0, 0, 6000), at(0, 0, 6000), 10, {10, 10, 10, 0x80}, true});
  const std::int32_t board = textured ? ruled_board(q) : 0;
  std::vector<desktop::testing::Clip> clips = {
      // The intro sweeps the page's plate in from the left.
      {"ANM_xdttopst", std::int32_t(kIntroFrames), at(-2600, 0, 8000), at(600, 0, 8000), 1300, {200, 120, 40, 0x80}},
      {"ANM_idle", 40, at(700, 150, 9000), at(700, -150, 9000), 1500, {30, 70, 110, 0x80}},
      // The three commands' highlights down the left, and the board's "new" mark beside it.
      {"ANM_xdtlog1a", 20, at(-1500, 900, 6000), at(-1400, 900, 6000), 280, {230, 200, 40, 0x80}},
      {"ANM_xdtbbs1a", 20, at(-1500, 0, 6000), at(-1400, 0, 6000), 280, {60, 200, 90, 0x80}},
      {"ANM_xdtbbs2a", 20, at(-1500, 0, 6000), at(-1400, 0, 6000), 280, {60, 200, 220, 0x80}},
      {"ANM_xdtqui1a", 20, at(-1500, -900, 6000), at(-1400, -900, 6000), 280, {210, 60, 60, 0x80}},
      {"ANM_xdtnew1a", 20, at(-900, 0, 6000), at(-900, 100, 6000), 110, {250, 250, 250, 0x80}},
      // The board's thread list and message pages stand behind its texts.
      {"ANM_xdtbbsa1", 20, at(0, 0, 10000), at(0, 0, 10000), 1700, {40, 50, 90, 0x80}},
      {"ANM_xdtbbsa0", 20, at(0, 0, 10000), at(0, 0, 10000), 1700, {50, 40, 80, 0x80}},
  };
  for (desktop::testing::Clip& c : clips) {
    if (textured) {
      // The ruled board shows in the colours' own light: twice as bright as the plain boxes.
      c.material = board;
      // Capped before the cast, since a doubled 200 is 400 and would wrap to 144 in a byte. The
      // loop stops at 3 to leave the fourth component at 0x80.
      for (std::size_t k = 0; k < 3; ++k) c.colour[k] = std::uint8_t(std::min(255, c.colour[k] * 2));
    }
    (void)desktop::testing::add_clip(q, c);
  }
  // The board's marks, in bands of three colours a cell apart.
  std::vector<std::uint8_t> pixels(128 * 128);
  // Adds the 16-pixel cell's column and row, so neighbouring cells differ. Pixel 5140 is x 20, y
  // 40, in cell column 1 and row 2: 3 % 3 is 0, giving index 1. The added 1 keeps every pixel off
  // palette entry 0, which is all zeros.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(1 + (i % 128 / 16 + i / 128 / 16) % 3);
  q.indexed8("TEX_xdtbbsp1", 7, 7, std::move(pixels),
             {{0, 0, 0, 0}, {240, 200, 60, 0x80}, {80, 200, 240, 0x80}, {240, 90, 90, 0x80}});
  return q.build();
}

desktop::QrsFileRef page_file() {
  auto file = desktop::QrsFile::parse("xdttopen0", page_file_bytes());
  // Records a failure without stopping; the empty file lets the caller carry on, as this function
  // must return a value and gtest's fatal macros cannot be used in it.
  if (!file) ADD_FAILURE() << file.error().display();
  return file ? *file : desktop::QrsFile::empty();
}

namespace {

TopPageScreen make_page(const TopPage& table, const DtMenu& menu, std::uint8_t posts_state) {
  desktop::SaveContext save = desktop::SaveContext::make_default();
  save.save->set_u16(SaveData::kConfirmMask, kConfirm);
  save.save->set_u16(SaveData::kCancelMask, kCancel);
  save.save->set_u8(kTownByte, 9);
  // Sets the first post of each thread only; the other posts keep the default save's state.
  for (std::size_t t = 0; t < table.threads.size(); ++t) set_post_state(*save.save, t, 0, posts_state);
  TopPageAssets assets = TopPageAssets::with_file(nullptr, 0, desktop::testing::blank_font(), table, page_file(), board_picture());
  return TopPageScreen::make(std::move(assets), *desktop::DtMenuScreen::make(menu, 0, std::nullopt, std::nullopt),
                             std::move(save));
}

}  // namespace

PageRun::PageRun(std::uint8_t posts_state, std::size_t threads)
    : board(threads, 2), page(make_page(board.table, menu.table, posts_state)) {}

gs::GsFrame PageRun::frame(std::uint32_t pressed, std::uint32_t repeat, std::uint32_t released) {
  return page.update(PadState{.held = pressed | repeat, .pressed = pressed, .released = released, .repeat = repeat});
}

std::vector<std::string> PageRun::new_requests() {
  std::vector<std::string> out;
  for (; seen < page.requests.size(); ++seen) {
    const MenuCode& c = page.requests[seen];
    out.push_back(c.code == kCodeMenuPermission ? fmt::format("19/{}", c.flag)
                                                : fmt::format("{}:{}:{}", c.code, c.a, c.b));
  }
  return out;
}

std::vector<std::uint32_t> PageRun::new_sounds() {
  std::vector<std::uint32_t> out;
  // Requests that are not sounds are passed over for good, so a later new_requests() won't report
  // them.
  for (; seen < page.requests.size(); ++seen)
    if (page.requests[seen].code == kCodeSe) out.push_back(page.requests[seen].a);
  return out;
}

void PageRun::skip_intro() {
  // The first update only draws, so the fourth is the intro's third frame, clear of the cue on
  // frame 1, where cancel is ignored. Emptying the requests afterwards means a test sees only what
  // it causes itself.
  frame(), frame(), frame(), frame(kCancel);
  new_requests();
}

}  // namespace tovel::toppage::testing
