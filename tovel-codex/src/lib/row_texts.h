#pragma once
// The steps of reading a row's texts into its record (the name, then the help lines),
// inline for the record loops: an item's texts are read in a few dozen instructions
// beside its parse, and a call apiece, with the checks a caller's fresh record never
// needs, cost a good part of that.
#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

#include "tovel/codex/enemy.h"
#include "tovel/codex/page.h"
#include "tovel/codex/text.h"

namespace tovel::codex {

// Bytes that read as themselves and are all white space: such a text is blank without
// being read into runs.
inline bool plainly_blank(std::string_view text) {
  return std::ranges::all_of(text, [](char ch) { return text::is_ascii_space(static_cast<unsigned char>(ch)); });
}

namespace row_texts {

// A byte that is read as itself and is not white space: a line that begins with one is
// not blank, before or after it is read.
inline bool plain_first(unsigned char first) { return first < 0x80 && !text::is_ascii_space(first); }

// A line that begins with a byte standing for itself that is not white space is not
// blank: that settles nearly every last line of a row without a call.
inline bool blank_line(const GameText& line) {
  const std::string_view flat = line.flat();
  if (!flat.empty() && plain_first(static_cast<unsigned char>(flat[0]))) return false;
  return spans_blank(line);
}

// Where a row's help texts end: the ones after the last that is not plainly blank are
// dropped by their bytes, since most rows end in a line of blanks, which would be read
// only to be dropped.
inline std::size_t help_end(std::span<const std::string_view> texts) {
  std::size_t end = texts.size();
  while (end > 1 && plainly_blank(texts[end - 1])) --end;
  return end;
}

// Drops the blank lines at the end of `help`, read from `texts` up to `end`. The last text
// kept begins with a byte that is not an escape, not white space and stands for itself
// nearly always: its line is then known not blank before it is read.
inline void drop_blank_tail(std::span<const std::string_view> texts, std::size_t end, TextLines& help) {
  if (end <= 1) return;
  const std::string_view last = texts[end - 1];
  const auto first = static_cast<unsigned char>(last.empty() ? ' ' : last[0]);
  if (first != '#' && first != '%' && plain_first(first)) return;
  while (!help.empty() && blank_line(help.back())) help.pop_back();
}

// The help lines of a row, read into room the row's `room` gives: the texts after the
// name, the blank ones at the end taken off.
inline void read_row_help(std::span<const std::string_view> texts, LineRoom& room, TextLines& help) {
  const std::size_t end = help_end(texts);
  const std::size_t count = end > 1 ? end - 1 : 0;
  room.read_lines(help, count > 0 ? texts.data() + 1 : nullptr, count);
  drop_blank_tail(texts, end, help);
}

inline std::span<const std::string_view> texts_of(const PackedTexts& texts) {
  return texts ? std::span<const std::string_view>(*texts) : std::span<const std::string_view>{};
}

// What name_and_help gives, into a record's name and help as a record is first made:
// both empty, holding nothing of the heap's. Such a help needs nothing done when no line
// is kept, and no room given back before its room is taken; the last kept text is looked
// at once, both for where the texts end and for whether its line may read as blank.
[[gnu::always_inline]] inline void into_fresh(const PackedTexts& texts, LineRoom& room, GameText& name,
                                              TextLines& help) {
  if (!texts || texts->empty()) return;
  const std::string_view* const all = texts->data();
  name.assign_parsed(all[0], room.arena());
  std::size_t end = texts->size();
  while (end > 1) {
    const std::string_view last = all[end - 1];
    const auto first = static_cast<unsigned char>(last.empty() ? ' ' : last[0]);
    if (first != '#' && first != '%' && plain_first(first)) {
      // A line that begins with a byte standing for itself that is not white space is
      // not blank: nothing is dropped after the read.
      room.read_fresh_lines(help, all + 1, end - 1);
      return;
    }
    if (!plainly_blank(last)) {
      room.read_fresh_lines(help, all + 1, end - 1);
      drop_blank_tail(std::span(all, end), end, help);
      return;
    }
    --end;
  }
}

}  // namespace row_texts

}  // namespace tovel::codex
