#include "demo_tables.h"

#include "desktop_kit.h"
#include "late_disc.h"
#include "manifest_values.h"
#include "new_game_kit.h"
#include "tovel/data/fatal.h"
#include "tovel/data/tables.h"
#include "tovel/gen/manifest.h"

namespace tovel::test {
namespace {

const Volume kVolume = Volume::from_index(0);

}  // namespace

std::map<std::string, std::vector<std::uint8_t>> demo_group_files() {
  // The kits keep their tables as the second volume's; the demonstration is the first, so
  // its area table names console volume 1.
  std::map<std::string, std::vector<std::uint8_t>> out;
  for (auto& [key, bytes] : new_game_groups(1))
    if (key.first == desktop::testing::kKitVolume) out[std::string(store::group_name(key.second))] = std::move(bytes);
  return out;
}

const GivenValues& demo_values() {
  static const GivenValues kValues = [] {
    const auto groups = synthetic_groups();
    std::map<std::string, Bytes> built;
    auto files = demo_group_files();
    for (auto& [name, bytes] : files)
      if (manifest::find_group(*groups, name) != nullptr) built.emplace(name, bytes);
    auto values = given_values(*groups, built);
    if (!values) fatal(values.error());
    // The story's areas (area 14 among them) come in through the programs' area globals.
    values->emplace(std::string(kGivenAreaFile), Value::bytes(std::move(files.at("area"))));
    return std::move(*values);
  }();
  return kValues;
}

const ManifestPrograms& demo_programs() { return made_programs(kVolume, demo_values()); }

GcmnRow demo_programs_row() { return manifest_disc_row(kVolume, demo_values()); }

IsoTree demo_series_disc(Bytes data_bin) { return manifest_series_disc(kVolume, std::move(data_bin), demo_values()); }

}  // namespace tovel::test
