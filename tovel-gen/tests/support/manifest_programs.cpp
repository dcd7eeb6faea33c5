/*
 * Turns a volume's made programs into loaded ones and inserts them into the program cache. The
 * executable goes first, since each overlay's program is derived from it through with_overlay.
 */
#include "manifest_programs.h"

#include <memory>

#include "tovel/data/fatal.h"
#include "tovel/data/overlay.h"
#include "tovel/gen/program.h"
#include "tovel/gen/volume.h"

namespace tovel::test {

void insert_manifest_programs(Volume v, ByteView noise, const std::vector<std::string>& noise_groups) {
  insert_manifest_programs(v, manifest_programs(v, noise, noise_groups));
}

void insert_manifest_programs(Volume v, ManifestPrograms p) {
  auto main = Program::load(std::move(p.executable));
  if (!main) fatal(main.error());
  auto shared = std::make_shared<const Program>(std::move(*main));
  volume::insert({shared, std::nullopt, v.index()});
  // Overlays are matched to modules by position alone, so p.overlays needs an entry for each of
  // kModules, in that order.
  for (std::size_t i = 0; i < volume::kModules.size(); ++i) {
    auto overlay = OverlayModule::parse(std::move(p.overlays[i].second));
    if (!overlay) fatal(overlay.error().display());
    const std::string module(volume::kModules[i]);
    volume::insert({std::make_shared<const Program>(shared->with_overlay(module, std::move(*overlay))), module, v.index()});
  }
}

}  // namespace tovel::test
