/*
 * Gives one way to read a disc, whether it is a plain image or a container whose files are cut
 * into chunks kept in a store beside it. find turns a path into a DiscFile and read_range fetches
 * bytes for it; read and read_at are built on those two. On an image, paths under TOVEL/ lead to a
 * folder on the host, which is chosen by the disc's volume. The volume is worked out from
 * DATA/GCMN.PRG and remembered both in the object and for the whole process.
 */
#include "tovel/data/disc_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>

#include <fmt/format.h>

#include "tovel/data/chunk_store.h"
#include "tovel/data/datadir.h"
#include "tovel/data/gcmn.h"
#include "tovel/data/iso.h"
#include "tovel/data/pack.h"

namespace tovel {
namespace {

constexpr std::string_view kPortPrefix = "TOVEL";

// The prefix has to be upper case already, since only `s` is folded, and only its ASCII letters:
// "slus_x" starts with "SLUS_".
bool starts_folded(std::string_view s, std::string_view upper_prefix) {
  if (s.size() < upper_prefix.size()) return false;
  for (std::size_t i = 0; i < upper_prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != upper_prefix[i]) return false;
  }
  return true;
}

// The components of a path under "TOVEL/", or none when it is not a port path.
std::optional<std::vector<std::string_view>> port_components(std::string_view path) {
  // The first component must match in full, so TOVELX/a is no port path. "tovel/VERSION" gives
  // {VERSION}, and "TOVEL" alone an empty list, which stands for the folder itself. The views
  // point into `path`, which has to outlive them.
  auto parts = iso::split_path(path);
  if (parts.empty() || parts[0].size() != kPortPrefix.size() || !starts_folded(parts[0], kPortPrefix)) {
    return std::nullopt;
  }
  parts.erase(parts.begin());
  return parts;
}

DataResult<std::vector<std::uint8_t>> read_port_file(const std::filesystem::path& file, std::uint64_t offset,
                                                     std::uint64_t length) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected(DataError::io(fmt::format("{}: {}", file.string(), std::strerror(errno))));
  in.seekg(0, std::ios::end);
  const std::uint64_t size = static_cast<std::uint64_t>(in.tellg());
  // Reading at or past the end gives no bytes and no error. Otherwise the length is cut to what is
  // left: 10 bytes, offset 8 and length 5 give 2 bytes.
  if (offset >= size) return std::vector<std::uint8_t>{};
  std::vector<std::uint8_t> out(static_cast<std::size_t>(std::min(length, size - offset)));
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // The size was taken a moment earlier, so a file that shrinks in between is reported instead of
  // being returned with a tail of zeros.
  if (static_cast<std::size_t>(in.gcount()) != out.size()) {
    return std::unexpected(DataError::io(fmt::format("{}: cut short while read", file.string())));
  }
  return out;
}

// Which volume an image or a container is, worked out once per process: a story start or
// a session opens the same disc at every scene switch, and each answer otherwise reads and
// hashes all of its DATA/GCMN.PRG (megabytes, and through the chunks for a container). An
// answer is kept while the file, the place and size of that file in it, its first bytes
// (and a container's digest of it) and the table of known discs are unchanged; file times
// are coarse, so the head and place tell a disc written anew within one tick apart.
struct VolumeKey {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  std::uint32_t gcmn_sector = 0, gcmn_size = 0;
  std::uint64_t head_hash = 0;
  Digest digest{};  // a container's BLAKE3 of the file; zero for an image
  std::uint64_t generation = 0;

  // Compares every member, so a member added to the key takes part without further work.
  bool operator==(const VolumeKey&) const = default;
};

constexpr std::size_t kVolumeMemoSize = 16;
constexpr std::uint64_t kHeadBytes = 4096;

// Guards the list below, which all DiscSource objects in the process share.
std::mutex g_volume_memo_mutex;
std::vector<std::pair<VolumeKey, Volume>> g_volume_memo;

std::optional<Volume> remembered_volume(const VolumeKey& key) {
  std::lock_guard lock(g_volume_memo_mutex);
  for (const auto& [k, v] : g_volume_memo)
    if (k == key) return v;
  return std::nullopt;
}

void remember_volume(const VolumeKey& key, Volume volume) {
  std::lock_guard lock(g_volume_memo_mutex);
  // The entry added first goes, however recently it was used: a 17th disc pushes out the 1st.
  if (g_volume_memo.size() >= kVolumeMemoSize) g_volume_memo.erase(g_volume_memo.begin());
  g_volume_memo.emplace_back(key, volume);
}

