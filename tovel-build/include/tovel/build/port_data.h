#pragma once
// The port's own data stored in each volume's container under "TOVEL/": the build asks
// for it through this one interface, so the generators behind it can grow (and tests
// can hand in a few small files) without the driver changing.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "tovel/data/disc_source.h"
#include "tovel/data/volume.h"

namespace tovel::port {

struct PortEntry {
  std::string path;  // "TOVEL/VERSION"
  std::vector<std::uint8_t> bytes;
};

class PortData {
 public:
  virtual ~PortData() = default;
  // Nothing, or why the volume's data cannot be made (volumes 2 to 4 need volume 1's
  // executable registered with the program model).
  virtual std::expected<void, std::string> need_volume_one(Volume volume) const = 0;
  // The volume's port data files in the order they are stored.
  virtual std::expected<std::vector<PortEntry>, std::string> make_port_data(const DiscSource& source) const = 0;
};

// What the build writes today: TOVEL/VERSION ("35\n"); the generated tables join it
// once the table manifest exists.
const PortData& production();

std::expected<void, std::string> need_volume_one(Volume volume);
std::expected<std::vector<PortEntry>, std::string> make_port_data(const DiscSource& source);

}  // namespace tovel::port
