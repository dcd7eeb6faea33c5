/*
 * Checks how an archive of gzip members laid on a grid of 2048-byte sectors is opened, searched
 * and read. The tests build archives in memory, open them with Archive::open and look at the
 * member list or the unpacked contents. Opening reads the headers and refuses a cut one, while
 * damage to a member's compressed data comes out later, when that member is read. The last two
 * tests cover threads: two readers sharing one archive, and a recording of reads that belongs to
 * the thread that started it.
 */
#include "tovel/data/archive.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "archive_builder.h"

namespace tovel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ArchiveBuilder;

std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

// i * 131 alone repeats after 256 bytes; the shifted part makes the blocks differ, so a misplaced
// block fails an equality check. Byte 1 is 131, but byte 257 is 131 ^ 2 = 129.
Bytes pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 7));
  return b;
}

// A failed open is recorded with its message and gives null without leaving the test, so callers
// assert the result before they use it.
ArchiveRef open_ok(Bytes bytes) {
  auto a = Archive::open(std::move(bytes));
  if (!a) ADD_FAILURE() << a.error().display();
  return a ? *a : nullptr;
}

TEST(Archive, IndexesMembersOnSectorBoundaries) {
  const Bytes big = pattern(5000);
  Bytes bytes = ArchiveBuilder()
                    .add("xasc00.qrs", "font", 0x12345678)
                    .add("", "no name here")
                    .add("BIG.BIN", big, 7)
                    .build(false);
  // Passes a copy, since the size of bytes is needed below for the last member's length.
  ArchiveRef a = open_ok(bytes);
  ASSERT_TRUE(a);
  ASSERT_EQ(a->members().size(), 3u);
  const auto& m = a->members();
  EXPECT_EQ(m[0].name, "xasc00.qrs");
  EXPECT_EQ(m[0].mtime, 0x12345678u);
  EXPECT_EQ(m[1].name, "");
  EXPECT_EQ(m[2].name, "BIG.BIN");
  EXPECT_EQ(m[2].mtime, 7u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m[i].position, i);
    EXPECT_EQ(m[i].offset, 2048 * i);
  }
  EXPECT_EQ(m[0].length, 2048u);
  EXPECT_EQ(m[2].length, bytes.size() - 4096);  // up to the end, not padded

  EXPECT_EQ(text_of(a->read_entry(m[1]).value()), "no name here");
  EXPECT_EQ(a->read("big.bin").value(), big);
}

// A query matches a whole name or the name without its last extension: "font.dat" finds
// font.dat.gz, "font" does not. The stem of ".hidden" is empty, so the empty query finds it. Of
// two names that differ in case alone, the first wins.
TEST(Archive, FindsByNameOrStemIgnoringCase) {
  ArchiveRef a = open_ok(ArchiveBuilder()
                             .add("title.qrs", "first")
                             .add("Title.QRS", "second")
                             .add("font.dat.gz", "double extension")
                             .add("README", "no extension")
                             .add(".hidden", "only an extension")
                             .build());
  ASSERT_TRUE(a);
  struct Case {
    const char* query;
    int position;  // -1: none
  } cases[] = {
      {"TITLE.qrs", 0}, {"title", 0},       {"TiTlE", 0},     {"font.dat", 2}, {"font", -1},
      {"readme", 3},    {"", 4},            {".HIDDEN", 4},   {"titl", -1},    {"title.qr", -1},
      {"font.dat.gz", 2}, {"title.qrs.", -1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.query);
    const ArchiveMember* m = a->find(c.query);
    if (c.position < 0) {
      EXPECT_EQ(m, nullptr);
    } else {
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->position, static_cast<std::size_t>(c.position));
    }
  }
  EXPECT_EQ(text_of(a->read("TITLE").value()), "first");
  auto missing = a->read("xasc00");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_not_found());
  EXPECT_EQ(missing.error().display(), "not found: xasc00");
}

