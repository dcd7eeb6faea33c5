// Functions named by the globals they build: a global built by exactly one unnamed
// function on each side is a vote that the two are one function.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "tovel/data/volume.h"
#include "tovel/gen/syms_passes.h"
#include "tovel/gen/volume.h"
#include "tovel/gen/xfer.h"
#include "tovel/gen/xfer_exact.h"

namespace tovel::syms {

namespace {

constexpr std::uint32_t kLiteralRead = 256;
constexpr std::size_t kShortestLiteral = 3;
// How far a builder's place may stray between the volumes beyond a quarter of the
// function: a few statements edited before it.
constexpr std::uint32_t kOffsetSlack = 16;

// Where in a function it first builds a global's address: its offset from the start.
using FirstBuilt = std::map<std::string_view, std::uint32_t>;

// What volume 1 says of one program: who builds each global (and where in the builder),
// and the literals' texts.
struct Builders {
  std::unordered_map<std::string_view, FirstBuilt> of;
  InsertionOrderedMap<std::string, std::string> literals;
};

Builders volume1_builders(const xfer::ProgramCode& source) {
  Builders out;
  const Program& p = *source.program;
  const std::vector<const Symbol*> functions = xfer::function_symbols(p);
  auto holder = [&](std::uint32_t address) -> const Symbol* {
    auto above = std::upper_bound(functions.begin(), functions.end(), address,
                                  [](std::uint32_t a, const Symbol* s) { return a < s->value; });
    if (above == functions.begin()) return nullptr;
    const Symbol* s = *(above - 1);
    return address - s->value < s->size ? s : nullptr;
  };
  for (const Relocation& r : p.relocations()) {
    if (r.type != elf::kRMipsLo16 && r.type != elf::kRMipsGprel16) continue;
    if (r.symbol >= p.symbols().size() || r.place < source.start || r.place >= source.end) continue;
    const Symbol& g = p.symbols()[r.symbol];
    if (g.type != 1) continue;
    if (g.name.starts_with('@') && !out.literals.contains(g.name)) {
      if (auto bytes = p.read(g.value, std::min(g.size, kLiteralRead)))
        if (auto text = literal_text(*bytes)) out.literals.insert(g.name, std::move(*text));
    }
    if (const Symbol* f = holder(r.place)) {
      auto [at, fresh] = out.of[g.name].try_emplace(f->name, r.place - f->value);
      if (!fresh) at->second = std::min(at->second, r.place - f->value);
    }
  }
  return out;
}

// The last discovered start at or below the address.
std::optional<std::uint32_t> start_holding(std::span<const std::uint32_t> starts, std::uint32_t address) {
  auto above = std::upper_bound(starts.begin(), starts.end(), address);
  if (above == starts.begin()) return std::nullopt;
  return *(above - 1);
}

// Whether a branch in [s, e) goes to before s: s then lies inside another function's loop.
bool branches_back(const xfer::ProgramCode& target, std::uint32_t s, std::uint32_t e) {
  if (e < s) return false;
  auto words = target.words_at(s, (e - s) / 4);
  if (!words) return false;
  for (std::size_t i = 0; i < words->size(); ++i) {
    const std::uint32_t w = (*words)[i], pc = s + 4 * static_cast<std::uint32_t>(i);
    if (xfer::is_branch(w) && xfer::branch_target(pc, w) < s) return true;
  }
  return false;
}

std::expected<void, std::string> ref_program(std::uint8_t volume, std::optional<std::string_view> module,
                                             std::string_view label, std::span<const CarriedSymbol> list,
                                             std::vector<CarriedSymbol>& made) {
  // 1. What the list holds for the section, and what volume 1 says.
  const auto source = xfer::program_code(0, module);
  const auto target = xfer::program_code(volume, module);
  std::unordered_set<std::uint32_t> taken_starts;
  std::unordered_set<std::string_view> taken_names;
  std::unordered_map<std::string_view, std::uint32_t> named;
  std::unordered_map<std::uint32_t, std::string_view> known;
  for (const CarriedSymbol& s : list) {
    if (s.type == "FUNC" && s.section == label) {
      taken_starts.insert(s.va);
      taken_names.insert(s.name);
      named.emplace(s.name, s.va);
    }
    if (s.type == "OBJECT" && (s.section == label || s.section == "main")) known.insert_or_assign(s.va, s.name);
  }
  Builders builders = volume1_builders(*source);
  std::unordered_set<std::string_view> section_names;
  std::unordered_map<std::string_view, std::uint32_t> sizes;
  for (const Symbol* s : xfer::function_symbols(*source->program)) {
    sizes.emplace(s->name, s->size);
    if (s->value >= source->start && s->value < source->end) section_names.insert(s->name);
  }

  // 2. The literals found once by their text in the stripped volume's data.
  StringIndex strings;
  const Program& tp = *target->program;
  if (target->code_end < target->end) {
    auto data = tp.read(target->code_end, target->end - target->code_end);
    if (!data) return std::unexpected(fmt::format("{}: {}", Volume::from_index(volume).upper(), data.error()));
    string_index(*data, target->code_end, strings);
  }
  const MainSegment main = tp.main_segment();
  auto image = tp.read(main.vaddr, main.file_size);
  if (!image) return std::unexpected(fmt::format("{}: {}", Volume::from_index(volume).upper(), image.error()));
  string_index(*image, main.vaddr, strings);
  builders.literals.walk([&](const std::string& name, const std::string& text) {
    auto at = strings.find(text);
    if (at == strings.end() || at->second.size() != 1 || known.contains(at->second[0])) return;
    known.emplace(at->second[0], name);
  });

  // 3. Which target function builds each known global.
  const std::vector<std::uint32_t> starts = xfer::discover_functions(*target);
  InsertionOrderedMap<std::string, std::map<std::uint32_t, std::uint32_t>> target_builders;
  for (const xfer::BuiltAddress& b : xfer::built_addresses(target->code(), tp.gp())) {
    auto g = known.find(b.address);
    if (g == known.end()) continue;
    const std::uint32_t at = target->start + 4 * b.index;
    if (auto start = start_holding(starts, at)) target_builders.get_or_insert_empty(std::string(g->second)).try_emplace(*start, at - *start);
  }

  // 4. One unnamed builder on each side: a vote.
  InsertionOrderedMap<std::string, std::map<std::uint32_t, std::uint32_t>> votes;
  target_builders.walk([&](const std::string& g, const std::map<std::uint32_t, std::uint32_t>& starts_of) {
    auto v1 = builders.of.find(g);
    if (v1 == builders.of.end() || v1->second.empty()) return;
    std::set<std::uint32_t> k;
    std::vector<std::pair<std::string_view, std::uint32_t>> u;
    for (const auto& [f, offset] : v1->second) {
      if (auto n = named.find(f); n != named.end()) {
        k.insert(n->second);
      } else {
        u.emplace_back(f, offset);
      }
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> c;
    for (const auto& [s, offset] : starts_of)
      if (!k.contains(s) && !taken_starts.contains(s)) c.emplace_back(s, offset);
    if (u.size() != 1 || c.size() != 1) return;
    // A start that discovery missed leaves the global's builder inside the function before
    // it, far further from that start than volume 1's builder is from its own: such a
    // vote would name the wrong function.
    auto size = sizes.find(u[0].first);
    if (size == sizes.end()) return;
    const std::uint32_t from = u[0].second, to = c[0].second;
    if ((from > to ? from - to : to - from) > size->second / 4 + kOffsetSlack) return;
    ++votes.get_or_insert_empty(std::string(u[0].first))[c[0].first];
  });

  // 5. A name whose votes all name one start that no other name wants.
  std::unordered_map<std::uint32_t, std::uint32_t> wanted;
  votes.walk([&](const std::string&, const auto& to) {
    for (const auto& [s, n] : to) ++wanted[s];
  });
  votes.walk([&](const std::string& name, const auto& to) {
    if (to.size() != 1) return;
    const std::uint32_t s = to.begin()->first;
    if (taken_names.contains(name) || taken_starts.contains(s)) return;
    if (wanted[s] != 1 || !section_names.contains(name)) return;
    auto next = std::upper_bound(starts.begin(), starts.end(), s);
    const std::uint32_t e = next == starts.end() ? target->code_end : *next;
    if (branches_back(*target, s, e)) return;
    made.push_back({name, std::string(label), "FUNC", "ref", s, e - s});
    taken_starts.insert(s);
  });
  return {};
}

}  // namespace

std::optional<std::string> literal_text(std::span<const std::uint8_t> bytes) {
  for (std::size_t p = 0; p < bytes.size(); ++p) {
    const std::uint8_t b = bytes[p];
    if (b == 0) {
      if (p < kShortestLiteral) return std::nullopt;
      return std::string(reinterpret_cast<const char*>(bytes.data()), p);
    }
    if (b < 0x20 && b != 9 && b != 10 && b != 13) return std::nullopt;
  }
  return std::nullopt;
}

std::expected<std::uint32_t, std::string> ref_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list) {
  std::vector<CarriedSymbol> made;
  if (auto r = ref_program(volume, std::nullopt, "main", list, made); !r) return std::unexpected(r.error());
  for (std::string_view module : volume::kModules)
    if (auto r = ref_program(volume, module, module, list, made); !r) return std::unexpected(r.error());
  const auto count = static_cast<std::uint32_t>(made.size());
  for (CarriedSymbol& m : made) list.push_back(std::move(m));
  return count;
}

}  // namespace tovel::syms
