/*
 * Reads directories and files out of a PS2 memory card image held in memory. open checks the
 * superblock, works out the page layout and takes over the image; root_dir then gives the entries
 * that read_dir and read_file accept. All three reach their data through read_chain, which follows
 * a chain of clusters with fat_entry. Data and table reads alike go through page, which checks
 * them against the image size. Damage found on the way comes back as an error naming the entry
 * where one is known.
 */
#include "tovel/data/memcard.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "tovel/data/bytes.h"

namespace tovel {
namespace {

// The superblock, in the card's first page.
constexpr std::string_view kMagic = "Sony PS2 Memory Card Format ";
constexpr std::size_t kPageSizeAt = 0x28;
constexpr std::size_t kPagesPerClusterAt = 0x2A;
constexpr std::size_t kClustersAt = 0x30;
constexpr std::size_t kAllocOffsetAt = 0x34;
constexpr std::size_t kRootClusterAt = 0x3C;
constexpr std::size_t kIndirectFatAt = 0x50;
constexpr std::size_t kIndirectFatClusters = 32;
// 0x50 + 4 * 32 = 208 bytes, the least an image must have before any field of it is read.
constexpr std::size_t kSuperblockBytes = kIndirectFatAt + 4 * kIndirectFatClusters;

// Directory entries.
constexpr std::size_t kEntryBytes = 512;
constexpr std::size_t kModeAt = 0x00;
constexpr std::size_t kLengthAt = 0x04;
constexpr std::size_t kClusterAt = 0x10;
constexpr std::size_t kNameAt = 0x40;
constexpr std::size_t kNameBytes = 32;

// FAT entries: bit 31 marks a cluster in use, the rest is the next cluster, all ones the
// end of the chain.
constexpr std::uint32_t kInUse = 0x80000000;
constexpr std::uint32_t kChainEnd = 0x7FFFFFFF;

DataError format(std::string text) { return DataError::format(std::move(text)); }

// p must point at a whole entry. The name stops at its first zero byte or after 32 bytes, so a
// name that fills the field needs no terminator.
CardEntry read_entry(const std::uint8_t* p) {
  CardEntry e;
  e.mode = le::u16(p + kModeAt);
  e.length = le::u32(p + kLengthAt);
  e.cluster = le::u32(p + kClusterAt);
  const auto* name = p + kNameAt;
  e.name.assign(name, std::find(name, name + kNameBytes, 0));
  return e;
}

}  // namespace

DataResult<MemCard> MemCard::open(std::vector<std::uint8_t> image) {
  if (image.size() < kSuperblockBytes || !std::equal(kMagic.begin(), kMagic.end(), image.begin())) {
    return std::unexpected(format("not a PS2 memory card image (no superblock)"));
  }
  MemCard card;
  const std::uint8_t* sb = image.data();
  card.page_size_ = le::u16(sb + kPageSizeAt);
  card.pages_per_cluster_ = le::u16(sb + kPagesPerClusterAt);
  card.clusters_ = le::u32(sb + kClustersAt);
  card.alloc_offset_ = le::u32(sb + kAllocOffsetAt);
  card.root_cluster_ = le::u32(sb + kRootClusterAt);
  // Clusters must hold whole directory entries; larger pages than 8 KiB no card has.
  const bool page_ok =
      card.page_size_ >= kEntryBytes && card.page_size_ <= 8192 && std::has_single_bit(card.page_size_);
  // These bounds also keep later arithmetic small: a cluster is at most 8192 * 16 = 131072 bytes,
  // and neither the page size nor the pages per cluster can be zero as a divisor.
  if (!page_ok || card.pages_per_cluster_ < 1 || card.pages_per_cluster_ > 16) {
    return std::unexpected(format(fmt::format("memory card pages of {} bytes, {} to a cluster, are not supported",
                                              card.page_size_, card.pages_per_cluster_)));
  }
  // The size tells the two image forms apart: pages of the page size, or each page with
  // its spare area (one 32nd of the page, for error correction) behind it.
  const std::uint64_t pages = std::uint64_t(card.clusters_) * card.pages_per_cluster_;
  const std::uint32_t spare = card.page_size_ / 32;
  // The larger form is tried first, because an image with spare areas would pass the smaller test
  // too. For 16384 pages of 512 bytes the spare is 16, so 8650752 bytes or more means 528-byte raw
  // pages, and 8388608 up to that means plain ones.
  if (image.size() >= pages * (card.page_size_ + spare)) {
    card.raw_page_size_ = card.page_size_ + spare;
  } else if (image.size() >= pages * card.page_size_) {
    card.raw_page_size_ = card.page_size_;
  } else {
    return std::unexpected(format(fmt::format("memory card image of {} bytes is too small for its {} pages of {} bytes",
                                              image.size(), pages, card.page_size_)));
  }
  // Makes clusters_ - alloc_offset_ at least 1, so the subtraction in read_chain cannot wrap.
  if (card.alloc_offset_ >= card.clusters_) {
    return std::unexpected(
        format(fmt::format("memory card's allocatable area starts at cluster {}, past its {} clusters",
                           card.alloc_offset_, card.clusters_)));
  }
  for (std::size_t i = 0; i < kIndirectFatClusters; ++i) {
    card.indirect_fat_.push_back(le::u32(sb + kIndirectFatAt + 4 * i));
  }
  // Moved last, since the checks above still read image and sb points into it.
  card.image_ = std::move(image);
  return card;
}

// Pages are raw_page_size_ apart, but only page_size_ bytes of each are data: with 528-byte raw
// pages, page 3 starts at 1584 and 512 bytes may be read. The pointer leads into image_ and must
// not outlive the card's buffer.
DataResult<const std::uint8_t*> MemCard::page(std::uint64_t index) const {
  const std::uint64_t at = index * raw_page_size_;
  if (at + page_size_ > image_.size()) return std::unexpected(past_end_error(page_size_, at, image_.size()));
  return image_.data() + at;
}

// Takes a cluster number relative to the allocatable area and returns the raw entry, in-use bit
// included. With 1024-byte clusters a table holds 256 words, so cluster 70000 is word 112 of FAT
// cluster 273, whose number is word 17 of indirect cluster 1.
DataResult<std::uint32_t> MemCard::fat_entry(const CardEntry& entry, std::uint32_t cluster) const {
  // Two levels: the superblock's list names the indirect clusters, whose words name the
  // FAT clusters, whose words are the entries. Each table cluster's number is absolute.
  const std::uint64_t per_cluster = std::uint64_t(page_size_) * pages_per_cluster_ / 4;
  const std::uint64_t fat_index = cluster / per_cluster;
  const std::uint64_t indirect_index = fat_index / per_cluster;
  // Finds the page first and then the word in it, because spare areas may separate the pages of
  // one cluster. With 512-byte pages, word 200 is word 72 of the second page.
  auto word = [&](std::uint32_t table_cluster, std::uint64_t word_index) -> DataResult<std::uint32_t> {
    if (table_cluster >= clusters_) {
      return std::unexpected(
          format(fmt::format("{}: FAT cluster {} is past the card's end", entry.name, table_cluster)));
    }
    const std::uint64_t per_page = page_size_ / 4;
    auto p = page(std::uint64_t(table_cluster) * pages_per_cluster_ + word_index / per_page);
    if (!p) return std::unexpected(p.error());
    return le::u32(*p + 4 * (word_index % per_page));
  };
  if (indirect_index >= indirect_fat_.size()) {
    return std::unexpected(format(fmt::format("{}: cluster {} is past the card's end", entry.name, cluster)));
  }
  auto fat_cluster = word(indirect_fat_[indirect_index], fat_index % per_cluster);
  if (!fat_cluster) return fat_cluster;
  return word(*fat_cluster, cluster % per_cluster);
}

// Returns exactly the requested number of bytes or an error. For zero bytes the count is 0, so the
// entry's cluster is not looked at and the result is empty.
DataResult<std::vector<std::uint8_t>> MemCard::read_chain(const CardEntry& entry, std::uint64_t bytes) const {
  const std::uint64_t cluster_size = std::uint64_t(page_size_) * pages_per_cluster_;
  const std::uint64_t usable = clusters_ - alloc_offset_;
  const std::uint64_t count = (bytes + cluster_size - 1) / cluster_size;
  // Checked before anything is allocated: the length comes from the card.
  if (count > usable) {
    return std::unexpected(
        format(fmt::format("{}: its length of {} bytes is more than the card holds", entry.name, bytes)));
  }
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t(bytes));
  // One flag per allocatable cluster. open has checked that the image is large enough for its
  // clusters, so this cannot grow beyond what the image justifies.
  std::vector<bool> seen(std::size_t(usable), false);
  std::uint32_t cluster = entry.cluster;
  for (std::uint64_t i = 0; i < count; ++i) {
    // Must come before seen is indexed: the number is from the entry or the FAT, and relative to
    // the allocatable area.
    if (cluster >= usable) {
      return std::unexpected(format(fmt::format("{}: cluster {} is past the card's end", entry.name, cluster)));
    }
    if (seen[cluster]) {
      return std::unexpected(format(fmt::format("{}: its cluster chain loops at cluster {}", entry.name, cluster)));
    }
    seen[cluster] = true;
    const std::uint64_t first_page = (std::uint64_t(alloc_offset_) + cluster) * pages_per_cluster_;
    // Stops within the last cluster once enough is read. 1500 bytes in 1024-byte clusters take
    // pages of 512 and 512, then 476 bytes of a third, and leave the fourth alone.
    for (std::uint32_t k = 0; k < pages_per_cluster_ && out.size() < bytes; ++k) {
      auto p = page(first_page + k);
      if (!p) return std::unexpected(p.error());
      const std::size_t n = std::size_t(std::min<std::uint64_t>(page_size_, bytes - out.size()));
      out.insert(out.end(), *p, *p + n);
    }
    // The last needed cluster's FAT entry is not read, so a chain longer than the length is
    // accepted.
    if (i + 1 == count) break;
    auto next = fat_entry(entry, cluster);
    if (!next) return std::unexpected(next.error());
    // The in-use bit is tested on the raw entry, before it is masked off for the end mark and the
    // next number.
    if ((*next & kInUse) == 0) {
      return std::unexpected(
          format(fmt::format("{}: its cluster chain reaches the free cluster {}", entry.name, cluster)));
    }
    if ((*next & ~kInUse) == kChainEnd) {
      return std::unexpected(format(fmt::format("{}: its cluster chain ends before its {} bytes", entry.name, bytes)));
    }
    cluster = *next & ~kInUse;
  }
  return out;
}