// Reads no more than the first 4096 bytes of the file. Nothing is returned when any part of the
// key cannot be had; volume() then still works out its answer but does not remember it for the
// process.
std::optional<VolumeKey> volume_key(const DiscSource& source, const Pack* pack) {
  struct stat st {};
  if (::stat(source.path().c_str(), &st) != 0) return std::nullopt;
  auto gcmn = source.find("DATA/GCMN.PRG");
  if (!gcmn) return std::nullopt;
  auto head = source.read_range(*gcmn, 0, kHeadBytes);
  if (!head) return std::nullopt;
  VolumeKey key;
  key.path = source.path().string();
  key.device = st.st_dev;
  key.inode = st.st_ino;
  key.size = st.st_size;
  key.modified_ns = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  key.gcmn_sector = gcmn->sector;
  key.gcmn_size = gcmn->size;
  key.head_hash = fnv1a64(*head);
  if (pack) {
    // The digest covers the file's whole content, so a container's key does not rest on the head
    // alone.
    const PackEntry* entry = pack->find("DATA/GCMN.PRG");
    if (!entry) return std::nullopt;
    key.digest = entry->digest;
  }
  key.generation = known_gcmn_generation();
  return key;
}

}  // namespace

// open_image fills `image` alone, and opening a container fills `pack` and `store` together. The
// methods test `pack` and take `image` for granted otherwise.
struct DiscSource::Impl {
  Path path;
  std::optional<iso::Image> image;
  std::optional<Pack> pack;
  std::optional<ChunkStore> store;
  bool refuse_boot = false;

  mutable std::mutex mutex;  // guards the two cached answers below
  mutable std::optional<Volume> volume;
  // Tells a port folder not yet looked for from one looked for and found to be none.
  mutable bool port_known = false;
  mutable std::optional<Path> port;

  // The lock is let go before volume() is called, because that takes the same mutex, which is not
  // recursive. volume() reads a path outside TOVEL/, so it does not come back here. A failed
  // search is kept as none and not tried again.
  std::optional<Path> port_folder(const DiscSource& self) const {
    if (pack) return std::nullopt;
    {
      std::lock_guard lock(mutex);
      if (port_known) return port;
    }
    std::optional<Path> found;
    if (auto root = DataDir::root()) {
      if (auto v = self.volume()) found = *root / "data" / std::string(v->stem());
    }
    std::lock_guard lock(mutex);
    // A folder given through set_port_folder while the search ran is kept; the one found here is
    // then dropped.
    if (!port_known) {
      port_known = true;
      port = found;
    }
    return port;
  }

  DataResult<std::vector<std::uint8_t>> read_container(const DiscFile& file, std::uint64_t offset,
                                                       std::uint64_t length) const {
    const PackEntry* entry = pack->find(file.path);
    if (!entry) return std::unexpected(DataError::not_found(file.path));
    // Turning away an offset past the end first keeps the subtraction below from wrapping, and
    // cutting the length to the rest keeps `end` from overflowing for a huge length.
    if (offset >= entry->size) return std::vector<std::uint8_t>{};
    const std::uint64_t end = offset + std::min<std::uint64_t>(length, entry->size - offset);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(end - offset));
    // The first chunk that holds `offset`: the last whose start is not past it.
    auto it = std::upper_bound(entry->starts.begin(), entry->starts.end(), offset);
    // With starts 0, 100, 200 and offset 150, upper_bound stops at index 2 and the wanted chunk is
    // 1. This needs sorted starts with the first at 0, or the subtraction would go below zero.
    std::size_t i = static_cast<std::size_t>(it - entry->starts.begin()) - 1;
    std::vector<std::uint8_t> scratch;
    for (; i < entry->chunks.size() && entry->starts[i] < end; ++i) {
      const ChunkRef& ref = entry->chunks[i];
      const std::uint64_t c0 = entry->starts[i], c1 = c0 + ref.raw;
      // The part of this chunk that was asked for. For bytes 150 to 230 with chunks of 100, chunk
      // 1 gives 150 to 200, placed at 0 in `out`, and chunk 2 gives 200 to 230, placed at 50.
      const std::uint64_t from = std::max(c0, offset), to = std::min(c1, end);
      std::uint8_t* dest = out.data() + (from - offset);
      if (from == c0 && to == c1) {  // the whole chunk lands in place
        if (auto r = store->read_into(ref, {dest, ref.raw}); !r) return std::unexpected(r.error());
        continue;
      }
      // A chunk is read whole even when only part of it is wanted, so it goes through a buffer
      // first. Chunks that follow one another can be partial only at the two ends of the range.
      scratch.resize(ref.raw);
      if (auto r = store->read_into(ref, scratch); !r) return std::unexpected(r.error());
      std::memcpy(dest, scratch.data() + (from - c0), static_cast<std::size_t>(to - from));
    }
    return out;
  }
};

