#pragma once
// stamp.txt of a build folder: what the build was made with (the port data version, the
// container format version and the record of every volume's disc), so the launcher can
// tell volume by volume whether the build is current or must be remade.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/build/disc.h"
#include "tovel/data/pack.h"

namespace tovel::stamp {

struct Stamp {
  std::vector<disc::DiscRecord> discs;
  std::string data;  // the port data version: "35", or "35+partial.3" while makers are missing
  std::uint32_t pack = 0;

  // The first record of the volume, or none.
  std::optional<disc::DiscRecord> disc(Volume volume) const;
  bool operator==(const Stamp&) const = default;
};

// The container format version this program writes; the data version is
// port::data_version().
inline constexpr std::uint32_t kPackVersion = Pack::kVersion;
// The data version of the stamp a build leaves while it replaces the pack and the
// containers: it reads, so the kept volumes' records survive a build stopped there, and
// like any other version it makes every reader remake the build.
inline constexpr std::string_view kReplacingData = "0";

std::string write(const Stamp& stamp);
// None for text that does not read as a stamp; nothing is reported.
std::optional<Stamp> parse(std::string_view text);
// stamp.txt of the folder; none when missing, unreadable, not UTF-8 or not a stamp.
std::optional<Stamp> read(const std::filesystem::path& folder);
// Writes stamp.txt.part, flushes it and renames it to stamp.txt.
std::expected<void, std::string> save(const Stamp& stamp, const std::filesystem::path& folder);

// Whether a volume's build is current by this stamp: this program's data version (the
// whole text) and pack version 2, a record of
// the volume, and that record equal to the image's when the image is identified now.
bool current(const std::optional<Stamp>& stamp, Volume volume, const std::optional<disc::DiscRecord>& now);

}  // namespace tovel::stamp
