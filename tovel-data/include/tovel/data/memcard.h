#pragma once
// PS2 memory-card images (the 8 MB cards other emulators keep as one file): the card's
// own file system of clusters, a two-level FAT and 512-byte directory entries. Both image
// forms are read, plain 512-byte pages and pages followed by their 16 spare bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "tovel/data/error.h"

namespace tovel {

struct CardEntry {
  static constexpr std::uint16_t kExists = 0x8000;
  static constexpr std::uint16_t kDirectory = 0x0020;
  static constexpr std::uint16_t kFile = 0x0010;

  std::string name;           // the name field's bytes up to the first NUL, as they are
  std::uint16_t mode = 0;     // the attribute bits
  std::uint32_t length = 0;   // bytes of a file, entries of a directory
  std::uint32_t cluster = 0;  // first cluster, counted from the card's allocatable area

  bool is_directory() const { return (mode & kDirectory) != 0; }
  bool is_file() const { return (mode & kFile) != 0; }
};

class MemCard {
 public:
  // Checks the superblock and the image's size against it; the bytes are kept.
  static DataResult<MemCard> open(std::vector<std::uint8_t> image);

  // Entries that exist, in card order; "." and ".." are listed as the card has them.
  DataResult<std::vector<CardEntry>> root_dir() const;
  DataResult<std::vector<CardEntry>> read_dir(const CardEntry& dir) const;
  DataResult<std::vector<std::uint8_t>> read_file(const CardEntry& file) const;

 private:
  DataResult<std::vector<std::uint8_t>> read_chain(const CardEntry& entry, std::uint64_t bytes) const;
  DataResult<std::uint32_t> fat_entry(const CardEntry& entry, std::uint32_t cluster) const;
  DataResult<const std::uint8_t*> page(std::uint64_t index) const;
  DataResult<std::vector<CardEntry>> entries(const CardEntry& dir) const;

  std::vector<std::uint8_t> image_;
  std::uint32_t page_size_ = 0;
  std::uint32_t raw_page_size_ = 0;  // with the spare bytes when the image has them
  std::uint32_t pages_per_cluster_ = 0;
  std::uint32_t clusters_ = 0;
  std::uint32_t alloc_offset_ = 0;
  std::uint32_t root_cluster_ = 0;
  std::vector<std::uint32_t> indirect_fat_;
};

}  // namespace tovel
