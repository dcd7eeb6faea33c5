/*
 * Builds a small volume container on disk from named byte runs. The chunk bytes gather in one
 * in-memory pak while the entries record where each run lies; then chunks.pak is written, and
 * after it the container that Pack makes from the entries.
 */
#include "container_builder.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "iso_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/data/chunk_store.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/pack.h"

namespace tovel::test {

std::filesystem::path write_container(const std::filesystem::path& folder, Volume volume,
                                      const ContainerFiles& files) {
  // A second volume written into the same folder shares its chunks.pak, as a data
  // folder's volumes do: its chunks go after the first one's, which stay where they are.
  const auto pak_path = folder / std::string(ChunkStore::kFileName);
  Bytes pak;
  if (std::filesystem::exists(pak_path)) pak = read_file(pak_path);
  // The size check comes first so that std::equal never reads past a short pak; the 8 covers the
  // two 32-bit words put below.
  if (pak.size() < ChunkStore::kMagic.size() + 8 ||
      !std::equal(ChunkStore::kMagic.begin(), ChunkStore::kMagic.end(), pak.begin())) {
    pak = text_bytes(ChunkStore::kMagic);
    le::put32(pak, 2);
    le::put32(pak, 0);
  }
  std::vector<PackEntry> entries;
  std::uint32_t sector = 30;
  for (const auto& [path, bytes] : files) {
    PackEntry e;
    e.path = path;
    e.size = static_cast<std::uint32_t>(bytes.size());
    e.sector = path.starts_with("TOVEL/") ? kPortSector : sector++;
    if (!bytes.empty()) {
      // The chunk's offset is the pak's size before its bytes are added, so this must come before
      // put_bytes. An empty file keeps an entry without chunks.
      e.chunks.push_back({pak.size(), e.size, e.size, ChunkRef::kCodecStored, ChunkStore::digest(bytes)});
      le::put_bytes(pak, bytes);
    }
    entries.push_back(std::move(e));
  }
  write_file(pak_path, pak);
  auto disc = Pack(std::string(volume.short_title()), volume, std::move(entries)).write();
  EXPECT_TRUE(disc) << disc.error().display();
  const auto path = folder / std::string(volume.container_name());
  write_file(path, disc ? *disc : Bytes{});
  return path;
}

}  // namespace tovel::test
