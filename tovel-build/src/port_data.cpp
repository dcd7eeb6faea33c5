#include "tovel/build/port_data.h"

#include <fmt/format.h>

#include "tovel/gen/source.h"

namespace tovel::port {

namespace {

class Production final : public PortData {
 public:
  std::expected<void, std::string> need_volume_one(Volume volume) const override {
    return port::need_volume_one(volume);
  }
  std::expected<std::vector<PortEntry>, std::string> make_port_data(const DiscSource& source) const override {
    return port::make_port_data(source);
  }
};

}  // namespace

const PortData& production() {
  static const Production kProduction;
  return kProduction;
}

std::expected<void, std::string> need_volume_one(Volume volume) {
  if (volume.index() == 0) return {};
  auto exe = source::read_executable(Volume::from_index(0), Volume::from_index(0).serial());
  if (!exe)
    return std::unexpected(fmt::format("{}'s data is made once with Saltwhirl's disc beside it; give its image too ({})",
                                       volume.title(), exe.error()));
  return {};
}

std::expected<std::vector<PortEntry>, std::string> make_port_data(const DiscSource&) {
  std::string version = fmt::format("{}\n", kPortDataVersion);
  return std::vector<PortEntry>{{"TOVEL/VERSION", std::vector<std::uint8_t>(version.begin(), version.end())}};
}

}  // namespace tovel::port
