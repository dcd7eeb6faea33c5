/*
 * Reads an ISO 9660 image from an open file or from bytes in memory. Opening an image parses the
 * volume descriptor and keeps the root folder as an Entry; listing, walking and finding all start
 * from that and turn directory records into further entries. An Entry is just a path, a start
 * sector and a size, so its extent is checked against the image size before its contents are read.
 * Both kinds of backing meet in one exact-read routine, which relies on that check.
 */
#include "tovel/data/iso.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/log.h"

namespace tovel::iso {
namespace {

const log::Target kLog{"tovel_data::iso"};

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only ASCII letters are folded; other bytes must match exactly, whatever the locale.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return fold(x) == fold(y); });
}

std::string join(std::string_view parent, std::string_view name) {
  if (parent.empty()) return std::string(name);
  return fmt::format("{}/{}", parent, name);
}

}  // namespace

DataError empty_root_record_error() { return DataError::format("empty root record"); }

// Takes the record at the front of bytes, which may run on past it. The length byte is checked
// against both the minimum and the span first, because the fixed offsets read further down rely on
// it. The minimum of 34 is 33 fixed bytes and a name of at least one.
DataResult<DirRecord> DirRecord::parse(ByteView bytes) {
  if (bytes.empty()) return std::unexpected(DataError::format("directory record: no bytes"));
  const std::size_t length = bytes[0];
  if (length < 34) {
    return std::unexpected(
        DataError::format(fmt::format("directory record of {} bytes is too short", length)));
  }
  if (length > bytes.size()) {
    return std::unexpected(DataError::format(fmt::format(
        "directory record of {} bytes runs past its sector ({} bytes left)", length, bytes.size())));
  }
  const std::size_t name_length = bytes[32];
  // The name has to fit inside the record's own length, not just the span: a 40-byte record can
  // hold a name of at most 7 bytes.
  if (name_length == 0 || 33 + name_length > length) {
    return std::unexpected(DataError::format(fmt::format(
        "directory record of {} bytes has a {}-byte name", length, name_length)));
  }
  DirRecord record;
  record.sector = le::u32(bytes.data() + 2);
  record.size = le::u32(bytes.data() + 10);
  record.is_dir = (bytes[25] & 0x02) != 0;
  record.name.assign(reinterpret_cast<const char*>(bytes.data() + 33), name_length);
  return record;
}

// The version suffix goes first, since the bare dot of a name without an extension stands before
// it: "README.;1" becomes "README." and then "README", while "A.TXT;1" becomes "A.TXT".
std::string plain_name(std::string_view identifier) {
  if (auto semi = identifier.find(';'); semi != std::string_view::npos) {
    identifier = identifier.substr(0, semi);
  }
  if (!identifier.empty() && identifier.back() == '.') identifier.remove_suffix(1);
  return std::string(identifier);
}

// Empty parts are dropped, so "/DATA//GCMN.PRG" gives "DATA" and "GCMN.PRG". The parts are views
// into the caller's string and must not outlive it.
std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The index runs one past the last character so that the end of the string closes the final part
  // as a separator would.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool same_path(std::string_view a, std::string_view b) {
  auto pa = split_path(a);
  auto pb = split_path(b);
  if (pa.size() != pb.size()) return false;
  for (std::size_t i = 0; i < pa.size(); ++i) {
    if (!same_name(plain_name(pa[i]), plain_name(pb[i]))) return false;
  }
  return true;
}

// The backing is chosen by fd: negative means memory holds the image, otherwise reads go to the
// file. The size must be set before read_descriptor runs, as every range check compares against
// it.
struct Image::Impl {
  int fd = -1;
  std::vector<std::uint8_t> memory;  // the image itself when it came from bytes
  std::uint64_t size = 0;
  std::string label;
  Entry root;

  ~Impl() {
    if (fd >= 0) ::close(fd);
  }

  // Sector 16 and the root record in it.
  DataResult<void> read_descriptor();

