#pragma once
// One volume's files, from a disc image (ISO 9660) or from a converted container with
// the chunk store beside it. Every consumer of disc files goes through this: the build,
// the table store, the sound driver, the stream player, the launcher's checks.
//
//   auto source = tovel::DiscSource::open(path);
//   if (!source) return std::unexpected(source.error());
//   auto bytes = source->read("DATA/DATA.BIN");
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/error.h"
#include "tovel/data/utf8.h"
#include "tovel/data/volume.h"

namespace tovel {

// The sector of a container entry that came from the port, not from the disc.
inline constexpr std::uint32_t kPortSector = 0xFFFFFFFF;

// A file or folder of a source, as `walk` lists it and `find` gives it.
struct DiscFile {
  // "/"-separated, without an ISO name's version suffix ("DATA/GCMN.PRG").
  std::string path;
  // First ISO sector; kPortSector for port data.
  std::uint32_t sector = 0;
  std::uint32_t size = 0;
  bool is_dir = false;

  bool operator==(const DiscFile&) const = default;
};

class DiscSource {
 public:
  using Path = std::filesystem::path;

  // A container (first 8 bytes "TOVELDSC") with the chunks.pak beside it, or else an
  // ISO 9660 image. A folder fails with an input/output error.
  static DataResult<DiscSource> open(const Path& path);
  // Always as an ISO 9660 image, even when the file starts like a container.
  static DataResult<DiscSource> open_image(const Path& path);

  DiscSource(DiscSource&&) noexcept;
  DiscSource& operator=(DiscSource&&) noexcept;
  ~DiscSource();

  const Path& path() const;
  bool is_container() const;

  // An ISO source's folder of port data, served for every path under "TOVEL/": the
  // data folder's folder for this disc's volume, found on first use; none for a
  // container, or when the data folder or the volume is unknown.
  std::optional<Path> port_folder() const;
  // Replaces that folder (none: "TOVEL/" paths are not found).
  void set_port_folder(std::optional<Path> folder);

  // When set, a path whose first five characters are "SLUS_" in any case is refused.
  // Off unless a caller asks: the build itself reads the boot executable.
  void refuse_boot_executable(bool refuse = true);

  // The whole file; NotFound for a missing file or a "TOVEL/" path with no port folder.
  DataResult<std::vector<std::uint8_t>> read(std::string_view path) const;
  // The file's record; NotFound with the path when absent.
  DataResult<DiscFile> find(std::string_view path) const;
  // At most `length` bytes of a found file from `offset`, clipped at its end (empty at
  // or past the end).
  DataResult<std::vector<std::uint8_t>> read_range(const DiscFile& file, std::uint64_t offset,
                                                   std::uint64_t length) const;
  // find, then "{path}: offset {} is past the end" beyond the size, else read_range.
  DataResult<std::vector<std::uint8_t>> read_at(std::string_view path, std::uint64_t offset,
                                                std::uint64_t length) const;
  // Every file and folder, in no particular order; a container's port data included.
  DataResult<std::vector<DiscFile>> walk() const;
  // The image's volume identifier, or the container's name.
  DataResult<std::string> label() const;
  // Identified from DATA/GCMN.PRG on the first call and kept.
  DataResult<Volume> volume() const;
  // True when TOVEL/VERSION, trimmed, is the running program's port data version
  // (`port::data_version()`: "35", or "35+partial.3" while makers are missing).
  bool port_version(std::string_view version) const;

 private:
  struct Impl;
  explicit DiscSource(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The same as DiscSource::open.
DataResult<DiscSource> open_disc_source(const std::filesystem::path& path);

// The launcher's check that a file opens as a disc: the same roads as open.
DataResult<void> check_disc_image(const std::filesystem::path& path);


}  // namespace tovel