DiscSource::DiscSource(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defined here because unique_ptr needs the complete Impl to
// destroy it.
DiscSource::DiscSource(DiscSource&&) noexcept = default;
DiscSource& DiscSource::operator=(DiscSource&&) noexcept = default;
DiscSource::~DiscSource() = default;

// Takes the file as an image without asking whether it is a container; open() does that.
DataResult<DiscSource> DiscSource::open_image(const Path& path) {
  auto image = iso::Image::open(path);
  if (!image) return std::unexpected(image.error());
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->image = std::move(*image);
  return DiscSource(std::move(impl));
}

DataResult<DiscSource> DiscSource::open(const Path& path) {
  std::error_code ec;
  // A folder is refused first, so the caller gets a plain "is a directory" error.
  if (std::filesystem::is_directory(path, ec)) return std::unexpected(DataError::io_errno(EISDIR));
  if (!pack::is_disc_file(path)) return open_image(path);

  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(DataError::io_errno(errno));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end of the file does not set bad(), so this catches real read errors only.
  if (in.bad()) return std::unexpected(DataError::io_errno(errno));
  auto pack = Pack::parse(bytes);
  if (!pack) return std::unexpected(pack.error());
  // The chunk store is looked for in the container's own folder, so the two have to be moved
  // together.
  auto store = ChunkStore::open(path.parent_path() / ChunkStore::kFileName);
  if (!store) return std::unexpected(store.error());
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->pack = std::move(*pack);
  impl->store = std::move(*store);
  return DiscSource(std::move(impl));
}

const DiscSource::Path& DiscSource::path() const { return impl_->path; }
bool DiscSource::is_container() const { return impl_->pack.has_value(); }

std::optional<DiscSource::Path> DiscSource::port_folder() const { return impl_->port_folder(*this); }

// Giving none also counts as an answer: paths under TOVEL/ are then not found, and no search is
// made. A container ignores the setting, as port_folder() gives none for it.
void DiscSource::set_port_folder(std::optional<Path> folder) {
  std::lock_guard lock(impl_->mutex);
  impl_->port_known = true;
  impl_->port = std::move(folder);
}

void DiscSource::refuse_boot_executable(bool refuse) { impl_->refuse_boot = refuse; }

// The order matters: the boot executable is refused for images and containers alike, a container
// then answers every path from its own entries, TOVEL/ ones included, and only an image looks to
// the port folder.
DataResult<DiscFile> DiscSource::find(std::string_view path) const {
  const auto parts = iso::split_path(path);
  if (impl_->refuse_boot && !parts.empty() && starts_folded(parts[0], "SLUS_")) {
    return std::unexpected(
        DataError::not_found(fmt::format("{}: the port does not read the boot executable", path)));
  }
  if (impl_->pack) {
    const PackEntry* e = impl_->pack->find(path);
    if (!e) return std::unexpected(DataError::not_found(std::string(path)));
    return DiscFile{e->path, e->sector, e->size, e->is_dir};
  }
  if (auto port = port_components(path)) {
    auto folder = port_folder();
    // Only plain names below the port folder: nothing may lead out of it.
    bool plain = std::none_of(port->begin(), port->end(), [](std::string_view p) { return p == "." || p == ".."; });
    if (!folder || !plain) return std::unexpected(DataError::not_found(std::string(path)));
    std::filesystem::path file = *folder;
    // The path is rebuilt with the prefix in upper case, so "tovel/a" is reported as "TOVEL/a";
    // the names after it keep their case, which the host's file system may tell apart.
    std::string inner = std::string(kPortPrefix);
    for (std::string_view p : *port) {
      file /= std::string(p);
      inner += "/";
      inner += p;
    }
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
      // A missing file is an ordinary "not found", kept apart from trouble such as denied access.
      if (errno == ENOENT || errno == ENOTDIR) return std::unexpected(DataError::not_found(std::string(path)));
      return std::unexpected(DataError::io(fmt::format("{}: {}", file.string(), std::strerror(errno))));
    }
    // DiscFile holds the size in 32 bits, and the cast below would silently drop the rest.
    if (static_cast<std::uint64_t>(st.st_size) > 0xFFFFFFFFu) {
      return std::unexpected(DataError::format(fmt::format("{}: larger than 4 GiB", file.string())));
    }
    // A host file has no place on the disc; read_range knows it by its path and not by this
    // sector.
    return DiscFile{inner, kPortSector, static_cast<std::uint32_t>(st.st_size), S_ISDIR(st.st_mode)};
  }
  auto e = impl_->image->find(path);
  if (!e) return std::unexpected(e.error());
  return DiscFile{e->path, e->sector, e->size, e->is_dir};
}