  // Exactly out.size() bytes at `offset`; the caller has checked the range.
  DataResult<void> read_exact(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (out.empty()) return {};
    if (fd < 0) {
      std::memcpy(out.data(), memory.data() + offset, out.size());
      return {};
    }
    std::size_t done = 0;
    while (done < out.size()) {
      // pread may return fewer bytes than asked, hence the loop. It takes its own offset and
      // leaves the descriptor's file position alone, so reads do not depend on one another.
      ssize_t n = ::pread(fd, out.data() + done, out.size() - done,
                          static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(DataError::io_errno(errno));
      }
      // The range was checked against the size taken at opening, so reaching the end here means
      // the file has become shorter since.
      if (n == 0) {
        return std::unexpected(past_end_error(out.size(), offset, offset + done));
      }
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

  // The file's extent must lie inside the image before any of it is read.
  DataResult<void> check_extent(const Entry& e) const {
    // Widened to 64 bits before multiplying; a 32-bit product would wrap for high sector numbers
    // and let a bad extent pass.
    const std::uint64_t start = std::uint64_t{e.sector} * kSectorSize;
    if (start + e.size > size) {
      return std::unexpected(DataError::format(fmt::format(
          "{}: its extent (sector {}, {} bytes) runs past the end of the image ({} bytes)",
          e.path.empty() ? "/" : e.path, e.sector, e.size, size)));
    }
    return {};
  }
};

Image::Image(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Image::Image(Image&&) noexcept = default;
Image& Image::operator=(Image&&) noexcept = default;
Image::~Image() = default;

DataResult<void> Image::Impl::read_descriptor() {
  Impl& impl = *this;
  const std::uint64_t at = kDescriptorSector * kSectorSize;
  const auto missing = [] {
    return std::unexpected(DataError::format("no primary volume descriptor at sector 16"));
  };
  // This is the range check read_exact expects. An image too small to hold the descriptor is
  // reported in the same way as one without it.
  if (impl.size < at + kSectorSize) return missing();
  std::vector<std::uint8_t> sector(kSectorSize);
  if (auto r = impl.read_exact(at, sector); !r) return missing();
  if (sector[0] != 1 || std::memcmp(sector.data() + 1, "CD001", 5) != 0) return missing();

  auto record = DirRecord::parse(ByteView(sector).subspan(kRootRecordOffset, kRootRecordSize));
  if (!record) return std::unexpected(record.error());
  if (record->is_parent()) return std::unexpected(empty_root_record_error());
  impl.root = Entry{"", record->sector, record->size, true};

  std::string label = lossy_utf8(ByteView(sector).subspan(40, 32));
  // The label field has a fixed width of 32 bytes, so its padding is trimmed from the right; a
  // field of nothing but spaces gives an empty label.
  while (!label.empty() && (label.back() == ' ' || label.back() == '\t' || label.back() == '\n' ||
                            label.back() == '\r' || label.back() == '\0')) {
    label.pop_back();
  }
  impl.label = std::move(label);
  return {};
}

DataResult<Image> Image::open(const std::filesystem::path& path) {
  auto impl = std::make_unique<Impl>();
  impl->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (impl->fd < 0) return std::unexpected(DataError::io_errno(errno));
  struct stat st {};
  if (::fstat(impl->fd, &st) != 0) return std::unexpected(DataError::io_errno(errno));
  // Opening a directory read-only succeeds on POSIX systems, so it has to be turned away
  // explicitly. Returning early here or below still closes the descriptor, through Impl's
  // destructor.
  if (S_ISDIR(st.st_mode)) return std::unexpected(DataError::io_errno(EISDIR));
  impl->size = static_cast<std::uint64_t>(st.st_size);
  if (auto r = impl->read_descriptor(); !r) return std::unexpected(r.error());
  return Image(std::move(impl));
}

DataResult<Image> Image::from_bytes(std::vector<std::uint8_t> bytes) {
  auto impl = std::make_unique<Impl>();
  // The size is taken before the move, which leaves bytes without its contents.
  impl->size = bytes.size();
  impl->memory = std::move(bytes);
  if (auto r = impl->read_descriptor(); !r) return std::unexpected(r.error());
  return Image(std::move(impl));
}

std::string Image::label() const { return impl_->label; }
std::uint64_t Image::image_size() const { return impl_->size; }
const Entry& Image::root() const { return impl_->root; }

// Reads the whole directory extent and returns its records in disc order, with identifiers still
// raw; callers apply plain_name themselves. One malformed record fails the whole listing, and the
// error gives its byte position in the image.
DataResult<std::vector<DirRecord>> Image::list(const Entry& dir) const {
  const auto where = [&](const DataError& e) {
    return DataError::format(fmt::format("{}: {}", dir.path.empty() ? "/" : dir.path, e.text()));
  };
  if (auto r = impl_->check_extent(dir); !r) return std::unexpected(r.error());
  std::vector<std::uint8_t> bytes(dir.size);
  if (auto r = impl_->read_exact(std::uint64_t{dir.sector} * kSectorSize, bytes); !r) {
    return std::unexpected(r.error());
  }
  std::vector<DirRecord> records;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // A record may not cross a sector boundary, so parse is handed only what is left of the
    // current sector. With 2048-byte sectors, pos 2000 gives an end of 2048 and pos 2048 gives
    // 4096, or the directory's size if that is smaller.
    const std::size_t sector_end = std::min<std::size_t>((pos / kSectorSize + 1) * kSectorSize, bytes.size());
    if (bytes[pos] == 0) {  // zero padding up to the next sector
      pos = sector_end;
      continue;
    }
    auto record = DirRecord::parse(ByteView(bytes).subspan(pos, sector_end - pos));
    if (!record) {
      return std::unexpected(where(DataError::format(
          fmt::format("at byte 0x{:x}: {}", std::uint64_t{dir.sector} * kSectorSize + pos,
                      record.error().text()))));
    }
    // Parse has accepted this length as at least 34 and within the sector, so the loop moves
    // forward and stays in bounds.
    pos += bytes[pos];
    if (!record->is_self() && !record->is_parent()) records.push_back(std::move(*record));
  }
  return records;
}

// Lists every entry below the root, but not the root itself. Pending folders are kept on a stack,
// so the last subfolder found is listed first, and a folder's entry comes before its contents. An
// error in any folder ends the walk without a partial result.
DataResult<std::vector<Entry>> Image::walk() const {
  std::vector<Entry> out;
  std::vector<Entry> folders{impl_->root};
  std::unordered_set<std::uint32_t> seen{impl_->root.sector};
  while (!folders.empty()) {
    Entry dir = std::move(folders.back());
    folders.pop_back();
    auto records = list(dir);
    if (!records) return std::unexpected(records.error());
    for (auto& r : *records) {
      Entry e{join(dir.path, plain_name(r.name)), r.sector, r.size, r.is_dir};
      if (e.is_dir) {
        // A folder that points back at one already listed would loop forever.
        if (!seen.insert(e.sector).second) {
          kLog.warn("{}: folder at sector {} listed twice; not followed", e.path, e.sector);
          out.push_back(std::move(e));
          continue;
        }
        // Copied, not moved, because the same entry is also added to the result below.
        folders.push_back(e);
      }
      out.push_back(std::move(e));
    }
  }
  return out;
}

// Goes down one folder per path part, ignoring ASCII case and version suffixes; the first matching
// record wins. The resulting path carries the disc's spelling rather than the caller's. An empty
// path gives the root, and a path that continues below a file is not found.
DataResult<Entry> Image::find(std::string_view path) const {
  Entry at = impl_->root;
  for (std::string_view part : split_path(path)) {
    if (!at.is_dir) return std::unexpected(DataError::not_found(std::string(path)));
    auto records = list(at);
    if (!records) return std::unexpected(records.error());
    const std::string want = plain_name(part);
    auto it = std::find_if(records->begin(), records->end(),
                           [&](const DirRecord& r) { return same_name(plain_name(r.name), want); });
    if (it == records->end()) return std::unexpected(DataError::not_found(std::string(path)));
    at = Entry{join(at.path, plain_name(it->name)), it->sector, it->size, it->is_dir};
  }
  return at;
}

DataResult<std::size_t> Image::read_range_into(const Entry& file, std::uint64_t offset,
                                               std::span<std::uint8_t> out) const {
  if (auto r = impl_->check_extent(file); !r) return std::unexpected(r.error());
  // Besides giving an empty read at or past the end, this keeps the subtraction below from
  // wrapping. For a 100-byte file, offset 90 and a 64-byte buffer, 10 bytes are read.
  if (offset >= file.size) return std::size_t{0};
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), file.size - offset));
  if (auto r = impl_->read_exact(std::uint64_t{file.sector} * kSectorSize + offset, out.first(n)); !r) {
    return std::unexpected(r.error());
  }
  return n;
}

DataResult<std::vector<std::uint8_t>> Image::read_range(const Entry& file, std::uint64_t offset,
                                                        std::uint64_t length) const {
  // read_range_into checks the extent again, but it has to be checked here too, before a size
  // taken from the disc decides how much is allocated.
  if (auto r = impl_->check_extent(file); !r) return std::unexpected(r.error());
  if (offset >= file.size) return std::vector<std::uint8_t>{};
  std::vector<std::uint8_t> out(static_cast<std::size_t>(std::min<std::uint64_t>(length, file.size - offset)));
  auto n = read_range_into(file, offset, out);
  if (!n) return std::unexpected(n.error());
  return out;
}

}  // namespace tovel::iso
