#include "page_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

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

desktop::QrsFileRef page_file() {
  auto file = desktop::QrsFile::parse("xdttopen0", page_file_bytes());
  if (!file) ADD_FAILURE() << file.error().display();
  return file ? *file : desktop::QrsFile::empty();
}

namespace {

TopPageScreen make_page(const TopPage& table, const DtMenu& menu, std::uint8_t posts_state) {
  desktop::SaveContext save = desktop::SaveContext::make_default();
  save.save->set_u16(SaveData::kConfirmMask, kConfirm);
  save.save->set_u16(SaveData::kCancelMask, kCancel);
  save.save->set_u8(kTownByte, 9);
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
  for (; seen < page.requests.size(); ++seen)
    if (page.requests[seen].code == kCodeSe) out.push_back(page.requests[seen].a);
  return out;
}

void PageRun::skip_intro() {
  frame(), frame(), frame(), frame(kCancel);
  new_requests();
}

}  // namespace tovel::toppage::testing
