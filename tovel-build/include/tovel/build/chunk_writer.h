#pragma once
// The writer of chunks.pak: each chunk seen for the first time in a build gets the next
// number and is stored once, as one zstd frame when that is smaller, else as it is.
// Chunks are compressed in batches of about 32 MiB on up to 8 worker threads and
// written in number order, so the same inputs give the same pack byte for byte.
//
//   auto writer = ChunkWriter::create(folder / "chunks.pak.part");
//   auto number = writer->add(std::move(chunk));        // one per chunk, in file order
//   writer->finish();                                    // then table() is complete
//   writer->commit(folder / "chunks.pak");
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tovel/build/chunker.h"
#include "tovel/data/pack.h"

namespace tovel::build {

class ChunkWriter {
 public:
  static constexpr std::size_t kWriteBuffer = 4194304;
  static constexpr std::size_t kBatchBytes = 33554432;
  static constexpr std::size_t kMaxWorkers = 8;
  static constexpr int kZstdLevel = 15;

  struct Options {
    // Compress a full batch in the background while the caller goes on chunking and
    // hashing, and write it at the next batch or at finish. The pack is the same
    // either way; up to two batches are then held in memory instead of one.
    bool overlap_batches = false;
  };

  // Creates or truncates the file (mode 0666 less the umask) and starts the header.
  static std::expected<ChunkWriter, std::string> create(const std::filesystem::path& path);
  static std::expected<ChunkWriter, std::string> create(const std::filesystem::path& path, Options options);

  ChunkWriter(ChunkWriter&&) noexcept;
  ChunkWriter& operator=(ChunkWriter&&) noexcept;
  // A writer dropped before commit removes its file: a failed build leaves nothing.
  ~ChunkWriter();

  // The chunk's number; an equal chunk (by BLAKE3) added before gives that one's.
  std::expected<std::uint32_t, std::string> add(std::vector<std::uint8_t> bytes);
  // The same with the digest already computed, so hashing can run on another thread.
  std::expected<std::uint32_t, std::string> add_hashed(std::vector<std::uint8_t> bytes, const Digest& digest);

  // Writes what is pending and synchronises the file to disk.
  std::expected<void, std::string> finish();
  // After finish: renames the file to `target`, replacing it; the writer keeps nothing.
  std::expected<void, std::string> commit(const std::filesystem::path& target);

  // Filled entries after finish; placeholders for chunks still pending before it.
  const std::vector<ChunkRef>& table() const;
  std::size_t chunk_count() const;
  std::uint64_t stored_total() const;
  std::uint64_t raw_total() const;
  const std::filesystem::path& path() const;

  // How a batch of n chunks is cut into consecutive worker groups.
  static std::vector<std::size_t> group_sizes(std::size_t n);

 private:
  struct State;
  explicit ChunkWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// One file cut into chunks and added to a writer: its chunk numbers in file order, its
// length and the BLAKE3 digest of all its bytes.
struct StoredFile {
  std::vector<std::uint32_t> chunks;
  std::uint64_t size = 0;
  Digest digest{};
};

// A file read as a stream (a disc file through its FileReader).
std::expected<StoredFile, std::string> store_stream(PieceReader reader, ChunkWriter& writer);
// A file held in memory (port data); the same cut points as the stream.
std::expected<StoredFile, std::string> store_bytes(ByteView bytes, ChunkWriter& writer);
// After finish: the chunk list of a stored file.
std::vector<ChunkRef> chunk_refs(const StoredFile& file, const ChunkWriter& writer);

// Replaces a file by writing "<target>.part" beside it, synchronising and renaming; on
// failure the scratch file is removed and the target is untouched.
std::expected<void, std::string> replace_file(const std::filesystem::path& target, ByteView bytes);

}  // namespace tovel::build
