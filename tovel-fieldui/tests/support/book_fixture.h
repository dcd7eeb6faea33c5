#pragma once
// A record book to test: a small book group built in code (a window for every book,
// readable texts and messages, short reward lists and limits a person can follow), the
// world group's unlock words, and a rig that steps an open book through the field UI's
// own frame over a town's host record.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fieldui_fixture.h"
#include "tovel/data/book_tables.h"
#include "tovel/data/world_tables.h"
#include "tovel/fieldui/book/mod.h"

namespace tovel::fieldui::testing {

// Windows 20 cells wide at y 40 (book 1: 22 cells), rewards music 3, wallpaper 5, movie
// 33 and one row of an unknown kind, book 0's limits (30, 103000) on the first volume.
const Book& small_book();
// The unlock words: item, wallpaper, music, movie.
const World& small_world();
book::BookCtx small_book_ctx(std::int32_t volume_index = kSmallVolume);

struct BookRig {
  explicit BookRig(std::uint32_t number, std::int32_t volume_index = kSmallVolume);

  // One field UI frame with the pad's pressed and repeat words; answers the book's draw
  // items of the frame and keeps the frame's events.
  DrawList frame(std::uint32_t pressed = 0);
  // Frames until the book has built its content, the stream marked done at once.
  void open();
  book::OpenBook& book() const;
  SaveData& save() const { return *context.save; }
  std::vector<std::int32_t> sounds() const { return sounds_of(events); }

  std::unique_ptr<FieldUiState> ui;
  desktop::SaveContext context = desktop::SaveContext::make_default();
  std::uint64_t value = 5;
  HostInput input = town_input();
  PadFrame pad;
  std::int32_t counter = 0;
  book::OpenBook* open_book = nullptr;
  std::vector<FieldUiEvent> events;  // the last frame's
};

// A laid-out text of a frame: its bytes as a string, where it stands and its colour.
struct LaidText {
  std::string text;
  float x = 0, y = 0;
  std::array<std::uint8_t, 3> colour{};
};
std::vector<LaidText> laid_texts(const DrawList& items);
// The text that reads exactly so; none when the frame lacks it.
const LaidText* laid_text(const std::vector<LaidText>& all, std::string_view text);
// The own box's line k ("<none>" when absent).
std::string box_text(const FieldUiState& ui, std::size_t k);

// A save image of random bytes whose cancel button is one the player's settings could
// name (a cancel of none could never close a book).
SaveData random_book_save(std::mt19937& random);

// The save's cancel and confirm buttons as the rig presses them.
inline constexpr std::uint32_t kCancel = 0x40, kConfirm = 0x20;

}  // namespace tovel::fieldui::testing
