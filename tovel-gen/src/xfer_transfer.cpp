#include "tovel/gen/xfer_transfer.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "tovel/gen/volume.h"
#include "tovel/gen/xfer_exact.h"
#include "tovel/gen/xfer_votes.h"

namespace tovel::xfer {

namespace {

constexpr int kRounds = 6;
constexpr std::size_t kGapPairs = 4000;
constexpr double kDiagonal = 0.3;
constexpr double kAligned = 0.65;
constexpr std::uint32_t kCountedSize = 24;
constexpr std::uint32_t kUnplacedSize = 8;

struct Named {
  std::string name;
  std::uint32_t size = 0;  // volume 1's
  std::string_view how;
};

std::uint32_t next_start(const ProgramCode& target, std::span<const std::uint32_t> starts, std::uint32_t at) {
  auto above = std::upper_bound(starts.begin(), starts.end(), at);
  return above == starts.end() ? target.code_end : *above;
}

// How much of the target a new pair's body covers: up to the next start, and no more
// than twice the source and a little, so a start missed by discovery cannot drag in
// the functions after it.
std::uint32_t target_words(const ProgramCode& target, std::span<const std::uint32_t> starts, std::uint32_t at,
                           std::uint32_t source_size) {
  const std::uint32_t end = next_start(target, starts, at);
  const std::uint64_t room = end > at ? (end - at) / 4 : 0;
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(room, 2ull * (source_size / 4) + 16)));
}

bool in_loaded_span(const Program& program, std::uint32_t address) {
  LoadedRange span = program.overlay_range().value_or(program.main_range());
  return address - span.start < span.size;
}

