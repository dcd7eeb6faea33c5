/*
 * Pairs source functions with target starts whose code is equal once address fields are masked by
 * normalise. Target starts are first indexed by a short normalised prefix, then each source
 * function's full normal form is tested against the starts under its key. A pair is kept only when
 * the match is unique from both sides, so ambiguous code yields nothing here.
 */
#include "tovel/gen/xfer_exact.h"

#include <unordered_map>
#include <unordered_set>

#include "tovel/gen/elf.h"
#include "tovel/gen/xfer_compare.h"

namespace tovel::xfer {

namespace {

constexpr std::size_t kPrefix = 6;
// In bytes: 24 / 4 = 6 words, so a function that passes fills the whole prefix key.
constexpr std::uint32_t kMinSize = 24;

}  // namespace

std::vector<const Symbol*> function_symbols(const Program& program) {
  std::vector<const Symbol*> out;
  const std::optional<std::string>& module = program.module();
  for (std::size_t p = 0; p < program.by_address().size(); ++p) {
    const Symbol& s = program.symbol_by_position(p);
    if (s.type != elf::kSttFunc || s.size == 0) continue;
    if (!s.module.empty() && (!module || s.module != *module)) continue;
    // Looking at the last kept symbol is enough only while positions run in address order; the
    // first symbol at an address wins.
    if (!out.empty() && out.back()->value == s.value) continue;
    out.push_back(&s);
  }
  return out;
}

std::vector<FunctionPair> exact_pairs(const ProgramCode& source, const ProgramCode& target) {
  // 1. Target starts by the normal form of their first six words.
  std::unordered_map<std::vector<std::uint32_t>, std::vector<std::uint32_t>, WordsHash> prefix_index;
  const std::vector<std::uint32_t> starts = discover_functions(target);
  for (std::uint32_t t : starts) {
    if (auto six = target.words_at(t, kPrefix)) prefix_index[normalise(*six)].push_back(t);
  }

  // 2. The source functions' normal forms, and how many share each.
  std::vector<const Symbol*> functions;
  for (const Symbol* s : function_symbols(*source.program)) {
    if (s->value >= source.start && s->value < source.end && s->size >= kMinSize) functions.push_back(s);
  }
  std::unordered_map<std::vector<std::uint32_t>, std::uint32_t, WordsHash> code_count;
  std::vector<std::vector<std::uint32_t>> codes;
  codes.reserve(functions.size());
  for (const Symbol* s : functions) {
    auto run = source.code_at(s->value, s->size / 4);
    // An unreadable body becomes an empty form, whose empty key matches no six-word key in the
    // index.
    codes.push_back(run ? normalise(*run) : std::vector<std::uint32_t>{});
    ++code_count[codes.back()];
  }

  // 3. Each one's matching starts: the target may go on past the source's last word.
  std::vector<std::vector<std::uint32_t>> candidates(functions.size());
  std::unordered_map<std::uint32_t, std::uint32_t> claims;
  for (std::size_t k = 0; k < functions.size(); ++k) {
    const std::vector<std::uint32_t>& code = codes[k];
    // normalise runs forward, one word out per word in, so cutting the full form gives the same
    // key as normalising six words alone.
    std::vector<std::uint32_t> key(code.begin(), code.begin() + std::min(code.size(), kPrefix));
    auto hit = prefix_index.find(key);
    if (hit == prefix_index.end()) continue;
    for (std::uint32_t t : hit->second) {
      if (t >= target.code_end) continue;
      auto run = target.words_at(t, code.size());
      if (run && normalise(*run) == code) candidates[k].push_back(t);
    }
    // 4. Every start a source function could be counts one claim.
    for (std::uint32_t t : candidates[k]) ++claims[t];
  }

  // 5. One start, one code, one claim.
  std::vector<FunctionPair> out;
  for (std::size_t k = 0; k < functions.size(); ++k) {
    // The size test must come first, as it guards candidates[k][0].
    if (candidates[k].size() != 1 || code_count[codes[k]] != 1 || claims[candidates[k][0]] != 1) continue;
    const Symbol& s = *functions[k];
    out.push_back({s.name, s.value, s.size, s.section, s.type, candidates[k][0], s.size / 4});
  }
  return out;
}

}  // namespace tovel::xfer
