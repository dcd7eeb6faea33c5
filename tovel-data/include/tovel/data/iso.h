#pragma once
// The ISO 9660 reader: the primary volume descriptor at sector 16, directory records and
// file extents of a 2048-byte-sector image. Only what the discs of the series use is
// read: no Joliet, no Rock Ridge, no multi-extent files, no raw 2352-byte sectors.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/error.h"

namespace tovel::iso {

inline constexpr std::uint64_t kSectorSize = 2048;
inline constexpr std::uint64_t kDescriptorSector = 16;
// Where the root directory record sits inside the primary volume descriptor.
inline constexpr std::size_t kRootRecordOffset = 156;
inline constexpr std::size_t kRootRecordSize = 34;

// One directory record. The special identifiers keep their single byte: "\x00" is the
// folder itself, "\x01" its parent; both are parsed and skipped by the walk.
struct DirRecord {
  std::uint32_t sector = 0;
  std::uint32_t size = 0;
  bool is_dir = false;
  // The file identifier as recorded, version suffix included ("SYSTEM.CNF;1").
  std::string name;

  // Parses the record at the start of `bytes`, which must hold the whole record.
  static DataResult<DirRecord> parse(ByteView bytes);
  bool is_self() const { return name.size() == 1 && name[0] == '\0'; }
  bool is_parent() const { return name.size() == 1 && name[0] == '\x01'; }
};

// The result of reading a root record whose identifier is the parent entry.
DataError empty_root_record_error();

// A file identifier without its version suffix: "SYSTEM.CNF;1" gives "SYSTEM.CNF". A
// trailing dot left by a name without extension ("README.;1") goes as well.
std::string plain_name(std::string_view identifier);

// True when two paths name the same file: ASCII letters compared without case, "/" and
// "\" both separate components, empty components and version suffixes ignored.
bool same_path(std::string_view a, std::string_view b);
// The components of a path split at "/" or "\", empty ones dropped.
std::vector<std::string_view> split_path(std::string_view path);

// A file or folder found in the image: its path from the root ("DATA/GCMN.PRG").
struct Entry {
  std::string path;
  std::uint32_t sector = 0;
  std::uint32_t size = 0;
  bool is_dir = false;
};

// An open image file. Reads are positioned (pread), so one image may be read from
// several threads at once.
class Image {
 public:
  static DataResult<Image> open(const std::filesystem::path& path);
  // An image over bytes in memory, for tests and fuzzing.
  static DataResult<Image> from_bytes(std::vector<std::uint8_t> bytes);

  Image(Image&&) noexcept;
  Image& operator=(Image&&) noexcept;
  ~Image();

  // The volume identifier: bytes 40 to 71 of sector 16, invalid UTF-8 replaced and
  // trailing white space removed.
  std::string label() const;
  std::uint64_t image_size() const;
  const Entry& root() const;

  // Every file and folder below the root, paths without version suffixes.
  DataResult<std::vector<Entry>> walk() const;
  // Looks a path up one folder at a time; NotFound with the path when absent.
  DataResult<Entry> find(std::string_view path) const;
  // At most `length` bytes from `offset`, clipped at the file's end.
  DataResult<std::vector<std::uint8_t>> read_range(const Entry& file, std::uint64_t offset,
                                                   std::uint64_t length) const;
  // The same into a caller's buffer; gives the count of bytes placed.
  DataResult<std::size_t> read_range_into(const Entry& file, std::uint64_t offset,
                                          std::span<std::uint8_t> out) const;

 private:
  struct Impl;
  explicit Image(std::unique_ptr<Impl> impl);
  DataResult<std::vector<DirRecord>> list(const Entry& dir) const;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tovel::iso
