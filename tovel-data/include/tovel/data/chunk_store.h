#pragma once
// The reader of chunks.pak, the build's store of every file's bytes: a 16-byte header
// ("TOVELPAK", u32 version 2, u32 reserved) and chunk payloads, each stored as it is or
// as one zstd frame. Errors begin "chunks.pak: " and name the chunk by its offset.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/data/error.h"
#include "tovel/data/pack.h"

namespace tovel {

class ChunkStore {
 public:
  static constexpr std::string_view kMagic = "TOVELPAK";
  static constexpr std::uint32_t kVersion = 2;
  static constexpr std::uint64_t kHeaderSize = 16;
  static constexpr std::string_view kFileName = "chunks.pak";

  static DataResult<ChunkStore> open(const std::filesystem::path& path);

  ChunkStore(ChunkStore&&) noexcept;
  ChunkStore& operator=(ChunkStore&&) noexcept;
  ~ChunkStore();

  // The chunk's raw bytes into `out`, which must be exactly `ref.raw` long.
  DataResult<void> read_into(const ChunkRef& ref, std::span<std::uint8_t> out) const;
  DataResult<std::vector<std::uint8_t>> read(const ChunkRef& ref) const;

 private:
  struct Impl;
  explicit ChunkStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tovel
