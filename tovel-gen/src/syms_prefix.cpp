// Functions named by their opening: the first 24 instructions of a volume-1 function, in
// normal form, that no other function of its section opens with and that exactly one
// start of the stripped volume opens with.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "tovel/gen/syms_passes.h"
#include "tovel/gen/volume.h"
#include "tovel/gen/xfer_compare.h"
#include "tovel/gen/xfer_exact.h"

namespace tovel::syms {

namespace {

constexpr std::size_t kOpening = 24;
constexpr std::uint32_t kLongerThan = 95;  // bytes: at least the 24 words

using Opening = std::vector<std::uint32_t>;

std::optional<Opening> opening_at(const xfer::ProgramCode& code, std::uint32_t address) {
  if (address < code.start) return std::nullopt;
  auto words = code.words_at(address - (address - code.start) % 4, kOpening);
  if (!words) return std::nullopt;
  return xfer::normalise(*words);
}

// A conditional branch whose target lies below s: s is then inside another function's loop.
bool branches_below(const xfer::ProgramCode& target, std::uint32_t s, std::uint32_t e) {
  const std::uint32_t n = e > s ? (e - s) / 4 : 0;
  if (s < target.start || n == 0) return false;
  auto words = target.words_at(s - (s - target.start) % 4, n);
  if (!words) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t w = (*words)[i];
    const bool branch = ((w | 0x40000000u) & 0xF0000000u) == 0x50000000u ||
                        ((w & 0xFC000000u) == 0x04000000u && (w & 0x000C0000u) == 0);
    if (branch && xfer::branch_target(s + 4 * i, w) < s) return true;
  }
  return false;
}

void prefix_section(std::uint8_t volume, std::optional<std::string_view> module, std::string_view label,
                    std::span<const CarriedSymbol> list, std::vector<CarriedSymbol>& made) {
  // 1. What the list carries in the section.
  std::unordered_set<std::string_view> names;
  std::unordered_set<std::uint32_t> starts_taken;
  for (const CarriedSymbol& s : list) {
    if (s.section != label || s.type != "FUNC") continue;
    names.insert(s.name);
    starts_taken.insert(s.va);
  }
  // 2. The stripped volume's starts and their openings.
  const auto source = xfer::program_code(0, module);
  const auto target = xfer::program_code(volume, module);
  std::vector<std::uint32_t> starts = xfer::discover_functions(*target);
  const std::vector<std::uint32_t> after_b = xfer::starts_after_b(*target);
  starts.insert(starts.end(), after_b.begin(), after_b.end());
  std::ranges::sort(starts);
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::unordered_map<Opening, std::vector<std::uint32_t>, xfer::WordsHash> at_target;
  for (std::uint32_t s : starts)
    if (auto o = opening_at(*target, s)) at_target[std::move(*o)].push_back(s);
  // 3. Volume 1's long enough functions and how many open alike.
  std::vector<std::pair<const Symbol*, Opening>> functions;
  std::unordered_map<Opening, std::uint32_t, xfer::WordsHash> at_source;
  for (const Symbol* s : xfer::function_symbols(*source->program)) {
    if (s->value < source->start || s->value >= source->end || s->size <= kLongerThan) continue;
    auto o = opening_at(*source, s->value);
    if (!o) continue;
    ++at_source[*o];
    functions.emplace_back(s, std::move(*o));
  }
  // 4 and 5. One opening on each side, at a start nobody holds, with no loop reaching
  // back before it.
  for (const auto& [s, opening] : functions) {
    if (names.contains(s->name)) continue;
    auto count = at_source.find(opening);
    if (count == at_source.end()) fatal("no entry found for key");
    if (count->second != 1) continue;
    auto there = at_target.find(opening);
    if (there == at_target.end() || there->second.size() != 1) continue;
    const std::uint32_t start = there->second.front();
    if (starts_taken.contains(start)) continue;
    auto next = std::upper_bound(starts.begin(), starts.end(), start);
    const std::uint32_t end = next == starts.end() ? target->code_end : *next;
    if (branches_below(*target, start, end)) continue;
    made.push_back({s->name, std::string(label), "FUNC", "prefix", start, end - start});
  }
}

}  // namespace

std::vector<CarriedSymbol> prefix_pass(std::uint8_t volume, std::span<const CarriedSymbol> list) {
  std::vector<CarriedSymbol> made;
  prefix_section(volume, std::nullopt, "main", list, made);
  for (std::string_view module : volume::kModules) prefix_section(volume, module, module, list, made);
  return made;
}

}  // namespace tovel::syms
