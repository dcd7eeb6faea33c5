/*
 * Builds a memory-card image in two passes over the tree of nodes. allocate first gives every node
 * its chain of clusters, recorded by path; build then writes the superblock, the indirect cluster
 * and the FAT, and write_dir fills in directory entries and file contents from those chains.
 * Chains count clusters from the allocatable area, so alloc_offset_ is added before a position in
 * the image is worked out. The lookup methods read what the latest build recorded.
 */
#include "card_builder.h"

#include <algorithm>
#include <cstring>

#include "tovel/data/bytes.h"

namespace tovel::test {
namespace {

constexpr std::uint32_t kIndirectCluster = 8;  // where real cards keep it
constexpr std::uint32_t kFirstFatCluster = 9;
constexpr std::size_t kEntryBytes = 512;
constexpr std::uint32_t kNoCluster = 0xFFFFFFFF;

}  // namespace

CardNode card_file(std::string name, Bytes bytes) { return {std::move(name), kCardFileMode, std::move(bytes), {}}; }
CardNode card_folder(std::string name, std::vector<CardNode> children) {
  return {std::move(name), kCardFolderMode, {}, std::move(children)};
}
// Clearing the top bit turns 0x8497 into 0x0497. With no contents the entry owns no clusters, and
// its first cluster is kNoCluster.
CardNode card_deleted(std::string name) { return {std::move(name), kCardFileMode & 0x7FFF, {}, {}}; }

CardBuilder& CardBuilder::add(CardNode node) {
  root_.push_back(std::move(node));
  return *this;
}

std::size_t CardBuilder::page_offset(std::uint64_t page) const {
  // A 512-byte page takes 528 bytes in the image when spare bytes are on, so page 3 starts at 1584
  // instead of 1536.
  const std::size_t raw = options_.page_size + (options_.spare ? options_.page_size / 32 : 0);
  return std::size_t(page) * raw;
}

// Maps a byte within a cluster, counted from the card's start, to its place in the image, stepping
// over spare bytes. With default options, byte 700 of cluster 9 is byte 188 of page 19, at 19 *
// 512 + 188 = 9916.
std::size_t CardBuilder::cluster_offset(std::uint32_t absolute, std::size_t byte) const {
  const std::uint64_t page = std::uint64_t(absolute) * options_.pages_per_cluster + byte / options_.page_size;
  return page_offset(page) + byte % options_.page_size;
}

// Four-byte entries, 256 to a default 1024-byte cluster: entry 300 is number 44 in the second FAT
// cluster, cluster 10.
std::size_t CardBuilder::fat_entry_offset(std::uint32_t cluster) const {
  const std::size_t per_cluster = std::size_t(options_.page_size) * options_.pages_per_cluster / 4;
  return cluster_offset(kFirstFatCluster + std::uint32_t(cluster / per_cluster), 4 * (cluster % per_cluster));
}

// Depth first, a parent before its children, so the root always gets cluster 0, as the superblock
// says. Results are keyed by path, so names within a folder must be unique.
void CardBuilder::allocate(const CardNode& node, const std::string& path) {
  const std::size_t cluster_size = std::size_t(options_.page_size) * options_.pages_per_cluster;
  // Mode bit 0x20 marks a folder. A folder's size is its entries plus "." and "..": three children
  // make 5 * 512 = 2560 bytes, or 3 default clusters.
  const std::size_t bytes =
      node.children.empty() && (node.mode & 0x20) == 0 ? node.bytes.size() : (node.children.size() + 2) * kEntryBytes;
  const std::size_t count = (bytes + cluster_size - 1) / cluster_size;
  std::vector<std::uint32_t> chain;
  // Folders in order, files back to front.
  for (std::size_t i = 0; i < count; ++i) chain.push_back(next_free_ + std::uint32_t(i));
  // A three-cluster file placed at 5 gets the chain 7, 6, 5 and starts at 7.
  if ((node.mode & 0x20) == 0) std::reverse(chain.begin(), chain.end());
  next_free_ += std::uint32_t(count);
  first_cluster_[path] = chain.empty() ? kNoCluster : chain.front();
  chains_[path] = chain;
  for (const auto& child : node.children) allocate(child, path.empty() ? child.name : path + "/" + child.name);
}

void CardBuilder::write_dir(Bytes& image, const std::vector<CardNode>& children, const std::string& path,
                            std::uint32_t parent_cluster) {
  const auto& chain = chains_.at(path);
  const std::size_t cluster_size = std::size_t(options_.page_size) * options_.pages_per_cluster;
  // Finds an entry through the folder's chain, as a folder may span several clusters.
  auto entry_at = [&](std::size_t index) {
    const std::size_t byte = index * kEntryBytes;
    return cluster_offset(alloc_offset_ + chain[byte / cluster_size], byte % cluster_size);
  };
  auto put = [&](std::size_t index, std::string_view name, std::uint16_t mode, std::uint32_t length,
                 std::uint32_t cluster) {
    std::uint8_t* p = image.data() + entry_at(index);
    le::store16(p, mode);
    le::store32(p + 4, length);
    le::store32(p + 0x10, cluster);
    // Names are cut to 32 bytes; a shorter one ends in zeros because the image starts out zeroed.
    // The lookup maps still use the full name.
    std::memcpy(p + 0x40, name.data(), std::min<std::size_t>(name.size(), 32));
  };
  put(0, ".", 0x8427, std::uint32_t(children.size() + 2), first_cluster_.at(path));
  put(1, "..", 0xA426, 0, parent_cluster);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const auto& c = children[i];
    const std::string child = path.empty() ? c.name : path + "/" + c.name;
    const bool folder = (c.mode & 0x20) != 0;
    put(i + 2, c.name, c.mode, std::uint32_t(folder ? c.children.size() + 2 : c.bytes.size()),
        first_cluster_.at(child));
    entry_at_[child] = entry_at(i + 2);
    if (folder) {
      write_dir(image, c.children, child, first_cluster_.at(path));
    } else {
      const auto& file_chain = chains_.at(child);
      // Goes byte by byte, since neighbouring bytes of a file can be apart in the image at a
      // cluster change or across spare bytes.
      for (std::size_t b = 0; b < c.bytes.size(); ++b) {
        image[cluster_offset(alloc_offset_ + file_chain[b / cluster_size], b % cluster_size)] = c.bytes[b];
      }
    }
  }
}

