#pragma once
// The reader of chunks.pak, the build's store of every file's bytes: a 16-byte header
// ("TOVELPAK", u32 version 2, u32 reserved) and chunk payloads, each stored as it is or
// as one zstd frame. Every chunk read is checked against its digest in the container.
// Errors begin "chunks.pak: " and name the chunk by its offset; a chunk that does not
// read back as written says the build is damaged and how to remake it.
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
  // The digest a chunk's raw bytes are checked against (BLAKE3).
  static Digest digest(ByteView raw);
  // What is wrong with a chunk whose bytes do not match its digest.
  static std::string mismatch(const ChunkRef& ref);

  // The pack's length in bytes.
  std::uint64_t size() const;

  ChunkStore(ChunkStore&&) noexcept;
  ChunkStore& operator=(ChunkStore&&) noexcept;
  ~ChunkStore();

  // The chunk's raw bytes into `out`, which must be exactly `ref.raw` long; an error
  // when they do not match the ref's digest.
  DataResult<void> read_into(const ChunkRef& ref, std::span<std::uint8_t> out) const;
  DataResult<std::vector<std::uint8_t>> read(const ChunkRef& ref) const;
  // The same without the digest's check, its errors beginning "chunks.pak: ", for a
  // check that names the damage itself.
  DataResult<void> read_into_unchecked(const ChunkRef& ref, std::span<std::uint8_t> out) const;

 private:
  struct Impl;
  explicit ChunkStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tovel
