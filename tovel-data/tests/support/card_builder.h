#pragma once
// PS2 memory-card images for tests: a superblock, a two-level FAT and the directory tree
// given, in either image form (plain pages, or pages with their spare bytes). A file's
// clusters are chained back to front, so only a reader that follows the FAT reads it right.
//
//   test::CardBuilder card;
//   card.add(test::card_folder("BASAVE-0001", {test::card_file("icon.sys", icon)}));
//   auto image = card.build();
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kCardFolderMode = 0x8427;  // exists, folder, readable and so on
inline constexpr std::uint16_t kCardFileMode = 0x8497;    // exists, file, readable and so on

struct CardNode {
  std::string name;
  std::uint16_t mode = kCardFileMode;
  Bytes bytes;                     // a file's contents
  std::vector<CardNode> children;  // a folder's entries after "." and ".."
};

CardNode card_file(std::string name, Bytes bytes);
CardNode card_folder(std::string name, std::vector<CardNode> children);
// An entry without the exists bit, as a deleted save leaves it.
CardNode card_deleted(std::string name);

struct CardOptions {
  bool spare = false;  // each page followed by page_size / 32 spare bytes
  std::uint16_t page_size = 512;
  std::uint16_t pages_per_cluster = 2;
  std::uint32_t clusters = 1024;
};

class CardBuilder {
 public:
  explicit CardBuilder(CardOptions options = {}) : options_(options) {}
  CardBuilder& add(CardNode node);  // into the root folder
  Bytes build();

  // After build: where things went, for tests that break them. Paths are "/"-separated
  // from the root ("BASAVE-0001/icon.sys"); clusters count from the allocatable area.
  std::uint32_t first_cluster(std::string_view path) const { return first_cluster_.at(std::string(path)); }
  std::vector<std::uint32_t> chain(std::string_view path) const { return chains_.at(std::string(path)); }
  std::size_t fat_entry_offset(std::uint32_t cluster) const;
  std::size_t entry_offset(std::string_view path) const { return entry_at_.at(std::string(path)); }
  std::uint32_t alloc_offset() const { return alloc_offset_; }

 private:
  std::size_t page_offset(std::uint64_t page) const;
  std::size_t cluster_offset(std::uint32_t absolute, std::size_t byte) const;
  void allocate(const CardNode& node, const std::string& path);
  void write_dir(Bytes& image, const std::vector<CardNode>& children, const std::string& path,
                 std::uint32_t parent_cluster);

  CardOptions options_;
  std::vector<CardNode> root_;
  std::uint32_t alloc_offset_ = 0;
  std::uint32_t next_free_ = 0;
  std::map<std::string, std::uint32_t> first_cluster_;
  std::map<std::string, std::vector<std::uint32_t>> chains_;
  std::map<std::string, std::size_t> entry_at_;
};

}  // namespace tovel::test
