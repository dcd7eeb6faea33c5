#pragma once
// A name entry over a NameEntry table built in code: a letter grid whose cell k (row k / 5,
// cell k % 5) holds letter 'A' + k for the first 26 cells, then a blank cell, a full-width
// blank and digits; pictures named but not drawn unless an archive is asked for; and a run
// that steps the screen with scripted pads.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/desktop/name_entry.h"

namespace tovel::desktop::testing {

inline constexpr std::uint16_t kNameConfirm = 0x0040, kNameCancel = 0x0020;
inline constexpr std::uint32_t kNameUp = 0x1000, kNameRight = 0x2000, kNameDown = 0x4000, kNameLeft = 0x8000;

struct NameTable {
  NameEntry table;
  std::deque<std::string> texts;
  std::string_view keep(std::string s) { return texts.emplace_back(std::move(s)); }
  NameTable();
};

// "xwindow", "xwin_f00" (TEX_face) and "xasc00" as the screen loads them.
ArchiveRef name_entry_archive();

struct NameRun {
  NameTable table;
  NameEntryScreen screen;
  SaveContext context = SaveContext::make_default();
  gs::GsFrame last;

  explicit NameRun(std::string_view default_name = "Coryl", std::vector<std::string_view> forbidden = {"bob"});
  void step(std::uint32_t pressed = 0, std::uint32_t repeat = 0, std::uint32_t released = 0);
  // Frames without input until the screen takes input again.
  void settle();
  // From the first page onto the letter grid.
  void to_grid();
  // Types the letter (A to Z, ' ' the blank cell) by putting the cursor on its cell.
  void type(char letter);
  void type_text(std::string_view letters);
  // Start, then confirm on enter.
  void enter();
  std::vector<std::uint32_t> take_sounds();
  std::string name(std::size_t slot) const;  // the buffer up to its first NUL
};

}  // namespace tovel::desktop::testing
