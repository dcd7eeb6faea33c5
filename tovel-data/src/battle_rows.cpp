/*
 * Turns entry-function names from the tables into EntryFunc values and back, with one array
 * serving both directions.
 */
#include "tovel/data/battle_rows.h"

#include <array>
#include <string>

namespace tovel {

namespace {

// A name's position is its EntryFunc value, so "Dog" at position 1 is value 1; reordering one
// without the other changes what names mean.
constexpr std::array<std::string_view, 12> kEntryNames = {
    "SmallMogglesu", "Dog",       "GimBox",    "GimCircle",     "GimEtc", "GimFood",
    "GimGate",       "GimIdol",   "GimPgFlag", "GimSymbol",     "RtownMerchant", "RtownPC"};

}  // namespace

std::optional<EntryFunc> entry_func_named(std::string_view text) {
  for (std::size_t i = 0; i < kEntryNames.size(); ++i)
    if (kEntryNames[i] == text) return static_cast<EntryFunc>(i);
  return std::nullopt;
}

std::string_view entry_func_name(EntryFunc kind) { return kEntryNames.at(static_cast<std::size_t>(kind)); }

namespace store {

EntryFunc MemberRule<EntryFunc>::read(TableReader& r) {
  std::string_view text = r.text();
  // A stopped reader has no name worth looking up.
  if (r.stopped()) return EntryFunc{};
  auto kind = entry_func_named(text);
  if (!kind) {
    r.fail("no EntryFunc named " + std::string(text));
    return EntryFunc{};
  }
  return *kind;
}

}  // namespace store
}  // namespace tovel
