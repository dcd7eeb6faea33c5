/*
 * Compresses contents into single gzip members with zlib and joins them into one sector-aligned
 * image. ArchiveBuilder stores finished members in the order added, so add does the compression,
 * while build only copies and pads and can be called repeatedly.
 */
#include "archive_builder.h"

#include <zlib.h>

#include "tovel/data/fatal.h"

namespace tovel::test {

std::vector<std::uint8_t> gzip_member(std::string_view name, std::span<const std::uint8_t> contents,
                                      std::uint32_t mtime) {
  z_stream z{};
  // Adding 16 to the window bits selects the gzip wrapper, which deflateSetHeader needs.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    tovel::fatal("deflateInit2 failed");
  }
  // zlib keeps a pointer to the name until deflate writes the header, and reads to a terminating
  // zero, which a string_view need not have.
  std::string name_text(name);
  gz_header header{};
  header.time = mtime;
  header.os = 255;
  if (!name_text.empty()) header.name = reinterpret_cast<Bytef*>(name_text.data());
  deflateSetHeader(&z, &header);

  // Sized for the worst case, because the single Z_FINISH call below has to write the whole
  // stream.
  std::vector<std::uint8_t> out(deflateBound(&z, contents.size()) + name_text.size() + 64);
  z.next_in = const_cast<Bytef*>(contents.data());
  z.avail_in = static_cast<uInt>(contents.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) tovel::fatal("deflate did not finish");
  return out;
}

std::vector<std::uint8_t> gzip_member(std::string_view name, std::string_view contents,
                                      std::uint32_t mtime) {
  return gzip_member(name,
                     std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()),
                     mtime);
}

ArchiveBuilder& ArchiveBuilder::add(std::string_view name, std::span<const std::uint8_t> contents,
                                    std::uint32_t mtime) {
  members_.push_back(gzip_member(name, contents, mtime));
  return *this;
}

ArchiveBuilder& ArchiveBuilder::add(std::string_view name, std::string_view contents,
                                    std::uint32_t mtime) {
  members_.push_back(gzip_member(name, contents, mtime));
  return *this;
}

ArchiveBuilder& ArchiveBuilder::add_raw(std::span<const std::uint8_t> bytes) {
  members_.emplace_back(bytes.begin(), bytes.end());
  return *this;
}

std::vector<std::uint8_t> ArchiveBuilder::build(bool pad_last) const {
  constexpr std::size_t kSector = 2048;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    out.insert(out.end(), members_[i].begin(), members_[i].end());
    // Rounds up to whole sectors: 5000 bytes become 6144, while 4096 stay 4096. An empty raw
    // member adds no bytes, so the next one starts on the same sector.
    if (i + 1 < members_.size() || pad_last) out.resize((out.size() + kSector - 1) / kSector * kSector);
  }
  return out;
}

}  // namespace tovel::test
