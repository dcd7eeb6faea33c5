#pragma once
// Disc images for tests: small ISO 9660 images made by xorriso from a tree described in
// code, hand-made images for the broken cases xorriso will not write, and the files a
// disc of the series carries (SYSTEM.CNF, DATA/GCMN.PRG, DATA/DATA.BIN).
//
//   tovel::test::IsoTree tree;
//   tree.text("SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_901.01;1\r\n");
//   tree.file("DATA/GCMN.PRG", bytes);
//   auto written = tree.write(dir / "disc.iso");   // std::expected<void, std::string>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tovel/data/gcmn.h"
#include "tovel/data/volume.h"

namespace tovel::test {

using Bytes = std::vector<std::uint8_t>;

// True when a program of that name is on PATH.
bool tool_available(std::string_view tool);
// True under CI, where a missing tool is a failure, not a skip.
bool in_ci();

// A fresh, empty scratch folder under the test binary's TOVEL_TEST_TMP, private to this
// process and removed when it exits.
std::filesystem::path scratch_dir_in(const std::filesystem::path& base, std::string_view name);
#ifdef TOVEL_TEST_TMP
inline std::filesystem::path scratch_dir(std::string_view name) { return scratch_dir_in(TOVEL_TEST_TMP, name); }
#endif

// In a test body: skips the test when the tool is missing, or fails it under CI.
#define TOVEL_NEED_TOOL(tool)                                                     \
  do {                                                                            \
    if (!::tovel::test::tool_available(tool)) {                                   \
      if (::tovel::test::in_ci()) FAIL() << tool << " is missing (CI=true)";      \
      GTEST_SKIP() << tool << " is missing; install it (scripts/install-deps)";   \
    }                                                                             \
  } while (0)

// Deterministic filler: `n` bytes from a seed; `compressible` repeats short phrases.
Bytes pattern_bytes(std::size_t n, std::uint32_t seed, bool compressible = false);
Bytes text_bytes(std::string_view text);

// A tree of files written into an image by xorriso. Paths are "/"-separated; xorriso
// upper-cases names and adds the ";1" version suffix.
class IsoTree {
 public:
  void file(std::string path, Bytes bytes);
  // Drops every file of that path added so far.
  void remove(std::string_view path);
  void text(std::string path, std::string_view text);
  void folder(std::string path);
  void set_label(std::string label) { label_ = std::move(label); }
  // With Rock Ridge entries in the records' system use areas (off by default).
  void set_rock_ridge(bool on) { rock_ridge_ = on; }

  const std::vector<std::pair<std::string, Bytes>>& files() const { return files_; }

  // Writes the image; the staging folder beside it is removed afterwards.
  std::expected<void, std::string> write(const std::filesystem::path& image) const;

 private:
  std::vector<std::pair<std::string, Bytes>> files_;
  std::vector<std::string> folders_;
  std::string label_ = "TOVELTEST";
  bool rock_ridge_ = false;
};

// The files of a disc of the series: SYSTEM.CNF booting `serial`, the boot file itself,
// DATA/GCMN.PRG with `gcmn`, and a small DATA/DATA.BIN.
IsoTree series_disc(std::string_view serial, const Bytes& gcmn);
// A DATA/GCMN.PRG for synthetic volume v, and the known-disc row that matches it.
Bytes synthetic_gcmn(Volume v);
GcmnRow gcmn_row_for(Volume v, const Bytes& gcmn);
// The row as one line of the known-disc file that a test-built program reads
// (TOVEL_TEST_KNOWN_DISCS): "VOLUME LENGTH HASH", volume 1 to 4, hash in hexadecimal.
std::string known_disc_line(const GcmnRow& row);

// Images built byte by byte, for layouts no tool writes (broken records, extents past
// the end). Sector 16 holds the primary volume descriptor once `descriptor` is called.
class RawIso {
 public:
  explicit RawIso(std::uint32_t sectors);

  // A directory record; `name` is the identifier as stored ("\x00", "\x01", "A.BIN;1").
  static Bytes record(std::string_view name, std::uint32_t sector, std::uint32_t size, bool is_dir);
  // The descriptor at sector 16 with the root record given (34 bytes) and the label.
  void descriptor(const Bytes& root_record, std::string_view label = "RAW");
  // A folder's records back to back from the start of `sector`.
  void folder(std::uint32_t sector, const std::vector<Bytes>& records);
  void put(std::uint64_t offset, const Bytes& bytes);

  Bytes& bytes() { return bytes_; }
  void write(const std::filesystem::path& path) const;

 private:
  Bytes bytes_;
};

void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_file(const std::filesystem::path& path);

}  // namespace tovel::test
