#include "tovel/desktop/card_access.h"

#include "tovel/data/title_tables.h"

namespace tovel::desktop {

std::vector<std::string_view> card_dir_names(std::span<const std::uint8_t> volumes) {
  std::vector<std::string_view> out;
  out.reserve(volumes.size());
  for (std::uint8_t v : volumes) {
    // Volume 1's table names the later folders by placeholders: each volume's own is right.
    const auto volume = Volume::try_index(v);
    std::string_view name;
    if (volume) {
      const auto& names = store::title(*volume).mc_dir_names;
      if (v < names.size()) name = names[v];
    }
    if (name.starts_with('/')) name.remove_prefix(1);
    out.push_back(name);
  }
  return out;
}

}  // namespace tovel::desktop
