#pragma once
// The game's archive of named files (DATA/DATA.BIN and the like): gzip members, each
// starting on a 2048-byte sector, found by the name in its gzip header. One opened archive
// is shared read-only by everything that loads from it, the renderer's loader thread
// included.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/error.h"

namespace tovel {

struct ArchiveMember {
  // The gzip header's file name; empty when the member has none.
  std::string name;
  // The member's place in the index, counted from 0.
  std::size_t position = 0;
  // Where its gzip header starts, a multiple of 2048.
  std::size_t offset = 0;
  // Bytes up to the next member's start, or to the end of the archive.
  std::size_t length = 0;
  std::uint32_t mtime = 0;
};

// One member read while recording was on.
struct ArchiveRead {
  std::string name;
  std::size_t offset = 0;
  std::size_t length = 0;

  auto operator<=>(const ArchiveRead&) const = default;
};

class Archive;
using ArchiveRef = std::shared_ptr<const Archive>;

class Archive {
 public:
  static constexpr std::size_t kSector = 2048;

  // Indexes the members of an archive's bytes. An archive with no member at any sector,
  // and a member header cut off by the end, are Format errors.
  static DataResult<ArchiveRef> open(std::vector<std::uint8_t> bytes);

  // The members in index order.
  const std::vector<ArchiveMember>& members() const { return members_; }
  ByteView bytes() const { return bytes_; }

  // The first member whose name equals `name` ignoring ASCII case, or whose name without
  // its extension (from its last ".") does.
  const ArchiveMember* find(std::string_view name) const;
  // The inflated bytes of the member `find` gives, or NotFound with the name.
  DataResult<std::vector<std::uint8_t>> read(std::string_view name) const;
  // The inflated bytes of one of this archive's members.
  DataResult<std::vector<std::uint8_t>> read_entry(const ArchiveMember& member) const;

  // Only open makes archives; the key keeps make_shared usable.
  class Key {
    friend class Archive;
    Key() = default;
  };
  Archive(Key, std::vector<std::uint8_t> bytes, std::vector<ArchiveMember> members)
      : bytes_(std::move(bytes)), members_(std::move(members)) {}

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<ArchiveMember> members_;
};

// Starts recording, for the calling thread, the members every archive reads.
void archive_track_reads();
// The members read on this thread since archive_track_reads, and recording stops; empty
// when it was not started.
std::set<ArchiveRead> archive_take_reads();

}  // namespace tovel
