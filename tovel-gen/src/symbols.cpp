/*
 * Gives a volume's symbols as tab-separated text. Volume index 0 has its rows built from the ELF
 * symbol table, while other volumes get their carried list back unchanged.
 */
#include "tovel/gen/symbols.h"

#include <fmt/format.h>

#include "tovel/gen/elf.h"
#include "tovel/gen/program.h"
#include "tovel/gen/source.h"
#include "tovel/gen/volume.h"

namespace tovel {

std::string elf_symbol_list(const Program& program, Volume volume) {
  std::string out = fmt::format("# symbols of {}\n# section\tva\tsize\ttype\tname\thow\n", volume.serial());
  std::vector<std::string> labels;
  for (const Symbol& s : program.symbols()) {
    // Sections, files and other symbol types are left out, as are nameless symbols.
    if ((s.type != elf::kSttFunc && s.type != elf::kSttObject) || s.name.empty()) continue;
    // The labels the carried lists use: "main" and the module names.
    std::string label;
    if (s.section == program.main_section()) {
      label = "main";
    } else {
      for (const auto& [module, index] : program.overlay_sections()) {
        if (index == s.section) label = module;
      }
      // A section that is neither main nor a listed overlay falls back to the program's own label
      // for it.
      if (label.empty()) label = program.section_label(s.section);
    }
    out += fmt::format("{}\t{:08x}\t{}\t{}\t{}\telf\n", label, s.value, s.size,
                       s.type == elf::kSttFunc ? "FUNC" : "OBJECT", s.name);
  }
  return out;
}

std::expected<std::string, std::string> symbol_list(Volume volume) {
  if (volume.index() == 0) {
    auto handle = volume::program(0);
    if (!handle) return std::unexpected(handle.error());
    return elf_symbol_list(*handle->program, volume);
  }
  auto carried = source::carried_names(volume);
  if (!carried) return std::unexpected(carried.error());
  // Two levels are unwrapped: the outer one failed to make a list, the inner one has no list.
  if (!*carried) return std::unexpected(fmt::format("{}: no carried names", volume.upper()));
  return std::move(**carried);
}

}  // namespace tovel