TEST(Archive, IgnoresMembersOffTheSectorGrid) {
  // A gzip stream inside another member's padding is part of that member, not one of its own.
  Bytes first = test::gzip_member("a.bin", "aaa");
  Bytes inner = test::gzip_member("inner.bin", "hidden");
  Bytes bytes = first;
  // Zeros fill up to byte 100, which is off the grid; the second resize ends the sector, so b.bin
  // starts at 2048.
  bytes.resize(100);
  bytes.insert(bytes.end(), inner.begin(), inner.end());
  bytes.resize(2048);
  Bytes second = test::gzip_member("b.bin", "bbb");
  bytes.insert(bytes.end(), second.begin(), second.end());

  ArchiveRef a = open_ok(bytes);
  ASSERT_TRUE(a);
  ASSERT_EQ(a->members().size(), 2u);
  EXPECT_EQ(a->members()[1].name, "b.bin");
  EXPECT_EQ(text_of(a->read("a").value()), "aaa");
  EXPECT_FALSE(a->find("inner"));
}

// A member whose header carries every optional field, made by zlib itself.
Bytes member_with_all_fields(const char* name) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip wrapper, which deflateSetHeader needs.
  // The header is set before the first deflate call, and h must still be alive then because zlib
  // keeps the pointer.
  deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  static Bytef extra[] = {'A', 'B', 2, 0, 'x', 'y'};
  gz_header h{};
  h.extra = extra;
  h.extra_len = sizeof extra;
  h.name = reinterpret_cast<Bytef*>(const_cast<char*>(name));
  h.comment = reinterpret_cast<Bytef*>(const_cast<char*>("a comment"));
  h.hcrc = 1;
  h.time = 99;
  deflateSetHeader(&z, &h);
  static const char kContents[] = "every field";
  Bytes out(256);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(kContents));
  z.avail_in = sizeof kContents - 1;
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // avail_out is the unused rest of the 256 bytes.
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

TEST(Archive, ReadsHeadersWithEveryOptionalField) {
  ArchiveRef a = open_ok(ArchiveBuilder().add_raw(member_with_all_fields("full.bin")).build());
  ASSERT_TRUE(a);
  ASSERT_EQ(a->members().size(), 1u);
  EXPECT_EQ(a->members()[0].name, "full.bin");
  EXPECT_EQ(a->members()[0].mtime, 99u);
  EXPECT_EQ(text_of(a->read("full").value()), "every field");
}

TEST(Archive, RefusesHeadersCutOffAndArchivesWithoutMembers) {
  const Bytes full = member_with_all_fields("full.bin");
  // The padded first member puts the tail at 0x800, so errors give 0x800 plus the offset in the
  // header: a tail of 11 bytes ends at 0x80b, one byte into the XLEN at 0x80a.
  auto tail_at_sector = [](Bytes tail) {
    Bytes bytes = ArchiveBuilder().add("ok", "fine").build();
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
  };
  // full: 10 fixed bytes, XLEN at 10, 6 extra bytes, "full.bin\0" at 18, comment at 27.
  struct Case {
    // A tail that starts with the gzip magic and method 8 counts as a member, so its cut header
    // fails the whole open although the first member is good. Sectors without that start are
    // passed over, and the error is that none was found.
    const char* name;
    Bytes bytes;
    const char* error;
  } cases[] = {
      {"fixed header cut", tail_at_sector({0x1F, 0x8B, 0x08, 0x00}),
       "format: read of 10 bytes at 0x800 runs past the end (0x804)"},
      {"extra length cut", tail_at_sector(Bytes(full.begin(), full.begin() + 11)),
       "format: read of 2 bytes at 0x80a runs past the end (0x80b)"},
      {"extra field cut", tail_at_sector(Bytes(full.begin(), full.begin() + 15)),
       "format: read of 6 bytes at 0x80c runs past the end (0x80f)"},
      {"name without its NUL", tail_at_sector(Bytes(full.begin(), full.begin() + 22)),
       "format: read of 1 bytes at 0x816 runs past the end (0x816)"},
      {"comment without its NUL", tail_at_sector(Bytes(full.begin(), full.begin() + 30)),
       "format: read of 1 bytes at 0x81e runs past the end (0x81e)"},
      {"header crc cut", tail_at_sector(Bytes(full.begin(), full.begin() + 38)),
       "format: read of 2 bytes at 0x825 runs past the end (0x826)"},
      {"empty", {}, "format: no gzip member at any 2048-byte sector of 0 bytes"},
      {"garbage", Bytes(5000, 0x1F), "format: no gzip member at any 2048-byte sector of 5000 bytes"},
      {"magic without deflate method", {0x1F, 0x8B, 0x07, 0, 0, 0, 0, 0, 0, 0},
       "format: no gzip member at any 2048-byte sector of 10 bytes"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = Archive::open(c.bytes);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().display(), c.error);
  }
}

