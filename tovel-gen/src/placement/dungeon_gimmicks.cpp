/*
 * Checks that the object searches in the game's SetAllGim are the ones listed in GIMMICKS, and
 * writes that list to a blob. Nothing is taken from the program: set_all_gim only compares, and
 * push_gimmicks writes the built-in list without checking it, so the check has to be run
 * separately for the output to be known to match.
 */
#include "tovel/gen/placement/dungeon_gimmicks.h"

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/gen/placement/debug_form.h"

namespace tovel::dungeon {

namespace {

template <class List>
std::string debug_searches(const List& list) {
  std::string out = "[";
  for (const auto& [name, prefix] : list) {
    if (out.size() > 1) out += ", ";
    out += fmt::format("({}, {})", placement::debug_text(name), placement::debug_flag(prefix));
  }
  return out + "]";
}

}  // namespace

Result<void> set_all_gim(const Program& program) {
  auto code = function_code(program, "SetAllGim__7DUNGEONFi");
  if (!code) return std::unexpected(code.error());
  std::vector<std::pair<std::string, bool>> searches;
  // Order matters, since the position in the list becomes the kind number that push_gimmicks
  // writes. Two searches that trade places therefore count as a mismatch.
  for (const xfer::BuiltAddress& b : code->built) {
    std::string text = read_name_or_empty(program, b.address);
    if (text.size() <= 3 || !text.starts_with("OBJ_")) continue;
    // The star is noted before it is stripped, so OBJ_BOX* becomes OBJ_BOX with prefix true. The
    // OBJ_ start keeps the stripping from emptying the text.
    const bool prefix = text.back() == '*';
    while (!text.empty() && text.back() == '*') text.pop_back();
    searches.emplace_back(std::move(text), prefix);
  }
  // Unequal lengths settle the matter at once and keep the loop from indexing past GIMMICKS.
  bool same = searches.size() == GIMMICKS.size();
  for (std::size_t i = 0; same && i < searches.size(); ++i)
    same = searches[i].first == GIMMICKS[i].name && searches[i].second == GIMMICKS[i].prefix;
  if (same) return {};
  std::vector<std::pair<std::string_view, bool>> known;
  for (const Gimmick& g : GIMMICKS) known.emplace_back(g.name, g.prefix);
  return std::unexpected(
      fmt::format("SetAllGim searches {}, the generator knows {}", debug_searches(searches), debug_searches(known)));
}

void push_gimmicks(placement::Blob& blob) {
  for (std::size_t kind = 0; kind < GIMMICKS.size(); ++kind) {
    placement::push_bytes(blob, GIMMICKS[kind].name);
    le::put8(blob, GIMMICKS[kind].prefix ? 1 : 0);
    le::put8(blob, static_cast<std::uint8_t>(kind));
  }
}

}  // namespace tovel::dungeon
