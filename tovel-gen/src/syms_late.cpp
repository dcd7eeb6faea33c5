// Functions the later passes' bodies call or point at: every carried body votes again,
// as in the transfer, for its callees and for the functions whose addresses it builds.
#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "tovel/gen/syms_driver.h"
#include "tovel/gen/syms_passes.h"
#include "tovel/gen/volume.h"
#include "tovel/gen/xfer.h"
#include "tovel/gen/xfer_exact.h"
#include "tovel/gen/xfer_transfer.h"
#include "tovel/gen/xfer_votes.h"

namespace tovel::syms {

namespace {

constexpr int kRounds = 6;

// The functions volume 1's body builds the addresses of, in instruction order, against
// the code addresses the stripped body builds; one vote each when the counts agree.
void pointer_votes(const xfer::ProgramCode& source, const xfer::ProgramCode& target, const xfer::FunctionPair& pair,
                   xfer::VoteTable& votes) {
  if (pair.size < 4) return;
  auto from = source.words_at(pair.address, pair.size / 4);
  auto to = target.words_at(pair.target, pair.target_words);
  if (!from || !to) return;
  std::vector<const Symbol*> functions;
  for (const xfer::BuiltAddress& b : xfer::built_addresses(*from, source.program->gp())) {
    if (b.address < source.start || b.address >= source.end || b.address >= source.code_end) continue;
    auto hit = source.program->symbol_at(b.address, 0);
    if (hit && hit->offset == 0 && hit->symbol->type == 2) functions.push_back(hit->symbol);
  }
  std::vector<std::uint32_t> addresses;
  for (const xfer::BuiltAddress& b : xfer::built_addresses(*to, target.program->gp()))
    if (b.address >= target.start && b.address < target.code_end) addresses.push_back(b.address);
  if (functions.size() != addresses.size()) return;
  for (std::size_t k = 0; k < functions.size(); ++k) {
    const Symbol& f = *functions[k];
    ++votes.get_or_insert_empty({f.name, f.value, f.size})[addresses[k]];
  }
}

std::uint32_t late_module(std::uint8_t volume, std::optional<std::string_view> module, std::string_view label,
                          std::vector<CarriedSymbol>& list) {
  const auto source = xfer::program_code(0, module);
  const auto target = xfer::program_code(volume, module);
  const std::vector<std::uint32_t> starts = xfer::discover_functions(*target);
  std::unordered_map<std::string_view, const Symbol*> names;
  for (const Symbol* s : xfer::function_symbols(*source->program))
    if (s->value >= source->start && s->value < source->end) names.insert_or_assign(s->name, s);
  std::uint32_t count = 0;
  for (int round = 1; round <= kRounds; ++round) {
    // 1. The carried functions of the module, as pairs.
    std::unordered_set<std::uint32_t> carried_at;
    std::unordered_set<std::string> carried_names;
    std::vector<xfer::FunctionPair> pairs;
    for (const CarriedSymbol& e : list) {
      if (e.section != label || e.type != "FUNC") continue;
      carried_at.insert(e.va);
      carried_names.insert(e.name);
      auto s = names.find(e.name);
      if (s == names.end()) continue;
      const Symbol& v1 = *s->second;
      pairs.push_back({v1.name, v1.value, v1.size, v1.section, v1.type, e.va, std::max<std::uint32_t>(1, e.size / 4)});
    }
    // 2 and 3. Their calls and the function addresses they build vote.
    xfer::VoteTable votes = xfer::pair_votes(*source, *target, pairs).callees;
    for (const xfer::FunctionPair& p : pairs) pointer_votes(*source, *target, p, votes);
    // 4 to 6. One address each, a start nobody carries, claimed by one name only.
    std::vector<std::pair<std::string, std::uint32_t>> kept;
    std::unordered_map<std::uint32_t, std::uint32_t> claims;
    for (const xfer::Unanimous& u : xfer::unanimous(votes)) {
      if (carried_names.contains(u.name) || carried_at.contains(u.target)) continue;
      if (!std::binary_search(starts.begin(), starts.end(), u.target)) continue;
      kept.emplace_back(u.name, u.target);
      ++claims[u.target];
    }
    std::map<std::uint32_t, std::string> named;
    for (auto& [name, at] : kept)
      if (claims[at] == 1) named.emplace(at, std::move(name));
    // 7. A round without a new name ends the module.
    if (named.empty()) break;
    for (CarriedSymbol& e : xfer::function_lines(*target, starts, label, named)) list.push_back(std::move(e));
    count += static_cast<std::uint32_t>(named.size());
  }
  return count;
}

}  // namespace

std::uint32_t late_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list) {
  std::uint32_t count = late_module(volume, std::nullopt, "main", list);
  for (std::string_view module : volume::kModules) count += late_module(volume, module, module, list);
  sort_by_section(list);
  return count;
}

}  // namespace tovel::syms
