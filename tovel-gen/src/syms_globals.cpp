// The two globals passes that follow the callees pass: cross names globals by the order
// of the addresses paired functions build, and code moves the data stages' globals to
// where paired functions build them.
#include <algorithm>
#include <unordered_map>

#include "tovel/gen/syms_driver.h"
#include "tovel/gen/syms_passes.h"
#include "tovel/gen/volume.h"
#include "tovel/gen/xfer.h"
#include "tovel/gen/xfer_exact.h"

namespace tovel::syms {

namespace {

constexpr std::uint32_t kPairedSize = 24;

// A volume-1 global an instruction completes the address of.
struct Reached {
  std::string_view name;
  std::uint32_t value = 0, size = 0;
  std::string_view module;  // of the relocation's own symbol
};
using ReferenceIndex = std::unordered_map<std::uint32_t, Reached>;

bool is_literal(std::string_view name) { return name.starts_with('@'); }

// The relocations of the address halves inside volume 1's code, with the symbol each names.
template <class F>
void address_relocations(const xfer::ProgramCode& source, F f) {
  const Program& p = *source.program;
  for (const Relocation& r : p.relocations()) {
    if (r.type != elf::kRMipsLo16 && r.type != elf::kRMipsGprel16) continue;
    if (r.place < source.start || r.place >= source.end || r.symbol >= p.symbols().size()) continue;
    f(r, p.symbols()[r.symbol]);
  }
}

// The cross pass's index: a global named by the relocation, or, for a section symbol of
// this program or the main executable's, the global holding the address it forms.
ReferenceIndex cross_references(const xfer::ProgramCode& source, std::string_view label) {
  ReferenceIndex out;
  const Program& p = *source.program;
  address_relocations(source, [&](const Relocation& r, const Symbol& s) {
    const std::string_view module = section_module(p, s);
    const Symbol* g = nullptr;
    if (s.type == 1 && s.size != 0) {
      g = &s;
    } else if (r.resolved && (module == "main" || module == label)) {
      auto hit = p.symbol_at(r.target, 0);
      if (hit && hit->symbol->type == 1) g = hit->symbol;
    }
    if (g && !is_literal(g->name)) out.emplace(r.place, Reached{g->name, g->value, g->size, module});
  });
  return out;
}

// The code pass's: only the program's own sized globals, named by the relocation.
ReferenceIndex own_references(const xfer::ProgramCode& source, std::string_view label) {
  ReferenceIndex out;
  const Program& p = *source.program;
  address_relocations(source, [&](const Relocation& r, const Symbol& s) {
    if (s.type != 1 || s.size == 0 || is_literal(s.name)) return;
    const std::string_view module = section_module(p, s);
    if (module == label) out.emplace(r.place, Reached{s.name, s.value, s.size, module});
  });
  return out;
}

struct Span {
  std::uint32_t va = 0, size = 0;
};
std::unordered_map<std::string_view, Span> named_functions(std::span<const CarriedSymbol> list, std::string_view label) {
  std::unordered_map<std::string_view, Span> out;
  for (const CarriedSymbol& s : list)
    if (s.type == "FUNC" && s.section == label) out.emplace(s.name, Span{s.va, s.size});
  return out;
}

// Calls f(symbol, built, other) for each volume-1 function of at least 24 bytes inside
// the source code that the section names, with both bodies inside their code: the
// addresses each body builds, volume 1's and the stripped volume's.
template <class F>
void paired_functions(std::uint8_t volume, std::optional<std::string_view> module, std::string_view label,
                      std::span<const CarriedSymbol> list, F f) {
  const auto source = xfer::program_code(0, module);
  const auto target = xfer::program_code(volume, module);
  const auto named = named_functions(list, label);
  const auto source_gp = source->program->gp(), target_gp = target->program->gp();
  for (const Symbol* s : xfer::function_symbols(*source->program)) {
    if (s->value < source->start || s->value >= source->end || s->size < kPairedSize) continue;
    auto t = named.find(s->name);
    if (t == named.end()) continue;
    auto from = source->words_at(s->value, s->size / 4);
    auto to = target->words_at(t->second.va, std::max<std::uint32_t>(1, t->second.size / 4));
    if (!from || !to) continue;
    f(*s, xfer::built_addresses(*from, source_gp), xfer::built_addresses(*to, target_gp));
  }
}

using Candidates = std::unordered_map<std::uint32_t, std::uint32_t>;

// The one address a vote map names, when it names one.
std::optional<std::uint32_t> only_address(const Candidates& votes) {
  if (votes.size() != 1) return std::nullopt;
  return votes.begin()->first;
}

void cross_program(std::uint8_t volume, std::optional<std::string_view> module, std::string_view label,
                   std::span<const CarriedSymbol> list, const CrossMaps& maps,
                   InsertionOrderedMap<std::tuple<std::string, std::uint32_t, std::string>, Candidates>& votes) {
  const ReferenceIndex refs = cross_references(*xfer::program_code(0, module), label);
  paired_functions(volume, module, label, list, [&](const Symbol& s, const auto& built, const auto& other) {
    std::vector<const Reached*> reached;
    reached.reserve(built.size());
    for (const xfer::BuiltAddress& b : built) {
      auto r = refs.find(s.value + 4 * b.index);
      reached.push_back(r == refs.end() ? nullptr : &r->second);
    }
    // Anchors: globals known on both sides, found in order.
    const auto src = built.entries(), dst = other.entries();
    std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> anchors = {{-1, -1}};
    std::size_t p = 0;
    for (std::size_t i = 0; i < src.size() && p < dst.size(); ++i) {
      if (!reached[i]) continue;
      auto known = maps.object_va.find(std::string(reached[i]->name));
      if (known == maps.object_va.end()) continue;
      const std::uint32_t expected = known->second + src[i].address - reached[i]->value;
      for (std::size_t j = p; j < dst.size(); ++j) {
        if (dst[j].address != expected) continue;
        anchors.emplace_back(static_cast<std::ptrdiff_t>(i), static_cast<std::ptrdiff_t>(j));
        p = j + 1;
        break;
      }
    }
    anchors.emplace_back(static_cast<std::ptrdiff_t>(src.size()), static_cast<std::ptrdiff_t>(dst.size()));
    // The one address between two anchors on both sides. Two or more between the same
    // anchors leave open which is which: a twin built with other flags may build them in
    // another order, and position by position would name each where its neighbour lies.
    for (std::size_t k = 0; k + 1 < anchors.size(); ++k) {
      const auto [a, b] = anchors[k];
      const auto [c, d] = anchors[k + 1];
      if (c - a != 2 || d - b != 2) continue;
      const std::size_t i = static_cast<std::size_t>(a + 1), j = static_cast<std::size_t>(b + 1);
      const Reached* g = reached[i];
      if (!g || maps.object_va.contains(std::string(g->name))) continue;
      const std::uint32_t at = dst[j].address + g->value - src[i].address;
      ++votes.get_or_insert_empty({std::string(g->name), g->size, std::string(g->module)})[at];
    }
  });
}

void code_program(std::uint8_t volume, std::optional<std::string_view> module, std::string_view label,
                  std::span<const CarriedSymbol> list,
                  InsertionOrderedMap<SectionName, Candidates>& votes) {
  const ReferenceIndex refs = own_references(*xfer::program_code(0, module), label);
  paired_functions(volume, module, label, list, [&](const Symbol& s, const auto& built, const auto& other) {
    // Only bodies that build as many addresses pair them one to one.
    if (built.size() != other.size()) return;
    for (std::size_t k = 0; k < built.size(); ++k) {
      const xfer::BuiltAddress src = built.entries()[k], dst = other.entries()[k];
      auto r = refs.find(s.value + 4 * src.index);
      if (r == refs.end()) continue;
      ++votes.get_or_insert_empty({std::string(label), std::string(r->second.name)})[dst.address + r->second.value - src.address];
    }
  });
}

}  // namespace

CrossMaps cross_maps(std::span<const CarriedSymbol> list) {
  CrossMaps out;
  for (const CarriedSymbol& s : list) {
    if (s.type == "OBJECT") out.object_va.emplace(s.name, s.va);
    out.names.emplace(s.section, s.name);
    out.vas.insert(s.va);
  }
  return out;
}

std::uint32_t cross_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list, CrossMaps maps) {
  InsertionOrderedMap<std::tuple<std::string, std::uint32_t, std::string>, Candidates> votes;
  cross_program(volume, std::nullopt, "main", list, maps, votes);
  for (std::string_view module : volume::kModules) cross_program(volume, module, module, list, maps, votes);
  // Globals every vote places at one address, where the stripped volume keeps data.
  const MainSegment main = program_for_section(volume, "main").program->main_segment();
  std::uint32_t count = 0;
  votes.walk([&](const auto& key, const Candidates& candidates) {
    auto at = only_address(candidates);
    if (!at) return;
    const auto& [name, size, module] = key;
    if (maps.names.contains({module, name}) || maps.object_va.contains(name) || maps.vas.contains(*at)) return;
    std::string section;
    if (*at - main.vaddr < std::max(main.file_size, main.memory_size)) {
      section = "main";
    } else if (module != "main") {
      ProgramHandle overlay = program_for_section(volume, module);
      const OverlayModule* o = overlay.program->overlay();
      if (o && *at >= o->data_start() && *at < overlay.program->overlay_space().end) section = module;
    }
    if (section.empty()) return;
    list.push_back({name, std::move(section), "OBJECT", "data", *at, size});
    maps.vas.insert(*at);
    ++count;
  });
  return count;
}

