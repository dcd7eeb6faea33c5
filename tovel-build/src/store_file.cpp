/*
 * Cuts a file into chunks, hands them to a ChunkWriter and keeps their numbers with the file's
 * size and BLAKE3 digest. One path streams pieces from a reader, the other takes bytes already in
 * memory. The numbers become table rows in a later step, chunk_refs.
 */
#include "tovel/build/chunk_writer.h"
#include "tovel/build/hash.h"
#include "tovel/data/fatal.h"

namespace tovel::build {

std::expected<StoredFile, std::string> store_stream(PieceReader reader, ChunkWriter& writer) {
  StoredFile out;
  Blake3 file_hash;
  StreamChunker chunker(std::move(reader));
  while (true) {
    auto chunk = chunker.next();
    if (!chunk) return std::unexpected(chunk.error());
    if (!*chunk) break;
    std::vector<std::uint8_t> bytes = std::move(**chunk);
    // Hashed and counted before the move below gives the bytes away.
    file_hash.update(bytes);
    out.size += bytes.size();
    auto number = writer.add(std::move(bytes));
    if (!number) return std::unexpected(number.error());
    out.chunks.push_back(*number);
  }
  out.digest = file_hash.digest();
  return out;
}

std::expected<StoredFile, std::string> store_bytes(ByteView bytes, ChunkWriter& writer) {
  StoredFile out;
  out.size = bytes.size();
  out.digest = blake3(bytes);
  for (ByteView chunk : fastcdc::split(bytes)) {
    auto number = writer.add(std::vector<std::uint8_t>(chunk.begin(), chunk.end()));
    if (!number) return std::unexpected(number.error());
    out.chunks.push_back(*number);
  }
  return out;
}

// Call this after the writer's finish: a chunk still pending has a placeholder row with a stored
// length of 0.
std::vector<ChunkRef> chunk_refs(const StoredFile& file, const ChunkWriter& writer) {
  std::vector<ChunkRef> refs;
  refs.reserve(file.chunks.size());
  for (std::uint32_t n : file.chunks) {
    if (n >= writer.table().size()) fatal("a stored file names a chunk its writer never gave");
    refs.push_back(writer.table()[n]);
  }
  return refs;
}

}  // namespace tovel::build