TEST(Archive, BrokenMemberDataIsAnErrorNamingTheMember) {
  const Bytes contents = pattern(3000);
  const Bytes good = test::gzip_member("data.bin", contents);
  Bytes corrupt = good;
  for (std::size_t i = 20; i < 40; ++i) corrupt[i] ^= 0xFF;
  Bytes wrong_crc = good;
  // A gzip stream ends in four CRC bytes and four length bytes, so size - 6 is the third CRC byte:
  // the data still unpacks and the check fails.
  wrong_crc[wrong_crc.size() - 6] ^= 1;
  // Without a name, the error falls back to the member's position.
  Bytes unnamed_cut = test::gzip_member("", contents);
  unnamed_cut.resize(unnamed_cut.size() / 2);

  struct Case {
    const char* name;
    Bytes member;
    std::string error;
  } cases[] = {
      {"deflate data cut short", Bytes(good.begin(), good.end() - 12),
       "format: data.bin at 0x800: gzip data cut short"},
      {"corrupt deflate data", corrupt, "format: data.bin at 0x800: corrupt gzip data ("},
      {"wrong check value", wrong_crc, "format: data.bin at 0x800: corrupt gzip data (incorrect data check)"},
      {"unnamed member cut short", unnamed_cut, "format: member 1 at 0x800: gzip data cut short"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No padding follows the last member, so a cut stream ends where the bytes end. Opening still
    // succeeds, because the data is not unpacked before read_entry.
    ArchiveRef a = open_ok(ArchiveBuilder().add("first", "ok").add_raw(c.member).build(false));
    ASSERT_TRUE(a);
    auto r = a->read_entry(a->members()[1]);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is_format());
    EXPECT_EQ(r.error().display().substr(0, c.error.size()), c.error);
    EXPECT_EQ(text_of(a->read("first").value()), "ok");
  }
}

TEST(Archive, TwoThreadsReadTheSameArchive) {
  const Bytes one = pattern(20000), two = pattern(7000);
  ArchiveRef a = open_ok(ArchiveBuilder().add("one", one).add("two", two).build());
  ASSERT_TRUE(a);
  // Each thread writes its own flag, read after both joins, so the threads share just the archive
  // and constant contents. After a mismatch the && skips the remaining reads.
  auto reader = [&](bool& ok) {
    ok = true;
    for (int i = 0; i < 40; ++i) ok = ok && a->read("one").value() == one && a->read("two").value() == two;
  };
  bool ok1 = false, ok2 = false;
  std::thread t1(reader, std::ref(ok1)), t2(reader, std::ref(ok2));
  t1.join();
  t2.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
}

TEST(Archive, RecordsTheMembersReadOnThisThread) {
  ArchiveRef a = open_ok(ArchiveBuilder().add("a.qrs", "a").add("b.qrs", "b").add("c.qrs", "c").build());
  ASSERT_TRUE(a);
  a->read("a").value();
  EXPECT_TRUE(archive_take_reads().empty());  // not recording

  archive_track_reads();
  a->read("c").value();
  a->read("a.qrs").value();
  // The record holds the member's name, not the query, so this and the read above give one entry.
  a->read("A").value();
  EXPECT_FALSE(a->read("missing"));
  std::thread([&] { a->read("b").value(); }).join();  // another thread's reads are its own
  auto reads = archive_take_reads();
  // Name, offset and length. The set drops repeats and the order of reading.
  EXPECT_EQ(reads, (std::set<ArchiveRead>{{"a.qrs", 0, 2048}, {"c.qrs", 4096, 2048}}));

  a->read("b").value();
  EXPECT_TRUE(archive_take_reads().empty());  // taking stopped the recording
}

}  // namespace
}  // namespace tovel
