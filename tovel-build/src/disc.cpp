/*
 * Works out what a disc image is and answers with one DiscCheck case. The checks run in a fixed
 * order: file size and volume descriptor, the boot serial in SYSTEM.CNF, then the hash of
 * DATA/GCMN.PRG for a serial it knows, or the file list for one it does not. Each step returns as
 * soon as it settles the verdict, so later steps may rely on what earlier ones proved. A
 * DiscRecord comes out only when serial and program name the same volume.
 */
#include "tovel/build/disc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/data/disc_source.h"

namespace tovel::disc {

std::string shown_serial(const DiscRecord& record) {
  return is_demonstration(record.hash) ? std::string(kDemonstrationName) : record.serial;
}

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The size test comes first because std::equal reads as many characters of b as a has.
bool equal_folded(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

bool white(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && white(s.front())) s.remove_prefix(1);
  while (!s.empty() && white(s.back())) s.remove_suffix(1);
  return s;
}

// Steps 1 to 4: the file's size and its descriptor, or the verdict they already give.
struct Descriptor {
  std::uint64_t image_size = 0;
  std::uint64_t fs_size = 0;
};

// A file that cannot be examined or opened is Damaged with the system's error text; one that is
// too short or lacks the signature is NotSeries.
std::variant<Descriptor, DiscCheck> read_descriptor(const std::filesystem::path& image) {
  struct stat st {};
  if (::stat(image.c_str(), &st) != 0) return DiscCheck(DiscCheck::Damaged{std::strerror(errno)});
  Descriptor d;
  d.image_size = static_cast<std::uint64_t>(st.st_size);
  int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return DiscCheck(DiscCheck::Damaged{std::strerror(errno)});
  std::uint8_t sector[2048];
  // The ISO 9660 primary volume descriptor is in sector 16, and 16 * 2048 = 32768.
  ssize_t n = ::pread(fd, sector, sizeof sector, 32768);
  ::close(fd);
  // The length is tested first, since a short read leaves part of sector unset.
  if (n != static_cast<ssize_t>(sizeof sector) || sector[0] != 1 || std::memcmp(sector + 1, "CD001", 5) != 0) {
    return DiscCheck(DiscCheck::NotSeries{});
  }
  // Block count times block size, widened first: 2097152 blocks of 2048 bytes are 4294967296,
  // which 32 bits would wrap to 0.
  d.fs_size = std::uint64_t{le::u32(sector + 80)} * le::u16(sector + 128);
  return d;
}

}  // namespace

std::optional<DiscRecord> DiscCheck::record() const {
  if (auto d = get<Disc>()) return d->record;
  return std::nullopt;
}

std::string DiscCheck::reason() const {
  if (auto d = get<Damaged>()) return d->reason;
  return {};
}

std::string DiscCheck::fmt() const {
  struct Sentence {
    std::string operator()(const Disc& d) const {
      return fmt::format("This is {} ({}).", d.record.volume.short_title(), shown_serial(d.record));
    }
    std::string operator()(const OnlineGame& o) const {
      return fmt::format("This is .murk//Tidemark ({}), which is not supported yet.", o.serial);
    }
    std::string operator()(const PalOrJapanese&) const {
      return "This is a PAL or Japanese disc; only North American discs work for now.";
    }
    std::string operator()(const NotSeries&) const { return "This is not a .murk disc."; }
    std::string operator()(const Damaged&) const { return "The image looks damaged or incomplete."; }
  };
  return std::visit(Sentence{}, case_);
}

// The first line starting with BOOT2 decides, and no later one is tried. "BOOT2 =
// cdrom0:\SLUS_200.01;1" is cut after its last backslash and before the semicolon, giving
// "SLUS_200.01".
std::optional<std::string> boot_serial(ByteView system_cnf) {
  const std::string text = lossy_utf8(system_cnf);
  std::string_view rest(text);
  while (true) {
    const auto nl = rest.find('\n');
    // Without a newline nl is npos and the line is all that remains, so an unterminated last line
    // is still examined.
    std::string_view line = rest.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view lead = line;
    while (!lead.empty() && white(lead.front())) lead.remove_prefix(1);
    if (lead.starts_with("BOOT2")) {
      const auto sep = line.find_last_of("\\:");
      std::string_view part = sep == std::string_view::npos ? line : line.substr(sep + 1);
      part = trim(part.substr(0, part.find(';')));
      if (part.empty()) return std::nullopt;
      return std::string(part);
    }
    if (nl == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(nl + 1);
  }
}

DiscCheck identify(const std::filesystem::path& image) { return identify_with(image, known_gcmn()); }

DiscCheck identify_with(const std::filesystem::path& image, GcmnTable known) {
  auto descriptor = read_descriptor(image);
  if (auto* verdict = std::get_if<DiscCheck>(&descriptor)) return *verdict;
  const Descriptor d = std::get<Descriptor>(descriptor);
  // Only a shorter image is refused; extra bytes after the file system do no harm.
  if (d.image_size < d.fs_size) {
    return DiscCheck::Damaged{fmt::format("the image is {} bytes; its file system says {}", d.image_size, d.fs_size)};
  }

  auto source = DiscSource::open_image(image);
  if (!source) return DiscCheck::Damaged{source.error().display()};
  auto cnf = source->read("SYSTEM.CNF");
  if (!cnf) return DiscCheck::NotSeries{};
  auto serial = boot_serial(*cnf);
  if (!serial) return DiscCheck::NotSeries{};

  for (Volume v : Volume::all()) {
    if (!equal_folded(*serial, v.serial())) continue;
    auto gcmn = source->read("DATA/GCMN.PRG");
    if (!gcmn) return DiscCheck::Damaged{fmt::format("DATA/GCMN.PRG: {}", gcmn.error().display())};
    auto found = gcmn_volume_in(known, *gcmn);
    if (!found) return DiscCheck::Damaged{found.error().text()};
    // Serial and program can each be known and still belong to different volumes, so both must
    // agree.
    if (*found != v) {
      return DiscCheck::Damaged{fmt::format("{} boots {}, but {} is {}'s", *serial, v.short_title(), "DATA/GCMN.PRG",
                                            found->short_title())};
    }
    return DiscCheck::Disc{DiscRecord{*serial, d.image_size, fnv1a64(*gcmn), v}};
  }
  if (equal_folded(*serial, kOnlineGameSerial)) return DiscCheck::OnlineGame{*serial};
  // The size test guards the four index reads. An unmatched SLUS or SCUS serial ends here, so it
  // never reaches the PAL or Japanese verdict.
  if (serial->size() >= 4) {
    const std::string head = {upper((*serial)[0]), upper((*serial)[1]), upper((*serial)[2]), upper((*serial)[3])};
    if (head == "SLUS" || head == "SCUS") return DiscCheck::NotSeries{};
  }

  // With no known serial left, the layout decides: both DATA/DATA.BIN and a program such as
  // data/gcmnx.prg must be there, in either letter case.
  auto files = source->walk();
  if (!files) return DiscCheck::NotSeries{};
  bool data_bin = false, gcmn_prg = false;
  for (const DiscFile& f : *files) {
    if (f.is_dir) continue;
    std::string path = f.path;
    std::transform(path.begin(), path.end(), path.begin(), upper);
    data_bin = data_bin || path == "DATA/DATA.BIN";
    gcmn_prg = gcmn_prg || (path.starts_with("DATA/GCMN") && path.ends_with(".PRG"));
  }
  if (data_bin && gcmn_prg) return DiscCheck::PalOrJapanese{};
  return DiscCheck::NotSeries{};
}

}  // namespace tovel::disc
