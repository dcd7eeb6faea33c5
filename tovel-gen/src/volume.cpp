#include "tovel/gen/volume.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/volume.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/source.h"

namespace tovel::volume {

namespace {

struct Entry {
  ProgramHandle handle;
  // Built while this thread made the volume's carried list, so without its names: used
  // until the list is made, then built again with them.
  bool provisional = false;
};

using Key = std::pair<std::uint8_t, std::string>;
thread_local std::map<Key, Entry> programs;
[[maybe_unused]] const bool kForgettablePrograms = source::keep_forgettable([] { programs.clear(); });

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::expected<Entry, std::string> build_main(Volume vol) {
  auto bytes = source::read_executable(vol, vol.serial());
  if (!bytes) return std::unexpected(bytes.error());
  auto own = Program::load(*bytes);
  if (!own) return std::unexpected(own.error());
  // A stripped volume's names are the carried list; an executable that kept its own
  // symbol table (volume 1's, or a test disc's) reads that.
  const bool stripped = std::none_of(own->symbols().begin(), own->symbols().end(),
                                     [](const Symbol& s) { return !s.name.empty(); });
  std::optional<std::string> carried;
  if (vol.index() != 0 && stripped) {
    auto names = source::carried_names(vol);
    // The carried list fails with this volume's own load error, which names it already.
    if (!names) {
      const std::string prefix = fmt::format("{}: ", vol.upper());
      const std::string& e = names.error();
      return std::unexpected(e.starts_with(prefix) ? e.substr(prefix.size()) : e);
    }
    carried = std::move(*names);
  }
  auto program = carried ? Program::load(std::move(*bytes), *carried) : std::move(own);
  if (!program) return std::unexpected(program.error());
  Entry e;
  e.handle = {std::make_shared<const Program>(std::move(*program)), std::nullopt, vol.index()};
  e.provisional = !carried && stripped && source::making_carried_names(vol);
  return e;
}

// An executable linked with the module (volume 1's always is) holds its "<module>.prg"
// section: the header's base and sizes must agree with it. Without the section there is
// nothing to hold them against.
DataResult<void> check_placement(const Program& main, std::string_view module, const OverlayModule& overlay) {
  auto index = main.overlay_section(module);
  if (!index) return {};
  const Section& section = main.sections()[*index];
  OverlayPlacement placement{std::string(module), main.overlay_space().start, main.overlay_space().end,
                             section.address, section.size, std::nullopt};
  auto bss = main.section_index(fmt::format("{}.bss", module));
  if (bss && main.sections()[*bss].type == elf::kShtNobits) placement.bss_size = main.sections()[*bss].size;
  return tovel::check_placement(overlay, placement);
}

std::expected<Entry, std::string> build_module(Volume vol, std::string_view module) {
  auto main = program(vol.index(), std::nullopt);
  // The main program's error already names the volume.
  if (!main) return std::unexpected(main.error().substr(vol.upper().size() + 2));
  std::string path = module_path(module);
  auto bytes = source::read_executable(vol, path);
  if (!bytes) return std::unexpected(bytes.error());
  auto overlay = OverlayModule::parse(std::move(*bytes));
  if (!overlay) return std::unexpected(fmt::format("{}: {}", path, overlay.error().display()));
  if (auto placed = check_placement(*main->program, module, *overlay); !placed)
    return std::unexpected(fmt::format("{}: {}", path, placed.error().display()));
  Entry e;
  e.handle = {std::make_shared<const Program>(main->program->with_overlay(std::string(module), std::move(*overlay))),
              std::string(module), vol.index()};
  e.provisional = programs[{vol.index(), {}}].provisional;
  return e;
}

}  // namespace

std::optional<std::uint32_t> module_index(std::optional<std::string_view> module) {
  if (!module) return 0;
  for (std::uint32_t i = 0; i < kModules.size(); ++i) {
    if (kModules[i] == *module) return i + 1;
  }
  return std::nullopt;
}

std::string module_path(std::string_view module) { return "DATA/" + upper(module) + ".PRG"; }

std::expected<ProgramHandle, std::string> program(std::uint8_t volume, std::optional<std::string_view> module) {
  Volume vol = Volume::from_index(volume);
  Key key{volume, std::string(module.value_or(""))};
  if (auto it = programs.find(key); it != programs.end()) {
    if (!it->second.provisional || source::making_carried_names(vol)) return it->second.handle;
  }
  if (!module_index(module)) return std::unexpected(fmt::format("{}: no overlay module {}", vol.upper(), *module));
  auto entry = module ? build_module(vol, *module) : build_main(vol);
  if (!entry) return std::unexpected(fmt::format("{}: {}", vol.upper(), entry.error()));
  return (programs[key] = std::move(*entry)).handle;
}

std::expected<void, std::string> load(std::uint8_t volume) {
  if (auto p = program(volume, std::nullopt); !p) return std::unexpected(p.error());
  for (auto m : kModules) {
    if (auto p = program(volume, m); !p) return std::unexpected(p.error());
  }
  return {};
}

void insert(ProgramHandle handle) {
  Key key{handle.volume, handle.module.value_or("")};
  programs[key] = Entry{std::move(handle), false};
}

void unloaded(std::string_view error) {
  fatal(fmt::format("{} (an entry point reads the volume first: volume::load)", error));
}

const std::filesystem::path& repository_root() {
  static const std::filesystem::path root = [] {
    std::error_code ec;
    auto p = std::filesystem::canonical(TOVEL_SOURCE_ROOT, ec);
    if (ec) fatal(fmt::format("the repository: {}: {}", TOVEL_SOURCE_ROOT, ec.message()));
    return p;
  }();
  return root;
}

}  // namespace tovel::volume
