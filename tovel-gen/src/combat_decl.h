#pragma once
// The combat group's declaration in two files: the short spellings its fields share and
// the later stretches of its field list.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "manifest_groups.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/readers.h"

namespace tovel::manifest::combat {

inline constexpr std::size_t kCombatFields = 115;

inline Layout fixed_texts(std::uint32_t n, std::uint32_t len) { return Layout::rows_fixed(form::FixedText{len}, n); }
inline Layout i16s(std::uint32_t n) { return Layout::rows_fixed(i16(), n); }
inline Layout i32s(std::uint32_t n) { return Layout::rows_fixed(i32(), n); }
// i32 rows up to and with the first -1.
inline Layout through_minus_one() { return Layout::rows_through(i32(), is_minus_one()); }

// A gcmn field read by its reader; with an address it is located first like any other.
GroupField custom(std::string name, CustomReader reader, Layout result, std::optional<std::uint32_t> address,
                  std::string doc);
// A field at the address another field was found at, plus an offset.
GroupField anchored(std::string name, Layout layout, std::string anchor, std::int32_t offset,
                    std::optional<std::string> module, std::string doc);

// Fields 58-102 (Duskel, Veyla, Kormat, Ulvareth) and 103-115 (the cinemas' names, the
// enemies' blocks, a turtle's feet).
void add_later_bosses(std::vector<GroupField>& f);
void add_enemy_blocks(std::vector<GroupField>& f);

}  // namespace tovel::manifest::combat
