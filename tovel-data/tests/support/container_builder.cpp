#include "container_builder.h"

#include <gtest/gtest.h>

#include "iso_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/data/chunk_store.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/pack.h"

namespace tovel::test {

std::filesystem::path write_container(const std::filesystem::path& folder, Volume volume,
                                      const ContainerFiles& files) {
  Bytes pak = text_bytes(ChunkStore::kMagic);
  le::put32(pak, 2);
  le::put32(pak, 0);
  std::vector<PackEntry> entries;
  std::uint32_t sector = 30;
  for (const auto& [path, bytes] : files) {
    PackEntry e;
    e.path = path;
    e.size = static_cast<std::uint32_t>(bytes.size());
    e.sector = path.starts_with("TOVEL/") ? kPortSector : sector++;
    if (!bytes.empty()) {
      e.chunks.push_back({pak.size(), e.size, e.size, ChunkRef::kCodecStored});
      le::put_bytes(pak, bytes);
    }
    entries.push_back(std::move(e));
  }
  write_file(folder / std::string(ChunkStore::kFileName), pak);
  auto disc = Pack(std::string(volume.short_title()), volume, std::move(entries)).write();
  EXPECT_TRUE(disc) << disc.error().display();
  const auto path = folder / std::string(volume.container_name());
  write_file(path, disc ? *disc : Bytes{});
  return path;
}

}  // namespace tovel::test
