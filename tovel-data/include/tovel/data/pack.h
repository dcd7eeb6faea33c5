#pragma once
// The converted volume container ("TOVELDSC", a .disc file): one volume's file list,
// each file a run of chunks in the build's chunks.pak. Only this program writes and
// reads it.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovel/data/error.h"
#include "tovel/data/volume.h"

namespace tovel {

using Digest = std::array<std::uint8_t, 32>;

// One chunk's place in chunks.pak, and the BLAKE3 digest of its raw bytes, which every
// read of the chunk checks: a damaged pack gives an error, never other bytes.
struct ChunkRef {
  std::uint64_t offset = 0;  // of the payload, from the start of the pack
  std::uint32_t stored = 0;  // payload length in the pack
  std::uint32_t raw = 0;     // length of the chunk's own bytes
  std::uint8_t codec = 0;    // kCodecStored or kCodecZstd
  Digest digest{};

  static constexpr std::uint8_t kCodecStored = 0;
  static constexpr std::uint8_t kCodecZstd = 1;

  bool operator==(const ChunkRef&) const = default;
};

struct PackEntry {
  std::string path;
  std::uint32_t sector = 0;  // kPortSector (disc_source.h) for port data
  std::uint32_t size = 0;
  bool is_dir = false;
  std::vector<ChunkRef> chunks;
  // Each chunk's first byte within the file: the prefix sums of the chunks' raw lengths.
  std::vector<std::uint64_t> starts;
  Digest digest{};  // BLAKE3 of the file; zero for a folder

  // Fills `starts` from `chunks`.
  void compute_starts();
  bool operator==(const PackEntry&) const = default;
};

class Pack {
 public:
  static constexpr std::string_view kMagic = "TOVELDSC";
  // 3: each chunk's digest follows its place in the chunk table.
  static constexpr std::uint32_t kVersion = 3;
  static constexpr std::size_t kNameSize = 32;

  Pack() = default;
  // Builds the path index; `starts` of each entry are recomputed from its chunks.
  Pack(std::string name, Volume volume, std::vector<PackEntry> entries);

  const std::string& name() const { return name_; }
  Volume volume() const { return volume_; }
  const std::vector<PackEntry>& entries() const { return entries_; }

  // The entry of a path (ASCII case folded, "/" or "\" separators), or none.
  const PackEntry* find(std::string_view path) const;

  // The container's bytes; a Format error for a count or length that does not fit its
  // field. The name keeps at most its first 32 bytes.
  DataResult<std::vector<std::uint8_t>> write() const;
  // Reads a container's bytes; errors begin ".disc: ".
  static DataResult<Pack> parse(ByteView bytes);

 private:
  std::string name_;
  Volume volume_;
  std::vector<PackEntry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

namespace pack {

// True when the file's first 8 bytes are "TOVELDSC".
bool is_disc_file(const std::filesystem::path& path);

// Each volume whose container ("saltwhirl.disc" ...) exists in the folder, in volume
// order; empty when none does or the folder cannot be read.
std::vector<std::pair<Volume, std::filesystem::path>> discs_in(const std::filesystem::path& folder);

// The folded form of a path under which the index keys it.
std::string index_key(std::string_view path);

}  // namespace pack

}  // namespace tovel