DataResult<std::vector<std::uint8_t>> DiscSource::read_range(const DiscFile& file, std::uint64_t offset,
                                                             std::uint64_t length) const {
  // Chooses the container, port folder or image anew from the path, so `file` should come from
  // this same source.
  if (file.is_dir) return std::unexpected(DataError::format(fmt::format("{}: a folder, not a file", file.path)));
  if (impl_->pack) return impl_->read_container(file, offset, length);
  if (auto port = port_components(file.path)) {
    auto folder = port_folder();
    if (!folder) return std::unexpected(DataError::not_found(file.path));
    std::filesystem::path p = *folder;
    for (std::string_view part : *port) p /= std::string(part);
    return read_port_file(p, offset, length);
  }
  return impl_->image->read_range(iso::Entry{file.path, file.sector, file.size, false}, offset, length);
}

DataResult<std::vector<std::uint8_t>> DiscSource::read(std::string_view path) const {
  auto file = find(path);
  if (!file) return std::unexpected(file.error());
  return read_range(*file, 0, file->size);
}

DataResult<std::vector<std::uint8_t>> DiscSource::read_at(std::string_view path, std::uint64_t offset,
                                                          std::uint64_t length) const {
  auto file = find(path);
  if (!file) return std::unexpected(file.error());
  // An offset equal to the size is allowed; only one beyond it is an error.
  if (offset > file->size) {
    return std::unexpected(DataError::format(fmt::format("{}: offset {} is past the end", path, offset)));
  }
  return read_range(*file, offset, length);
}

// Lists what the disc itself holds; for an image, the files of the port folder are not among them.
DataResult<std::vector<DiscFile>> DiscSource::walk() const {
  std::vector<DiscFile> out;
  if (impl_->pack) {
    out.reserve(impl_->pack->entries().size());
    for (const PackEntry& e : impl_->pack->entries()) out.push_back({e.path, e.sector, e.size, e.is_dir});
    return out;
  }
  auto entries = impl_->image->walk();
  if (!entries) return std::unexpected(entries.error());
  out.reserve(entries->size());
  for (auto& e : *entries) out.push_back({std::move(e.path), e.sector, e.size, e.is_dir});
  return out;
}

DataResult<std::string> DiscSource::label() const {
  if (impl_->pack) return impl_->pack->name();
  return impl_->image->label();
}

// Tries this object's answer, then the process's, and only then reads the whole file. The lock is
// not held while reading, so two threads may both do the work and store their answers in turn.
// Errors are not kept, so the next call tries again.
DataResult<Volume> DiscSource::volume() const {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->volume) return *impl_->volume;
  }
  // The key is taken before the file is identified. Should the table of known discs change in
  // between, the answer is filed under the old generation and later lookups miss it.
  std::optional<VolumeKey> key = volume_key(*this, impl_->pack ? &*impl_->pack : nullptr);
  if (key) {
    if (auto v = remembered_volume(*key)) {
      std::lock_guard lock(impl_->mutex);
      impl_->volume = *v;
      return *v;
    }
  }
  auto bytes = read("DATA/GCMN.PRG");
  if (!bytes) return std::unexpected(bytes.error());
  auto v = gcmn_volume(*bytes);
  if (!v) return std::unexpected(v.error());
  if (key) remember_volume(*key, *v);
  std::lock_guard lock(impl_->mutex);
  impl_->volume = *v;
  return *v;
}

// A missing, unreadable or non-UTF-8 file counts as a different version. Space around the file's
// text is dropped, so "1.2" with a line end matches "1.2"; `version` itself is compared as given.
bool DiscSource::port_version(std::string_view version) const {
  auto bytes = read("TOVEL/VERSION");
  if (!bytes || !is_utf8(*bytes)) return false;
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  // An empty file matches nothing, not even an empty `version`.
  return !text.empty() && text == version;
}

DataResult<DiscSource> open_disc_source(const std::filesystem::path& path) { return DiscSource::open(path); }

// Tells only whether the disc opens; its volume is not worked out, so an unknown disc can pass.
DataResult<void> check_disc_image(const std::filesystem::path& path) {
  auto source = DiscSource::open(path);
  if (!source) return std::unexpected(source.error());
  return {};
}

}  // namespace tovel
