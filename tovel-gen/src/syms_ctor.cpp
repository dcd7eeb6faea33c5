#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/volume.h"
#include "tovel/gen/syms_driver.h"
#include "tovel/gen/syms_passes.h"
#include "tovel/gen/volume.h"

namespace tovel::syms {

namespace {

// The words of the module's constructor list, [start, end) rounded up to whole words; an
// end below the start is an empty list.
std::vector<std::uint32_t> constructor_list(const Program& program, std::uint8_t volume, std::string_view module) {
  const OverlayModule* overlay = program.overlay();
  const std::string_view vol = Volume::from_index(volume).upper();
  if (!overlay) fatal(fmt::format("{}: {} has no overlay", vol, module));
  const std::uint64_t bytes = overlay->ctor_end < overlay->ctor_start ? 0 : overlay->ctor_end - overlay->ctor_start;
  const std::uint64_t n = (bytes + 3) / 4;
  std::vector<std::uint32_t> out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(n, 1u << 16)));
  for (std::uint64_t k = 0; k < n; ++k) {
    auto word = program.read_u32(overlay->ctor_start + static_cast<std::uint32_t>(4 * k));
    if (!word) fatal(fmt::format("{}: {}'s constructor list: {}", vol, module, word.error()));
    out.push_back(*word);
  }
  return out;
}

}  // namespace

std::uint32_t ctor_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list) {
  // 1. Each overlay's two lists, position by position.
  std::vector<CarriedSymbol> made;
  for (std::string_view module : volume::kModules) {
    ProgramHandle source = program_for_section(0, module);
    ProgramHandle target = program_for_section(volume, module);
    const std::vector<std::uint32_t> from = constructor_list(*source.program, 0, module);
    const std::vector<std::uint32_t> to = constructor_list(*target.program, volume, module);
    if (from.size() != to.size()) continue;
    // Each initialiser ends where the next higher one begins; the highest at the list.
    std::vector<std::uint32_t> sorted = to;
    std::stable_sort(sorted.begin(), sorted.end());
    sorted.push_back(target.program->overlay()->ctor_start);
    for (std::size_t k = 0; k < from.size(); ++k) {
      auto hit = source.program->symbol_at(from[k], 0);
      if (!hit || hit->offset != 0) continue;
      const std::uint32_t u = to[k];
      const std::size_t j = static_cast<std::size_t>(std::find(sorted.begin(), sorted.end(), u) - sorted.begin()) + 1;
      if (hit->symbol->type != 2 || sorted[j] <= u) continue;
      made.push_back({hit->symbol->name, std::string(known_section(module)), "FUNC", "ctor", u, sorted[j] - u});
    }
  }
  // 2. What the list already holds just as the pass would make it is kept, not counted.
  std::set<std::pair<std::string_view, std::string_view>> made_names;
  std::set<std::pair<std::string_view, std::uint32_t>> made_places;
  for (const CarriedSymbol& m : made) made_names.emplace(m.section, m.name), made_places.emplace(m.section, m.va);
  std::set<std::tuple<std::string_view, std::string_view, std::uint32_t>> held;
  for (const CarriedSymbol& s : list)
    if (s.type == "FUNC") held.emplace(s.section, s.name, s.va);
  std::vector<CarriedSymbol> fresh;
  for (const CarriedSymbol& m : made)
    if (!held.contains({m.section, m.name, m.va})) fresh.push_back(m);
  std::set<std::pair<std::string_view, std::string_view>> fresh_names;
  for (const CarriedSymbol& m : fresh) fresh_names.emplace(m.section, m.name);
  // 3. The name carried elsewhere gives way, and so does another function at the
  // initialiser's address.
  std::vector<CarriedSymbol> out;
  out.reserve(list.size() + fresh.size());
  for (CarriedSymbol& s : list) {
    if (s.type == "FUNC") {
      if (fresh_names.contains({s.section, s.name})) continue;
      if (made_places.contains({s.section, s.va}) && !made_names.contains({s.section, s.name})) continue;
    }
    out.push_back(std::move(s));
  }
  const auto count = static_cast<std::uint32_t>(fresh.size());
  // 4. Sorted by section and va.
  for (CarriedSymbol& m : fresh) out.push_back(std::move(m));
  sort_by_section(out);
  list = std::move(out);
  return count;
}

}  // namespace tovel::syms