Bytes CardBuilder::build() {
  const std::size_t cluster_size = std::size_t(options_.page_size) * options_.pages_per_cluster;
  const std::size_t per_cluster = cluster_size / 4;
  // One FAT entry for each cluster of the card, rounded up: 1024 clusters need 4 FAT clusters by
  // default, which puts the allocatable area at cluster 13.
  const std::uint32_t fat_clusters = std::uint32_t((options_.clusters + per_cluster - 1) / per_cluster);
  alloc_offset_ = kFirstFatCluster + fat_clusters;
  // Resetting this state lets build run again, for example after another add.
  next_free_ = 0;
  first_cluster_.clear();
  chains_.clear();
  entry_at_.clear();
  allocate(card_folder("", root_), "");

  const std::size_t pages = std::size_t(options_.clusters) * options_.pages_per_cluster;
  Bytes image(page_offset(pages), 0);
  if (options_.spare) {
    // Spare bytes that a reader must never take for data.
    for (std::size_t p = 0; p < pages; ++p) {
      std::fill_n(image.begin() + std::ptrdiff_t(page_offset(p) + options_.page_size), options_.page_size / 32, 0xEE);
    }
  }
  // The superblock fields all lie below 0x152, inside the first page, so plain offsets work with
  // spare bytes too.
  std::uint8_t* sb = image.data();
  std::memcpy(sb, "Sony PS2 Memory Card Format 1.2.0.0", 35);
  le::store16(sb + 0x28, options_.page_size);
  le::store16(sb + 0x2A, options_.pages_per_cluster);
  le::store16(sb + 0x2C, 16);
  le::store16(sb + 0x2E, 0xFF00);
  le::store32(sb + 0x30, options_.clusters);
  le::store32(sb + 0x34, alloc_offset_);
  le::store32(sb + 0x38, options_.clusters - 8);
  le::store32(sb + 0x3C, 0);  // the root folder is the first allocatable cluster
  le::store32(sb + 0x50, kIndirectCluster);
  sb[0x150] = 2;
  sb[0x151] = options_.spare ? 0x2B : 0x52;

  for (std::uint32_t i = 0; i < fat_clusters; ++i) {
    le::store32(image.data() + cluster_offset(kIndirectCluster, 4 * i), kFirstFatCluster + i);
  }
  const std::uint32_t usable = options_.clusters - alloc_offset_;
  // Marks every entry free first; the chains below then overwrite the ones in use.
  for (std::uint32_t c = 0; c < usable; ++c) le::store32(image.data() + fat_entry_offset(c), 0x7FFFFFFF);
  for (const auto& [path, chain] : chains_) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
      // The top bit marks a cluster in use and the rest names the next one. The chain 7, 6, 5
      // stores 0x80000006 in entry 7, 0x80000005 in entry 6 and the end mark in entry 5.
      const std::uint32_t next = i + 1 < chain.size() ? (0x80000000 | chain[i + 1]) : 0xFFFFFFFF;
      le::store32(image.data() + fat_entry_offset(chain[i]), next);
    }
  }
  write_dir(image, root_, "", 0);
  return image;
}

}  // namespace tovel::test
