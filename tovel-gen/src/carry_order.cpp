// Step 5 of the carrying: the addresses a function builds, in instruction order, side by
// side in both volumes. Where the two lists are equally long and an already carried
// global sits where it should, the globals at the other places are voted for; one whose
// votes all agree is carried. Unlike the built-address step no instruction is paired, so
// an edit that shifts code but keeps the references' order still tells.
#include <functional>
#include <tuple>

#include <fmt/format.h>

#include "carry_steps.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/syms.h"
#include "tovel/gen/xfer.h"

namespace tovel::carry::detail {

namespace {

using OrderVotes = syms::InsertionOrderedMap<OrderKey, std::unordered_map<std::uint32_t, std::uint32_t>>;

std::vector<std::uint32_t> references(std::span<const std::uint32_t> words, std::optional<std::uint32_t> gp) {
  std::vector<std::uint32_t> out;
  for (const xfer::BuiltAddress& b : xfer::built_addresses(words, gp)) out.push_back(b.address);
  return out;
}

// Whether the global at c in the volume is volume 1's: a global holding pointers cannot
// be compared and counts only when nothing carried it; any other must hold the same bytes.
bool same_global(const RelocIndex& relocs, const Program& sp, const Program& dp, const Symbol& g,
                 std::uint32_t c, bool carried) {
  const std::uint32_t words = std::max<std::uint32_t>(g.size, 1) / 4 + (std::max<std::uint32_t>(g.size, 1) % 4 != 0);
  bool pointers = false;
  for (std::uint32_t j = 0; j < words && !relocs.empty() && !pointers; ++j) pointers = relocs.contains(g.value + 4 * j);
  if (pointers) return !carried;
  auto a = sp.read(g.value, g.size);
  auto b = dp.read(c, g.size);
  return a && b && *a == *b;
}

// One function pair's candidates, cut from both programs' code.
std::optional<std::vector<OrderCandidate>> pair_candidates(const Run& run, std::uint32_t mi, const RelocIndex& relocs,
                                                           const xfer::ProgramCode& s_code,
                                                           const xfer::ProgramCode& d_code, const FunctionRuns& runs) {
  const Program& sp = *s_code.program;
  const Program& dp = *d_code.program;
  return order_candidates(
      references(runs.source, sp.gp()), references(runs.target, dp.gp()), mi, run.map,
      [&](std::uint32_t a) { return sp.symbol_at(a, 0); },
      [&](const Symbol& g, std::uint32_t c, bool carried) { return same_global(relocs, sp, dp, g, c, carried); });
}

}  // namespace

std::optional<std::vector<OrderCandidate>> order_candidates(std::span<const std::uint32_t> a_refs,
                                                            std::span<const std::uint32_t> b_refs, std::uint32_t mi,
                                                            const CarryMap& map, const GlobalAt& global_at,
                                                            const SameGlobal& same) {
  if (a_refs.size() != b_refs.size() || a_refs.empty()) return std::nullopt;
  std::size_t agree = 0;
  std::vector<OrderCandidate> out;
  for (std::size_t k = 0; k < a_refs.size(); ++k) {
    const std::uint32_t a = a_refs[k], b = b_refs[k];
    if ((a & 0xFFFF) == 0 && (b & 0xFFFF) == 0) continue;
    auto hit = global_at(a);
    if (!hit || hit->symbol->type != elf::kSttObject) continue;
    const Symbol& g = *hit->symbol;
    const std::uint32_t module = g.value >= kOverlayAddresses ? mi : 0;
    // A name of the at sign is a compiler's local: it may have been carried wrong, and
    // this step may move it.
    const bool at_sign = g.name.starts_with('@');
    auto carried = map.find({module, g.value});
    if (carried != map.end()) {
      if (carried->second.target + hit->offset == b) {
        agree += at_sign ? 0 : 1;
        continue;
      }
      if (!at_sign) return std::nullopt;
    }
    const std::uint32_t c = b - hit->offset;
    if (same(g, c, carried != map.end())) out.push_back({{module, g.value, g.size}, c});
  }
  if (agree == 0) return std::nullopt;
  return out;
}

void carry_in_order(Run& run) {
  OrderVotes votes;
  for (std::uint32_t mi = 0; mi < kModuleCount; ++mi) {
    const auto module = module_name(mi);
    const auto s_code = xfer::program_code(0, module);
    const auto d_code = xfer::program_code(run.volume, module);
    const auto relocs = relocated_words(module);
    const SymbolIndex ss = symbol_index(*s_code->program, module);
    const SymbolIndex ds = symbol_index(*d_code->program, module);
    for (const std::string& name : ss.names) {
      const Symbol& s = ss.by_name.at(name);
      const Symbol* d = ds.find(name);
      if (s.type != elf::kSttFunc || !d) continue;
      auto runs = function_runs(*s_code, s, *d_code, *d);
      if (!runs) continue;
      auto candidates = pair_candidates(run, mi, *relocs, *s_code, *d_code, *runs);
      if (!candidates) continue;
      for (const OrderCandidate& c : *candidates) ++votes.get_or_insert_empty(c.key)[c.target];
    }
  }
  votes.walk([&](const OrderKey& key, const std::unordered_map<std::uint32_t, std::uint32_t>& targets) {
    if (targets.size() != 1) return;
    const auto& [module, address, size] = key;
    const std::uint32_t b = targets.begin()->first;
    auto it = run.map.find({module, address});
    if (it != run.map.end() && it->second.target != b)
      syms::error_line(fmt::format("{}: a label at {:08x} named at {:08x}, built at {:08x} in order; the code wins",
                                   run.vol, address, it->second.target, b));
    run.map[{module, address}] = {size, b};
  });
}

}  // namespace tovel::carry::detail