// A directory's length counts entries, not bytes. The data is therefore a whole number of entries,
// and the loop never reads a partial one. Entries without kExists are left out.
DataResult<std::vector<CardEntry>> MemCard::entries(const CardEntry& dir) const {
  auto bytes = read_chain(dir, std::uint64_t(dir.length) * kEntryBytes);
  if (!bytes) return std::unexpected(bytes.error());
  std::vector<CardEntry> out;
  for (std::size_t at = 0; at < bytes->size(); at += kEntryBytes) {
    CardEntry e = read_entry(bytes->data() + at);
    if (e.mode & CardEntry::kExists) out.push_back(std::move(e));
  }
  return out;
}

DataResult<std::vector<CardEntry>> MemCard::root_dir() const {
  // The root's own "." entry, first in its first cluster, says how many entries it has.
  CardEntry root{
      .name = "/", .mode = CardEntry::kExists | CardEntry::kDirectory, .length = 1, .cluster = root_cluster_};
  // Asks for one entry only, as the real length is not known yet. The root then goes straight to
  // entries with the length found there.
  auto first = read_chain(root, kEntryBytes);
  if (!first) return std::unexpected(first.error());
  root.length = read_entry(first->data()).length;
  return entries(root);
}

DataResult<std::vector<CardEntry>> MemCard::read_dir(const CardEntry& dir) const {
  if (!dir.is_directory()) return std::unexpected(format(fmt::format("{} is not a directory", dir.name)));
  return entries(dir);
}

// Here length is in bytes, unlike for a directory, which is why the kind is checked first.
DataResult<std::vector<std::uint8_t>> MemCard::read_file(const CardEntry& file) const {
  if (!file.is_file()) return std::unexpected(format(fmt::format("{} is not a file", file.name)));
  return read_chain(file, file.length);
}

}  // namespace tovel