CodeMaps code_maps(std::span<const CarriedSymbol> list) {
  CodeMaps out{global_index(list), {}};
  out.globals.address.walk([&](const SectionName& key, std::uint32_t va) { out.placed.emplace(key.first, va); });
  return out;
}

std::uint32_t code_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list, const CodeMaps& maps) {
  InsertionOrderedMap<SectionName, Candidates> votes;
  code_program(volume, std::nullopt, "main", list, votes);
  for (std::string_view module : volume::kModules) code_program(volume, module, module, list, votes);
  // A "data" global that at least two votes, and no other, put elsewhere, where no other
  // global of its section lies.
  InsertionOrderedMap<SectionName, std::uint32_t> moves;
  votes.walk([&](const SectionName& key, const Candidates& candidates) {
    auto at = only_address(candidates);
    if (!at || candidates.begin()->second < 2) return;
    auto how = maps.globals.how.find(key);
    if (how == maps.globals.how.end() || how->second != "data") return;
    const std::uint32_t* va = maps.globals.address.get(key);
    if (!va || *va == *at || maps.placed.contains({key.first, *at})) return;
    moves.insert(key, *at);
  });
  for (CarriedSymbol& s : list) {
    if (s.type != "OBJECT") continue;
    if (const std::uint32_t* at = moves.get({s.section, s.name})) {
      s.va = *at;
      s.how = "code";
    }
  }
  return static_cast<std::uint32_t>(moves.size());
}

}  // namespace tovel::syms
