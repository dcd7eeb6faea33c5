#pragma once
// QRS files, the game's scene and asset files: the header and name table read into a
// QrsIndex, the chunk list walked by scan_chunks, and objects found by name. The chunk
// payloads have their own readers (qrs_objects.h, qrs_texture.h); each scans the chunk
// list itself, so a damaged or unknown chunk hides only itself and what follows it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/error.h"

namespace tovel::qrs {

namespace chunk {
inline constexpr std::uint16_t kHeader = 0x0001, kNames = 0x0002, kStream = 0x0005, kObject = 0x0100,
                               kMaterial = 0x0200, kTexture = 0x0300, kPalette = 0x0400, kAnimation = 0x0700,
                               kModel = 0x0800, kClump = 0x0900, kPairLink = 0x0A00, kDummy = 0x1300,
                               kDummyRotation = 0x1400, kObjectFlags = 0x2000;
inline constexpr std::uint32_t kHeaderWord = 0xCCCC0001, kNamesWord = 0xCCCC0002;
}  // namespace chunk

struct QrsObjectEntry {
  std::string name;  // Latin-1 decoded to UTF-8
  std::uint16_t file = 0;
};

struct QrsIndex {
  std::vector<std::uint8_t> bytes;  // the whole file, for the chunk readers
  std::string name;
  std::vector<std::uint32_t> header_list;
  std::vector<std::string> file_names;
  std::vector<QrsObjectEntry> objects;
  std::uint32_t header_value = 0;
  std::uint16_t version = 0;

  // Takes the file's bytes; fails with the short-read text or "not a QRSF file".
  static DataResult<QrsIndex> read(std::vector<std::uint8_t> bytes);
};

struct QrsChunk {
  std::uint64_t offset = 0, end = 0;
  std::uint32_t size = 0;  // the header's size word as stored
  std::uint32_t word = 0;  // type in the low half, marker in the high half
  bool in_stream = false;
  std::uint16_t type() const { return std::uint16_t(word & 0xFFFF); }
};

struct ChunkScan {
  bool complete = true;
  std::uint64_t stopped_at = 0;  // meaningful only when not complete
  std::vector<QrsChunk> chunks;
};

// The chunk list in file order; never fails, ends at the first chunk it cannot walk.
ChunkScan scan_chunks(const QrsIndex& index);

// The end of the model chunk at `offset`, computed from its parts.
DataResult<std::uint64_t> model_chunk_end(const QrsIndex& index, std::uint64_t offset);

// The id (position in the name table) of the first object whose name is exactly `name`.
std::optional<std::int32_t> object_index(const QrsIndex& index, std::string_view name);

}  // namespace tovel::qrs
