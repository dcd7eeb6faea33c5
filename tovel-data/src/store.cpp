#include "tovel/data/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "tovel/data/chunk_store.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/fatal.h"

namespace tovel::store {
namespace {

constexpr std::string_view kTablesFolder = "TOVEL/TABLES";

std::string file_name(Group group) { return fmt::format("{}.bin", group_name(group)); }

// A whole file, or the system's words for why not. A folder fails on its first read.
std::expected<std::vector<std::uint8_t>, std::string> read_whole(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  std::vector<std::uint8_t> out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t block[65536];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return std::unexpected(std::string(std::strerror(error)));
    }
    if (n == 0) break;
    out.insert(out.end(), block, block + n);
  }
  ::close(fd);
  return out;
}

// The container's and its chunk store's device, inode, size and change time; none when
// either is missing, which leaves the failure to the open.
std::optional<std::array<std::uint64_t, 8>> identity(const std::filesystem::path& container,
                                                     const std::filesystem::path& chunks) {
  std::array<std::uint64_t, 8> out{};
  const char* const files[] = {container.c_str(), chunks.c_str()};
  for (std::size_t i = 0; i < 2; ++i) {
    struct stat st {};
    if (::stat(files[i], &st) != 0) return std::nullopt;
    out[4 * i] = static_cast<std::uint64_t>(st.st_dev);
    out[4 * i + 1] = static_cast<std::uint64_t>(st.st_ino);
    out[4 * i + 2] = static_cast<std::uint64_t>(st.st_size);
    out[4 * i + 3] =
        static_cast<std::uint64_t>(st.st_ctim.tv_sec) * 1000000000u + static_cast<std::uint64_t>(st.st_ctim.tv_nsec);
  }
  return out;
}

bool is_regular(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);  // follows a symbolic link
}

}  // namespace

Store::Store(Path source_root) : source_root_(std::move(source_root)) {
  source_ = [this](Volume volume, Group group) { return read_from_disc_or_dev(volume, group); };
}

Store::~Store() = default;

void Store::set_disc(Volume volume, std::optional<Path> path) {
  std::shared_ptr<const Registered> disc;
  if (path) {
    Path chunks = path->parent_path() / ChunkStore::kFileName;
    disc = std::make_shared<const Registered>(Registered{std::move(*path), std::move(chunks)});
  }
  std::lock_guard lock(registry_);
  discs_[volume.index()] = std::move(disc);
}

std::shared_ptr<const Store::Registered> Store::registered(Volume volume) const {
  std::lock_guard lock(registry_);
  return discs_[volume.index()];
}

std::optional<Store::Path> Store::disc(Volume volume) const {
  if (auto disc = registered(volume)) return disc->path;
  return std::nullopt;
}

Volume Store::current_volume(Group group) const {
  {
    std::lock_guard lock(registry_);
    for (std::size_t i = 0; i < discs_.size(); ++i)
      if (discs_[i]) return Volume::from_index(static_cast<unsigned>(i));
  }
  for (Volume v : Volume::all())
    if (is_regular(dev_tables_dir(v) / file_name(group))) return v;
  return Volume::from_index(0);
}

Store::Path Store::dev_tables_dir(Volume volume) const {
  return source_root_ / "work" / "data" / std::string(volume.stem()) / "TABLES";
}

DataResult<std::shared_ptr<const DiscSource>> Store::opened_disc(Volume volume) const {
  auto disc = registered(volume);
  if (!disc) fatal(fmt::format("{} has no disc registered to open", volume.title()));
  return open_disc(volume, disc);
}

// Opening a container parses its whole table of entries, which costs more than reading
// a group; so a container stays open for the next group while its files are unchanged.
// Groups of one store fill on several threads at once: the open source is shared under
// a pointer, and its reads are positioned reads with their own state per call.
DataResult<std::shared_ptr<const DiscSource>> Store::open_disc(Volume volume,
                                                               const std::shared_ptr<const Registered>& disc) const {
  const auto files = identity(disc->path, disc->chunks);
  std::lock_guard lock(opening_);
  std::optional<Opened>& slot = opened_[volume.index()];
  if (files && slot && (slot->disc == disc || slot->disc->path == disc->path) && slot->files == *files)
    return slot->source;
  slot.reset();
  auto source = DiscSource::open(disc->path);
  if (!source) return std::unexpected(std::move(source.error()));
  auto shared = std::make_shared<const DiscSource>(std::move(*source));
  // An image is not kept: it opens cheaply, and its port folder is found anew at each
  // open. Nor is a container whose files were not seen before the open.
  if (files && shared->is_container()) slot = Opened{disc, *files, shared};
  return shared;
}

