#pragma once
// The places of an area and their treasure, handed out one at a time. The Database's
// area page keeps them all (`area_detail`); the codex's indexes only pass over them, once
// per story area at every open, and a list made for each of the thousands of places would
// be most of the open's work.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "tovel/codex/keywords.h"

namespace tovel::codex {

class AreaVisitor {
 public:
  // Each place in order (the field or the lake, then the floors), with who is met there.
  virtual void place(std::uint8_t kind, std::uint8_t floor, std::span<const std::uint16_t> enemies) = 0;
  // Then each category's treasure at each place, the items sorted and each once.
  virtual void treasure(std::uint8_t place_kind, std::uint8_t floor, std::uint8_t category,
                        std::span<const ItemKey> items) = 0;
  // Or, in the same order, places `from` to `to` (not included) of a category that each
  // hold `item` alone (place_at names them): most places of most areas read past their
  // row into item (0, 0, 0), and are told at once.
  virtual void lone_item(std::uint8_t category, const ItemKey& item, std::uint8_t first_kind, std::uint32_t from,
                         std::uint32_t to) = 0;

 protected:
  ~AreaVisitor() = default;
};

// Place j of an area whose first place is of `first_kind` (0 the field, 1 the lake):
// (kind, floor), the floors coming after it as place f + 1.
inline std::pair<std::uint8_t, std::uint8_t> place_at(std::uint8_t first_kind, std::uint32_t j) {
  return j == 0 ? std::pair<std::uint8_t, std::uint8_t>{first_kind, 0}
                : std::pair<std::uint8_t, std::uint8_t>{2, static_cast<std::uint8_t>(j - 1)};
}

// The places, of `places` in all, whose treasure window reads some of a row of `cells`
// words, as [from, to). Place j's window starts at column treasure_level + p + 1, p being
// the field's -1, the lake's 0 or floor f's f (place f + 1), and reads five columns; a
// window wholly before the row or past its end reads five zeros. The start grows with
// the place, so the places outside make a run at each end; with none inside, from and
// to are both `places` and every place is in the first run.
struct InsidePlaces {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
};
InsidePlaces inside_places(std::int64_t treasure_level, bool lake, std::uint32_t places, std::size_t cells);

// False when the words make no area. Every field of `detail` but its places and treasure
// is filled; those go to the visitor.
bool walk_area(const AreaTables& areas, std::uint8_t server, std::int32_t a, std::int32_t b, std::int32_t c,
               AreaDetail& detail, AreaVisitor& visit);

}  // namespace tovel::codex