// The longest run of anchor candidates whose targets strictly increase (patience
// sorting): a later volume-1 function placed before an earlier one cuts no gap.
std::vector<std::pair<std::uint32_t, std::uint32_t>> increasing_run(
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& candidates) {
  std::vector<std::size_t> tails;
  std::vector<std::optional<std::size_t>> previous(candidates.size());
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    auto at = std::lower_bound(tails.begin(), tails.end(), candidates[k].second,
                               [&](std::size_t t, std::uint32_t target) { return candidates[t].second < target; });
    const std::size_t position = static_cast<std::size_t>(at - tails.begin());
    if (position > 0) previous[k] = tails[position - 1];
    if (at == tails.end()) {
      tails.push_back(k);
    } else {
      *at = k;
    }
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (std::optional<std::size_t> k = tails.empty() ? std::nullopt : std::optional(tails.back()); k; k = previous[*k])
    out.push_back(candidates[*k]);
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace

std::vector<const Symbol*> unplaced_functions(const ProgramCode& source, std::span<const Symbol* const> functions,
                                              const std::unordered_set<std::string>& taken) {
  std::vector<const Symbol*> out;
  for (const Symbol* s : functions) {
    if (s->value < source.start || s->value >= source.end || s->value >= source.code_end) continue;
    if (s->size >= kUnplacedSize && !taken.contains(s->name)) out.push_back(s);
  }
  return out;
}

std::uint32_t function_extent(const ProgramCode& target, std::span<const std::uint32_t> starts, std::uint32_t at) {
  std::uint32_t end = next_start(target, starts, at);
  while (end > at + 4) {
    auto last = target.words_at(end - 4, 1);
    if (!last || (*last)[0] != 0) break;
    end -= 4;
  }
  return end - at;
}

std::vector<syms::CarriedSymbol> function_lines(const ProgramCode& target, std::span<const std::uint32_t> starts,
                                                std::string_view section,
                                                const std::map<std::uint32_t, std::string>& names) {
  std::vector<syms::CarriedSymbol> out;
  for (const auto& [at, name] : names)
    out.push_back({name, std::string(section), "FUNC", "call", at, function_extent(target, starts, at)});
  return out;
}

namespace {

// A pair stands only when neither side looks more like anything else in the gap: a twin
// built with other flags may swap neighbours, and an order that keeps them as they stand
// would then name both the other way round. Bodies alike to the word leave only the
// order to go by, and keep it. A candidate already named is nobody's rival.
bool unrivalled(SimilarityContext& c, std::size_t i, std::size_t j, const std::vector<bool>& named) {
  const double s = similarity(c, i, j);
  for (std::size_t k = 0; k < c.candidates.size(); ++k)
    if (k != j && !(k < named.size() && named[k]) && similarity(c, i, k) > s) return false;
  for (std::size_t k = 0; k < c.functions.size(); ++k)
    if (k != i && similarity(c, k, j) > s) return false;
  return true;
}

std::vector<std::pair<std::size_t, std::size_t>> order_gap_unchecked(SimilarityContext& c) {
  const std::size_t n = c.functions.size(), m = c.candidates.size();
  std::vector<std::pair<std::size_t, std::size_t>> out;
  if (n == 0 || m == 0 || n * m > kGapPairs) return out;
  // Equal counts that all look alike one to one are taken as they stand.
  if (n == m) {
    bool diagonal = true;
    for (std::size_t k = 0; k < n && diagonal; ++k) diagonal = similarity(c, k, k) >= kDiagonal;
    if (diagonal) {
      for (std::size_t k = 0; k < n; ++k) out.emplace_back(k, k);
      return out;
    }
  }
  // Otherwise the order-keeping assignment of the most similarity, counting only pairs
  // alike enough; the walk back recomputes the same sums, so equality is exact.
  std::vector<double> d((n + 1) * (m + 1), 0.0);
  auto at = [&](std::size_t i, std::size_t j) -> double& { return d[i * (m + 1) + j]; };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      double best = std::max(at(i + 1, j), at(i, j + 1));
      const double s = similarity(c, i, j);
      if (s >= kAligned) best = std::max(best, s + at(i + 1, j + 1));
      at(i, j) = best;
    }
  }
  for (std::size_t i = 0, j = 0; i < n && j < m;) {
    const double s = similarity(c, i, j);
    if (s >= kAligned && at(i, j) == s + at(i + 1, j + 1)) {
      out.emplace_back(i, j);
      ++i, ++j;
    } else if (at(i, j) == at(i + 1, j)) {
      ++i;
    } else {
      ++j;
    }
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> order_gap(SimilarityContext& c, const std::vector<bool>& named) {
  using Pair = std::pair<std::size_t, std::size_t>;
  std::vector<Pair> out = order_gap_unchecked(c), refused;
  std::erase_if(out, [&](const Pair& p) {
    const bool rivalled = !unrivalled(c, p.first, p.second, named);
    if (rivalled) refused.push_back(p);
    return rivalled;
  });
  // A source refused for a rival goes to that rival instead when each is the other's
  // best and they look alike by the aligned score: swapped neighbours keep their names.
  std::vector<bool> used(c.candidates.size(), false);
  for (const Pair& p : out) used[p.second] = true;
  for (const auto& [i, j] : refused) {
    for (std::size_t k = 0; k < c.candidates.size(); ++k) {
      if (used[k] || (k < named.size() && named[k]) || similarity(c, i, k) < kAligned) continue;
      if (!unrivalled(c, i, k, named)) continue;
      out.emplace_back(i, k);
      used[k] = true;
      break;
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

void transfer_program(const ProgramCode& source, const ProgramCode& target, std::string_view section, Transfer& out) {
  // 1. Set-up: the target's starts, the exact pairs and the source functions by name.
  const std::vector<std::uint32_t> starts = discover_functions(target);
  const std::vector<FunctionPair> exact = exact_pairs(source, target);
  const std::vector<const Symbol*> functions = function_symbols(*source.program);
  std::map<std::uint32_t, Named> named;
  std::unordered_set<std::string> taken;
  std::unordered_set<std::uint32_t> paired;
  std::map<std::uint32_t, std::pair<std::string, std::uint32_t>> globals;
  std::unordered_map<std::string, const Symbol*> by_name;
  std::uint32_t src_fns = 0;
  for (const Symbol* s : functions) {
    if (s->value < source.start || s->value >= source.end) continue;
    by_name[s->name] = s;
    if (s->size >= kCountedSize) ++src_fns;
  }
  for (const FunctionPair& p : exact) {
    named[p.target] = {p.name, p.size, "exact"};
    taken.insert(p.name);
    paired.insert(p.target);
  }
  std::uint32_t calls = 0, orders = 0;
  auto pair_for = [&](const Symbol& s, std::uint32_t t) {
    return FunctionPair{s.name, s.value, s.size, s.section, s.type, t, target_words(target, starts, t, s.size)};
  };

  // 2. Rounds: the pairs vote, the unanimous callees and globals are named, the order
  // stage fills the gaps, and every new pair votes in the next round.
  std::vector<FunctionPair> pairs = exact;
  for (int round = 1; round <= kRounds; ++round) {
    Votes votes = pair_votes(source, target, pairs);
    std::vector<FunctionPair> next;
    for (const Unanimous& u : unanimous(votes.globals)) {
      if (in_loaded_span(*target.program, u.target) && !globals.contains(u.target))
        globals.emplace(u.target, std::pair(u.name, u.size));
    }
    for (const Unanimous& u : unanimous(votes.callees)) {
      if (named.contains(u.target) || taken.contains(u.name)) continue;
      named[u.target] = {u.name, u.size, "call"};
      taken.insert(u.name);
      ++calls;
      auto s = by_name.find(u.name);
      if (s != by_name.end() && paired.insert(u.target).second) next.push_back(pair_for(*s->second, u.target));
    }

    // Order: anchors are the named functions in address order on both sides.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> candidates;
    for (const auto& [t, n] : named) {
      if (auto s = by_name.find(n.name); s != by_name.end()) candidates.emplace_back(s->second->value, t);
    }
    std::sort(candidates.begin(), candidates.end());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> anchors = {{source.start - 4, target.start - 4}};
    for (const auto& a : increasing_run(candidates)) anchors.push_back(a);
    anchors.emplace_back(source.code_end, target.code_end);
    const std::vector<const Symbol*> unplaced = unplaced_functions(source, functions, taken);
    std::vector<std::pair<const Symbol*, std::uint32_t>> placed;
    for (std::size_t k = 0; k + 1 < anchors.size(); ++k) {
      const auto [a_source, a_target] = anchors[k];
      const auto [b_source, b_target] = anchors[k + 1];
      auto first = std::upper_bound(unplaced.begin(), unplaced.end(), a_source,
                                    [](std::uint32_t v, const Symbol* s) { return v < s->value; });
      auto last = std::lower_bound(first, unplaced.end(), b_source,
                                   [](const Symbol* s, std::uint32_t v) { return s->value < v; });
      auto from = std::upper_bound(starts.begin(), starts.end(), a_target);
      auto to = std::lower_bound(from, starts.end(), b_target);
      if (first == last || from == to) continue;
      SimilarityContext context{source, {}, target, {from, to}, starts};
      for (auto s = first; s != last; ++s) context.functions.push_back({(*s)->value, (*s)->size});
      std::vector<bool> settled;
      for (std::uint32_t t : context.candidates) settled.push_back(named.contains(t));
      for (const auto& [i, j] : order_gap(context, settled)) placed.emplace_back(*(first + i), context.candidates[j]);
    }
    for (const auto& [s, t] : placed) {
      if (named.contains(t) || taken.contains(s->name)) continue;
      named[t] = {s->name, s->size, "order"};
      taken.insert(s->name);
      ++orders;
      if (paired.insert(t).second) next.push_back(pair_for(*s, t));
    }
    if (next.empty()) break;
    pairs = std::move(next);
  }

  // 3. Entries: functions, then globals, each ascending.
  for (const auto& [t, n] : named) {
    const std::uint32_t size = n.how == "exact" ? n.size : function_extent(target, starts, t);
    out.entries.push_back({n.name, std::string(section), "FUNC", std::string(n.how), t, size});
  }
  for (const auto& [t, g] : globals) out.entries.push_back({g.first, std::string(section), "OBJECT", "data", t, g.second});
  // 4. The report's row.
  out.rows.push_back({std::string(section), src_fns, static_cast<std::uint32_t>(exact.size()), calls, orders,
                      static_cast<std::uint32_t>(globals.size())});
}

Transfer transfer(std::uint8_t volume) {
  Transfer out;
  transfer_program(*program_code(0, std::nullopt), *program_code(volume, std::nullopt), "main", out);
  for (std::string_view module : volume::kModules)
    transfer_program(*program_code(0, module), *program_code(volume, module), module, out);
  return out;
}

}  // namespace tovel::xfer