GroupBytes Store::read_from_disc_or_dev(Volume volume, Group group) const {
  if (auto disc = registered(volume)) {
    const std::string inner = fmt::format("{}/{}.bin", kTablesFolder, group_name(group));
    auto source = open_disc(volume, disc);
    if (!source) return std::unexpected(fmt::format("{}: {}", disc->path.string(), source.error().display()));
    auto bytes = (*source)->read(inner);
    if (!bytes) return std::unexpected(fmt::format("{} {}: {}", disc->path.string(), inner, bytes.error().display()));
    return std::move(*bytes);
  }
  const Path file = dev_tables_dir(volume) / file_name(group);
  auto bytes = read_whole(file);
  if (!bytes) {
    // This project has one program: its build makes the tables, and a build's port data
    // holds them ready to copy.
    return std::unexpected(fmt::format(
        "{}: {}: {}'s tables are made by tovel-quodle --build from the disc image, or copied here from a build's "
        "port data",
        file.string(), bytes.error(), volume.title()));
  }
  return std::move(*bytes);
}

GroupBytes Store::read_group_bytes_checked(Volume volume, Group group) const { return source_(volume, group); }

std::vector<std::uint8_t> Store::read_group_bytes(Volume volume, Group group) const {
  auto bytes = read_group_bytes_checked(volume, group);
  if (!bytes) fatal(bytes.error());
  return std::move(*bytes);
}

void Store::set_byte_source(ByteSource source) { source_ = std::move(source); }

void Store::forget_groups_for_tests() {
  for (auto& cells : cells_) {
    for (Cell& c : cells) {
      std::lock_guard lock(c.filling);
      c.filled.store(nullptr, std::memory_order_release);
      if (c.owned) forgotten_.push_back(std::move(c.owned));
    }
  }
}

std::expected<LoadedGroup, std::string> decode_group(std::vector<std::uint8_t> bytes, std::string context,
                                                     const Decoder& decoder) {
  bytes.shrink_to_fit();
  TableReader reader(std::move(context), bytes);
  const void* record = nullptr;
  std::shared_ptr<const void> owner = decoder.make(reader, decoder.read, record);
  if (reader.stop()) return std::unexpected(*reader.stop());
  if (reader.position() != bytes.size())
    return std::unexpected(fmt::format("{}: {} bytes left over", reader.context(), bytes.size() - reader.position()));
  // Moving the vector keeps its buffer, so the record's texts still view into it.
  return LoadedGroup{decoder.tag, record, std::move(owner), std::move(bytes)};
}

std::expected<const LoadedGroup*, std::string> Store::fill(Group g, Volume volume, const Decoder& decode) {
  Cell& c = cell(g, volume.index());
  if (const LoadedGroup* loaded = c.filled.load(std::memory_order_acquire)) return loaded;
  // Callers of the same cell wait here for the first one; other cells fill in parallel.
  std::lock_guard lock(c.filling);
  if (const LoadedGroup* loaded = c.filled.load(std::memory_order_relaxed)) return loaded;
  auto bytes = read_group_bytes_checked(volume, g);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto loaded = decode_group(std::move(*bytes), fmt::format("{}'s {}", volume.title(), group_name(g)), decode);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  c.owned = std::make_unique<LoadedGroup>(std::move(*loaded));
  c.filled.store(c.owned.get(), std::memory_order_release);
  return c.owned.get();
}

std::expected<const LoadedGroup*, std::string> Store::fill_current(Group g, const Decoder& decode) {
  Cell& c = cell(g, kCurrent);
  if (const LoadedGroup* loaded = c.filled.load(std::memory_order_acquire)) return loaded;
  std::lock_guard lock(c.filling);
  if (const LoadedGroup* loaded = c.filled.load(std::memory_order_relaxed)) return loaded;
  // The current cell's lock is held while the per-volume cell fills: the only nesting.
  auto loaded = fill(g, current_volume(g), decode);
  if (!loaded) return loaded;
  c.filled.store(*loaded, std::memory_order_release);
  return loaded;
}

const LoadedGroup* Store::or_stop(std::expected<const LoadedGroup*, std::string> loaded) {
  if (!loaded) fatal(loaded.error());
  return *loaded;
}

void Store::wrong_type() { fatal(kWrongType); }

Store& instance() {
  // Made once and never deleted: no exit-time destructor may free a record that the
  // audio thread is still reading while main returns.
  static Store* const store = [] {
    std::error_code ec;
    auto root = std::filesystem::weakly_canonical(TOVEL_SOURCE_ROOT, ec);
    return new Store(ec ? std::filesystem::path(TOVEL_SOURCE_ROOT) : root);
  }();
  return *store;
}

void set_disc(Volume volume, std::optional<std::filesystem::path> path) { instance().set_disc(volume, std::move(path)); }
Volume current_volume(Group group) { return instance().current_volume(group); }
std::filesystem::path dev_tables_dir(Volume volume) { return instance().dev_tables_dir(volume); }
std::vector<std::uint8_t> read_group_bytes(Volume volume, Group group) {
  return instance().read_group_bytes(volume, group);
}

}  // namespace tovel::store
