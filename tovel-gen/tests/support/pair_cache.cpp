#include "pair_cache.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fmt/format.h>

namespace tovel::test {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "tovel linked output 1\n";

// Names the entry's file; two keys meeting on one name only take turns at it.
std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

void put_u64(std::string& out, std::uint64_t v) {
  for (int b = 0; b < 8; ++b) out.push_back(static_cast<char>(v >> (8 * b)));
}

std::optional<std::uint64_t> get_u64(std::string_view in, std::size_t& at) {
  if (in.size() - at < 8) return std::nullopt;
  std::uint64_t v = 0;
  for (int b = 0; b < 8; ++b) v |= std::uint64_t{static_cast<unsigned char>(in[at + b])} << (8 * b);
  at += 8;
  return v;
}

// The entry's bytes when it was made from `key` and is whole; nothing otherwise.
std::optional<Bytes> read_entry(const fs::path& file, std::string_view key) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!all.starts_with(kMagic)) return std::nullopt;
  std::size_t at = kMagic.size();
  const auto key_size = get_u64(all, at);
  if (!key_size || all.size() - at < *key_size || std::string_view(all).substr(at, *key_size) != key) return std::nullopt;
  at += *key_size;
  const auto size = get_u64(all, at);
  if (!size || all.size() - at != *size) return std::nullopt;
  return Bytes(all.begin() + static_cast<std::ptrdiff_t>(at), all.end());
}

// Written beside the entry and renamed over it: a reader sees the old entry or the whole
// new one, never a part.
bool write_entry(const fs::path& file, std::string_view key, const Bytes& bytes) {
  std::string out(kMagic);
  put_u64(out, key.size());
  out += key;
  put_u64(out, bytes.size());
  out.append(bytes.begin(), bytes.end());
  fs::path part = file;
  part += ".part";
  {
    std::ofstream o(part, std::ios::binary | std::ios::trunc);
    o.write(out.data(), static_cast<std::streamsize>(out.size()));
    o.flush();
    if (!o) return false;
  }
  std::error_code ec;
  fs::rename(part, file, ec);
  if (ec) fs::remove(part, ec);
  return !ec;
}

// An exclusive lock on a file beside the entry, released when it goes (or the process
// dies), so that suites started together compile once and the others read the result.
class EntryLock {
 public:
  explicit EntryLock(const fs::path& file) : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~EntryLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  EntryLock(const EntryLock&) = delete;
  EntryLock& operator=(const EntryLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

std::expected<Bytes, std::string> cached_output(const fs::path& cache, const std::string& key,
                                                const std::function<std::expected<Bytes, std::string>()>& make) {
  std::error_code ec;
  if (cache.empty() || (fs::create_directories(cache, ec), ec)) return make();
  const std::string name = fmt::format("{:016x}", fnv1a(key));
  const EntryLock lock(cache / (name + ".lock"));
  if (!lock.held()) return make();
  const fs::path file = cache / (name + ".elf");
  if (auto kept = read_entry(file, key)) return std::move(*kept);
  auto made = make();
  // A cache that cannot be written costs the next process a compile, not this one its result.
  if (made) (void)write_entry(file, key, *made);
  return made;
}

}  // namespace tovel::test
