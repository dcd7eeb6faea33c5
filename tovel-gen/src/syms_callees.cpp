/*
 * Corrects functions that a carried list placed by order alone, by comparing whom they call. The
 * named callees of volume 1's function are set against those at the carried address; if they
 * differ, the gap between the two neighbours is searched for a single start whose calls agree.
 * callees_pass collects such moves for main and each module, then applies them together.
 */
#include <algorithm>
#include <map>
#include <unordered_map>

#include "tovel/gen/codescan.h"
#include "tovel/gen/syms_passes.h"
#include "tovel/gen/volume.h"
#include "tovel/gen/xfer_exact.h"
#include "tovel/gen/xfer_transfer.h"

namespace tovel::syms {

namespace {

// Functions of volume 1 shorter than six instructions are not checked.
constexpr std::uint32_t kCheckedSize = 24;

// What a function calls, jal by jal: the callee's name, or none for a callee nobody names.
using Calls = std::vector<std::optional<std::string_view>>;

// The address of each word is passed along because a MIPS jal takes its top four target bits from
// where it stands. Word 3 of code at 0x100000 is decoded at 0x10000c.
template <class Name>
Calls calls_in(std::span<const std::uint32_t> words, std::uint32_t at, Name name) {
  Calls out;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (mips::is_jal(words[i])) out.push_back(name(mips::jal_target(at + 4 * static_cast<std::uint32_t>(i), words[i])));
  return out;
}

Calls source_calls(const xfer::ProgramCode& source, const Symbol& s) {
  auto words = source.words_at(s.value, s.size / 4);
  if (!words) return {};
  return calls_in(*words, s.value, [&](std::uint32_t target) -> std::optional<std::string_view> {
    // Only a target that is exactly a symbol's start gets a name; a jump into the middle of one
    // counts as unnamed.
    auto hit = source.program->symbol_at(target, 0);
    if (!hit || hit->offset != 0) return std::nullopt;
    return std::string_view(hit->symbol->name);
  });
}

Calls target_calls(const xfer::ProgramCode& target, const std::map<std::uint32_t, std::string_view>& names,
                   std::uint32_t at, std::uint32_t size) {
  auto words = target.words_at(at, size / 4);
  // An empty list can never match, since the caller only looks for two or more calls.
  if (!words) return {};
  return calls_in(*words, at, [&](std::uint32_t callee) -> std::optional<std::string_view> {
    auto n = names.find(callee);
    if (n == names.end()) return std::nullopt;
    return n->second;
  });
}

struct Move {
  std::uint32_t va = 0, size = 0;
};

// Only reads the list. The keys of moves are indices into it, so it must not be reordered before
// the moves are applied.
void check_program(std::uint8_t volume, std::optional<std::string_view> module, std::string_view label,
                   const std::vector<CarriedSymbol>& list, std::map<std::size_t, Move>& moves) {
  // 1. The section's names in address order, volume 1's functions by name, the starts.
  const auto source = xfer::program_code(0, module);
  const auto target = xfer::program_code(volume, module);
  std::vector<std::size_t> entries;
  for (std::size_t k = 0; k < list.size(); ++k)
    if (list[k].section == label && list[k].type == "FUNC") entries.push_back(k);
  std::stable_sort(entries.begin(), entries.end(), [&](std::size_t a, std::size_t b) { return list[a].va < list[b].va; });
  std::map<std::uint32_t, std::string_view> names;
  // emplace keeps the first name at an address; the stable sort makes that the one listed first.
  for (std::size_t k : entries) names.emplace(list[k].va, list[k].name);
  std::unordered_map<std::string_view, const Symbol*> functions;
  for (const Symbol* s : xfer::function_symbols(*source->program))
    if (s->value >= source->start && s->value < source->end && s->size >= kCheckedSize) functions.emplace(s->name, s);
  const std::vector<std::uint32_t> starts = xfer::discover_functions(*target);

  // 2. Each "order" name whose calls are all known in volume 1 and disagree where it is.
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const CarriedSymbol& e = list[entries[k]];
    auto f = functions.find(e.name);
    if (f == functions.end() || e.how != "order") continue;
    const Calls wanted = source_calls(*source, *f->second);
    // A single call, or one to an unnamed callee, is too little to identify a function by.
    if (wanted.size() < 2 || std::ranges::any_of(wanted, [](const auto& c) { return !c; })) continue;
    if (target_calls(*target, names, e.va, e.size) == wanted) continue;
    // The neighbours' places bound the search, both excluded.
    const std::uint32_t lower = k == 0 ? target->start : list[entries[k - 1]].va;
    const std::uint32_t upper = k + 1 == entries.size() ? target->code_end : list[entries[k + 1]].va;
    std::optional<Move> agreeing;
    int agree = 0;
    // With neighbours at 0x1000 and 0x1400, upper_bound steps past 0x1000 and the loop stops
    // before 0x1400.
    for (auto s = std::upper_bound(starts.begin(), starts.end(), lower); s != starts.end() && *s < upper; ++s) {
      if (*s == e.va) continue;
      const std::uint32_t size = xfer::function_extent(*target, starts, *s);
      if (target_calls(*target, names, *s, size) != wanted) continue;
      agreeing = Move{*s, size};
      // A second match makes the choice ambiguous, so the name then stays where it was.
      if (++agree > 1) break;
    }
    if (agree == 1) moves[entries[k]] = *agreeing;
  }
}

}  // namespace

std::uint32_t callees_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list) {
  // The neighbours are where the transfer put them: every move waits for the last program.
  std::map<std::size_t, Move> moves;
  check_program(volume, std::nullopt, "main", list, moves);
  for (std::string_view module : volume::kModules) check_program(volume, module, module, list, moves);
  for (const auto& [k, m] : moves) {
    list[k].va = m.va;
    list[k].size = m.size;
    // No longer "order", so a repeated pass would leave this row alone.
    list[k].how = "callees";
  }
  return static_cast<std::uint32_t>(moves.size());
}

}  // namespace tovel::syms
