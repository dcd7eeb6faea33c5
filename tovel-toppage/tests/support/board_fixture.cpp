/*
 * Fills a board table with generated threads and posts, and runs a board over such a table one
 * frame at a time. BoardRun turns the table into BoardData once, at construction, so the save's
 * post states and the board's own progress are what carry over between frames. Each frame() starts
 * with fresh layers and requests, which picture_cells() and sounds() then read, so both answer for
 * the latest frame alone.
 */
#include "board_fixture.h"

namespace tovel::toppage::testing {

BoardTable::BoardTable(std::size_t threads, std::size_t posts, std::size_t lines) {
  for (std::size_t t = 0; t < threads; ++t) {
    // Titles, subjects and lines all pass through keep(), whose deque never moves a string already
    // stored. A growing vector would move them, and a short string's characters can sit inside the
    // string object itself.
    BoardThread thread{keep("Thread " + std::to_string(t)), std::vector<BoardPost>{}};
    for (std::size_t p = 0; p < posts; ++p) {
      std::vector<std::string_view> body;
      for (std::size_t k = 0; k < lines; ++k) body.push_back(keep("line " + std::to_string(k)));
      thread.posts->push_back(BoardPost{std::int32_t(p), keep("Post " + std::to_string(t) + "." + std::to_string(p)),
                                        keep("A"), body});
    }
    table.threads.push_back(std::move(thread));
  }
  table.neutral = {"ANM_idle"};
  table.new_msg = "Writing";
  table.no_msg = "No posts";
  table.author = "By ";
  table.time = "Time ";
  table.player = "Player ";
}

desktop::ClutTexture board_picture() { return {"xdttopen0", 3, 3, 128}; }

BoardRun::BoardRun(const TopPage& table, bool picture)
    : data(BoardData::from_table(table, desktop::QrsFile::empty(),
                                 picture ? std::optional(board_picture()) : std::nullopt)) {
  context.save->set_u16(SaveData::kConfirmMask, kConfirm);
  context.save->set_u16(SaveData::kCancelMask, kCancel);
}

void BoardRun::frame(std::uint32_t pressed, std::uint32_t repeat_mask) {
  layers = desktop::Layers{};
  requests.clear();
  const desktop::PlayerNames names = desktop::testing::kNames;
  // A repeated button counts as held but not as newly pressed: frame(0, 0x4000) gives held 0x4000
  // and pressed 0.
  const PadState pad{.held = pressed | repeat_mask, .pressed = pressed, .repeat = repeat_mask};
  BoardInput in{layers, font, names, context, pad, repeat, requests, -1};
  board.update(data, in);
}

std::size_t BoardRun::picture_cells() const {
  const auto it = layers.layers.find(Board::kLayer);
  if (it == layers.layers.end() || it->second.batches.empty()) return 0;
  // The sprite is flushed last, after every text of the frame.
  const auto& batch = it->second.batches.back();
  // One item that names the picture is enough; the count is then of the whole batch.
  for (const gs::GsItem& item : batch)
    if (const auto* b = std::get_if<gs::GsBatch>(&item); b && b->texture)
      if (const auto* named = std::get_if<gs::texref::Named>(&*b->texture); named && named->file == "xdttopen0")
        return batch.size();
  return 0;
}

std::vector<std::uint32_t> BoardRun::sounds() const {
  std::vector<std::uint32_t> out;
  for (const MenuCode& c : requests)
    if (c.code == 14) out.push_back(c.a);
  return out;
}

}  // namespace tovel::toppage::testing
