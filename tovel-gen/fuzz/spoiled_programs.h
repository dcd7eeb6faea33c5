#pragma once
// A volume's synthetic manifest programs made once per process, and each input's noise
// laid over a copy of their files where the tables lie, the way manifest_programs spreads
// it: the first bytes of each placed field of the named groups in turn, then the item
// icons' case code. Making the programs takes seconds; a copy takes milliseconds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "manifest_programs.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/program.h"
#include "tovel/gen/volume.h"

namespace tovel::fuzz {

class SpoiledPrograms {
 public:
  // Volume 1's programs go first: the manifest's groups load from its types.
  explicit SpoiledPrograms(Volume v) : volume_(v), clean_(test::manifest_programs(v)) {
    auto main = Program::load(clean_.executable);
    if (!main) fatal(main.error());
    std::map<std::string, Spot, std::less<>> at;
    for (const Symbol& s : main->symbols()) {
      if (s.section >= main->sections().size()) continue;
      const Section& section = main->sections()[s.section];
      const std::size_t file = file_of(section);
      const std::size_t start = s.value - section.address + (file == 0 ? section.offset : 0);
      at.try_emplace(s.name, Spot{file, start, std::min<std::size_t>(s.size, kNoisePerField)});
    }
    // The first case of qrGetItemIcon's jump table starts the cases' code.
    const Symbol* jumps = main->symbol("qrGetItemIcon_jumps");
    const auto code = main->section_index("main");
    if (!jumps || !code) fatal("spoiled programs: the item icons' code is missing");
    auto first = main->read_u32(jumps->value);
    if (!first) fatal(first.error());
    const Section& text = main->sections()[*code];
    icon_code_ = Spot{0, text.offset + (*first - text.address), 16 * 8};

    test::insert_manifest_programs(v, clean_);
    const auto groups = manifest::groups();
    if (!groups) fatal(groups.error());
    for (const Group& g : **groups)
      if (g.built)
        for (const GroupField& f : g.fields)
          if (auto s = at.find(g.name + "_" + f.name); s != at.end()) fields_.emplace_back(g.name, s->second);
  }

  // Puts the programs into this thread's cache with `noise` over the fields of `groups`
  // (of every group when none is named).
  void insert(ByteView noise, const std::vector<std::string>& groups = {}) const {
    test::insert_manifest_programs(volume_, spoiled(noise, groups));
  }

  // A copy of the programs' files with the noise laid over it.
  test::ManifestPrograms spoiled(ByteView noise, const std::vector<std::string>& groups) const {
    test::ManifestPrograms p = clean_;
    std::size_t taken = 0;
    const auto lay = [&](const Spot& at) {
      auto& file = at.file == 0 ? p.executable : p.overlays[at.file - 1].second;
      if (at.offset >= file.size()) return;
      const std::size_t n = std::min({at.size, noise.size() - taken, file.size() - at.offset});
      std::copy_n(noise.begin() + static_cast<std::ptrdiff_t>(taken), n, file.begin() + static_cast<std::ptrdiff_t>(at.offset));
      taken += n;
    };
    for (const auto& [group, spot] : fields_) {
      if (taken >= noise.size()) break;
      if (groups.empty() || std::find(groups.begin(), groups.end(), group) != groups.end()) lay(spot);
    }
    if (taken < noise.size()) lay(icon_code_);
    return p;
  }

 private:
  static constexpr std::size_t kNoisePerField = 16;
  // A stretch of one of the files: 0 the executable, 1 to 4 the overlays in module order.
  struct Spot {
    std::size_t file = 0;
    std::size_t offset = 0;
    std::size_t size = 0;
  };

  // An overlay's room in the executable holds what its file loads from its first byte.
  static std::size_t file_of(const Section& section) {
    for (std::size_t i = 0; i < volume::kModules.size(); ++i)
      if (section.name == std::string(volume::kModules[i]) + ".prg") return i + 1;
    return 0;
  }

  Volume volume_;
  test::ManifestPrograms clean_;
  // The placed fields' first bytes in the manifest's order, with their group's name.
  std::vector<std::pair<std::string, Spot>> fields_;
  Spot icon_code_;
};

}  // namespace tovel::fuzz
