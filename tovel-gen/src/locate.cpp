#include "tovel/gen/locate.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/volume.h"
#include "tovel/gen/source.h"
#include "tovel/gen/volume.h"

namespace tovel::locate {

namespace {

// How many ranges below an address map_address tries: ranges may overlap, and a long
// one can hold an address that shorter ones after it do not.
constexpr std::size_t kRangeWindow = 200;

struct Producers {
  std::mutex mutex;
  AddressMapFn carried;
  AddressMapFn developer;
};

Producers& producers() {
  static Producers p;
  return p;
}

thread_local std::unordered_map<std::uint8_t, AddressMap> kept_maps;
[[maybe_unused]] const bool kForgettableKeptMaps = source::keep_forgettable([] { kept_maps.clear(); });

}  // namespace

void set_address_maps(AddressMapFn carried, AddressMapFn developer) {
  auto& p = producers();
  std::lock_guard lock(p.mutex);
  p.carried = std::move(carried);
  p.developer = std::move(developer);
}

std::expected<AddressMap, std::string> address_map(std::uint8_t volume) {
  Volume vol = Volume::from_index(volume);
  if (volume == 0) return AddressMap{};
  AddressMapFn carried, developer;
  {
    auto& p = producers();
    std::lock_guard lock(p.mutex);
    carried = p.carried;
    developer = p.developer;
  }
  if (source::disc_path(vol)) {
    if (auto it = kept_maps.find(volume); it != kept_maps.end()) return it->second;
    if (!carried) return AddressMap{};
    auto map = carried(volume);
    if (!map) return std::unexpected(map.error());
    return kept_maps.emplace(volume, std::move(*map)).first->second;
  }
  if (!developer) return AddressMap{};
  return developer(volume);
}

std::optional<std::uint32_t> map_address(const AddressMap& map, std::uint32_t module, std::uint32_t address) {
  auto after = std::upper_bound(map.begin(), map.end(), std::pair{module, address},
                                [](const std::pair<std::uint32_t, std::uint32_t>& key, const AddressRange& r) {
                                  return key < std::pair{r.module, r.start};
                                });
  for (std::size_t k = 0; k < kRangeWindow && after != map.begin(); ++k) {
    const AddressRange& r = *--after;
    if (r.module != module) break;
    if (address - r.start < r.length) return r.target + (address - r.start);
  }
  return std::nullopt;
}

std::expected<std::optional<std::uint32_t>, std::string> translate(std::uint8_t volume,
                                                                    std::optional<std::string_view> module,
                                                                    std::uint32_t address) {
  if (volume == 0) return address;
  auto index = volume::module_index(module);
  // The manifest names only the four modules: another name is a declaration's fault.
  if (!index) fatal(fmt::format("locate::translate: no overlay module {}", *module));
  auto map = address_map(volume);
  if (!map) return std::unexpected(map.error());
  if (auto carried = map_address(*map, *index, address)) return carried;

  // Not in the map: the volume-1 symbol there, under its name in the volume.
  auto source = volume::program(0, module);
  if (!source) return std::unexpected(source.error());
  auto hit = source->program->symbol_at(address);
  if (!hit || hit->symbol->name.empty()) return std::nullopt;
  auto target = volume::program(volume, module);
  if (!target) return std::unexpected(target.error());
  // In the same module: a file-local name may be in another overlay as well.
  const Symbol* same = target->program->symbol(hit->symbol->name, hit->symbol->module);
  if (!same) return std::nullopt;
  return same->value + hit->offset;
}

}  // namespace tovel::locate
