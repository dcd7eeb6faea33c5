/*
 * Supplies the inputs that tests read: scratch folders per process, repeatable byte patterns, and
 * ISO images made in two ways. IsoTree collects files and has xorriso build an image from a
 * staging folder, while RawIso sets the bytes in memory, which leaves the layout to the test. The
 * GCMN helpers fit together: the same bytes can go on a disc through series_disc and, as length
 * and hash, into the row that known_disc_line prints.
 */
#include "iso_builder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "tovel/data/bytes.h"

namespace tovel::test {

bool tool_available(std::string_view tool) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest(path);
  while (!rest.empty()) {
    auto colon = rest.find(':');
    std::filesystem::path dir(std::string(rest.substr(0, colon)));
    if (::access((dir / std::string(tool)).c_str(), X_OK) == 0) return true;
    // On the last entry find gives npos, so substr has already taken all that was left.
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

namespace {

// The scratch folders of this process, removed when it ends: ctest runs the tests of one
// binary as parallel processes, which must not share a folder. A forked child (a death
// test) inherits the folder's name and the exit handler; it gets a folder of its own if
// it asks for one and removes only that, so a child's exit never takes the files that
// the suites after it still read (a disc made once for the whole program).
struct ProcessScratch {
  std::filesystem::path path;
  pid_t owner = 0;
};
ProcessScratch& process_scratch() {
  static ProcessScratch scratch;
  return scratch;
}

void remove_process_scratch() {
  const ProcessScratch& s = process_scratch();
  std::error_code ec;
  if (!s.path.empty() && s.owner == ::getpid()) std::filesystem::remove_all(s.path, ec);
}

}  // namespace

// base counts only when the process folder is first set; later calls in that process reuse the
// path whatever base they pass. Asking for the same name again empties the folder given out
// before.
std::filesystem::path scratch_dir_in(const std::filesystem::path& base, std::string_view name) {
  ProcessScratch& s = process_scratch();
  if (s.owner != ::getpid()) {
    // The handler is inherited across a fork, so it is registered once.
    if (s.owner == 0) std::atexit(remove_process_scratch);
    s.owner = ::getpid();
    s.path = base / fmt::format("p{}", s.owner);
  }
  std::filesystem::path dir = s.path / std::string(name);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  return dir;
}

Bytes pattern_bytes(std::size_t n, std::uint32_t seed, bool compressible) {
  Bytes out(n);
  // The xorshift step below could never leave a zero state. The seed is 32 bits wide and can't
  // clear the constant's upper half, so x doesn't start at 0.
  std::uint64_t x = 0x9E3779B97F4A7C15ULL ^ seed;
  static constexpr std::string_view kWords[] = {"field ", "dungeon ", "gate ", "party ", "quest ", "town "};
  for (std::size_t i = 0; i < n;) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    if (compressible) {
      for (char c : kWords[x % 6]) {
        if (i >= n) break;
        out[i++] = static_cast<std::uint8_t>(c);
      }
    } else {
      for (int k = 0; k < 8 && i < n; ++k) out[i++] = static_cast<std::uint8_t>(x >> (8 * k));
    }
  }
  return out;
}

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Adding a path twice keeps both entries; write stages them in order, so the later bytes win.
void IsoTree::file(std::string path, Bytes bytes) { files_.emplace_back(std::move(path), std::move(bytes)); }
void IsoTree::remove(std::string_view path) {
  std::erase_if(files_, [&](const auto& f) { return f.first == path; });
}
void IsoTree::text(std::string path, std::string_view text) { file(std::move(path), text_bytes(text)); }
void IsoTree::folder(std::string path) { folders_.push_back(std::move(path)); }

// Clears the staging folder before and after the run, so files left by an earlier run can't get
// onto the disc.
std::expected<void, std::string> IsoTree::write(const std::filesystem::path& image) const {
  const std::filesystem::path stage = image.string() + ".stage";
  std::error_code ec;
  std::filesystem::remove_all(stage, ec);
  std::filesystem::create_directories(stage);
  for (const auto& f : folders_) std::filesystem::create_directories(stage / f);
  for (const auto& [path, bytes] : files_) write_file(stage / path, bytes);

  std::vector<std::string> args = {"xorriso", "-as", "mkisofs", "-quiet", "-iso-level", "2",
                                   "-V", label_, "-o", image.string()};
  // Position 4 is past the "-as mkisofs" pair, which makes xorriso take mkisofs options.
  if (!rock_ridge_) args.insert(args.begin() + 4, "--norock");
  args.push_back(stage.string());
  // argv points into the strings of args, so it is built only once args has its final content.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string log = image.string() + ".log";
  pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // The tool's chatter goes to a log beside the image, read back only on failure.
    if (std::freopen(log.c_str(), "w", stdout) == nullptr) _exit(126);
    // Appends, because opening with "w" again would empty the log that stdout goes to.
    if (std::freopen(log.c_str(), "a", stderr) == nullptr) _exit(126);
    ::execvp("xorriso", argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers inherited
    // from the test process.
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::filesystem::remove_all(stage, ec);
  // status is the raw wait status, so on Linux an exit code of 127 shows as 32512 in the message.
  // After a failure the log stays on disk.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Bytes said = read_file(log);
    return std::unexpected(fmt::format("xorriso failed (status {}) writing {}: {}", status, image.string(),
                                       std::string(said.begin(), said.end())));
  }
  std::filesystem::remove(log, ec);
  return {};
}

IsoTree series_disc(std::string_view serial, const Bytes& gcmn) {
  IsoTree tree;
  tree.text("SYSTEM.CNF", fmt::format("BOOT2 = cdrom0:\\{};1\r\nVER = 1.00\r\nVMODE = NTSC\r\n", serial));
  tree.file(std::string(serial), pattern_bytes(4096, 7));
  tree.file("DATA/GCMN.PRG", gcmn);
  tree.file("DATA/DATA.BIN", pattern_bytes(20000, 11, true));
  return tree;
}

// Length and seed both follow the volume: index 0 gives 3000 bytes from seed 100, index 2 gives
// 4000 from seed 102.
Bytes synthetic_gcmn(Volume v) { return pattern_bytes(3000 + 500 * v.index(), 100 + v.index()); }

GcmnRow gcmn_row_for(Volume v, const Bytes& gcmn) { return GcmnRow{v, gcmn.size(), fnv1a64(gcmn)}; }

// Volumes count from 1 in the line, a missing length prints as 0, and the hash is hex without a
// prefix.
std::string known_disc_line(const GcmnRow& row) {
  return fmt::format("{} {} {:x}\n", row.volume.index() + 1, row.length.value_or(0), row.hash);
}

RawIso::RawIso(std::uint32_t sectors) : bytes_(std::size_t{sectors} * 2048, 0) {}

// An ISO 9660 directory record, with sector and size stored little-endian and then big-endian:
// sector 18 is 12 00 00 00 00 00 00 12 in hex. An 8-byte name gives 33 + 8 = 41, rounded up to 42.
// The length is kept in one byte, so names must stay below 222 bytes.
Bytes RawIso::record(std::string_view name, std::uint32_t sector, std::uint32_t size, bool is_dir) {
  std::size_t length = 33 + name.size();
  length += length & 1;  // records have even lengths
  Bytes r(length, 0);
  r[0] = static_cast<std::uint8_t>(length);
  le::store32(r.data() + 2, sector);
  for (int i = 0; i < 4; ++i) r[6 + i] = static_cast<std::uint8_t>(sector >> (24 - 8 * i));
  le::store32(r.data() + 10, size);
  for (int i = 0; i < 4; ++i) r[14 + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
  r[25] = is_dir ? 0x02 : 0x00;
  le::store16(r.data() + 28, 1);
  r[32] = static_cast<std::uint8_t>(name.size());
  std::memcpy(r.data() + 33, name.data(), name.size());
  return r;
}

// Writes into sectors 16 and 17 without growing the image, so it must already have at least 18
// sectors. The volume size is taken from the image as it is now; a later put that extends it isn't
// counted.
void RawIso::descriptor(const Bytes& root_record, std::string_view label) {
  const std::size_t at = 16 * 2048;
  bytes_[at] = 1;
  std::memcpy(bytes_.data() + at + 1, "CD001", 5);
  bytes_[at + 6] = 1;
  std::memset(bytes_.data() + at + 40, ' ', 32);
  std::memcpy(bytes_.data() + at + 40, label.data(), std::min<std::size_t>(label.size(), 32));
  le::store32(bytes_.data() + at + 80, static_cast<std::uint32_t>(bytes_.size() / 2048));
  le::store16(bytes_.data() + at + 128, 2048);
  std::memcpy(bytes_.data() + at + 156, root_record.data(), std::min<std::size_t>(root_record.size(), 34));
  bytes_[at + 2048] = 255;  // the set terminator in sector 17
  std::memcpy(bytes_.data() + at + 2049, "CD001", 5);
}

// Packs the records end to end and adds no padding where one would cross into the next sector.
void RawIso::folder(std::uint32_t sector, const std::vector<Bytes>& records) {
  std::uint64_t at = std::uint64_t{sector} * 2048;
  for (const Bytes& r : records) {
    put(at, r);
    at += r.size();
  }
}

// Grows the image when needed, with zeros in the gap: 10 bytes put at 5000 in a 4096-byte image
// make it 5010 bytes long.
void RawIso::put(std::uint64_t offset, const Bytes& bytes) {
  if (offset + bytes.size() > bytes_.size()) bytes_.resize(offset + bytes.size(), 0);
  std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
}

void RawIso::write(const std::filesystem::path& path) const { write_file(path, bytes_); }

}  // namespace tovel::test
