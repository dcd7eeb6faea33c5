/*
 * Builds small packs in memory, writes them to container bytes and parses them back, checking that
 * names, volumes, entries and chunk places survive. The damage tests take bytes that write()
 * produced, alter them at fixed offsets and compare the text of the resulting error, so those
 * offsets must move with the container layout. The last test puts containers on disk to check how
 * a folder is searched and how a container is recognised.
 */
#include "tovel/data/pack.h"

#include <gtest/gtest.h>

#include "iso_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/data/disc_source.h"

namespace tovel {
namespace {

using test::Bytes;

// A chunk's place with a digest of its own, so a round trip shows the digest kept.
ChunkRef chunk(std::uint64_t offset, std::uint32_t stored, std::uint32_t raw, std::uint8_t codec) {
  ChunkRef c{offset, stored, raw, codec, {}};
  // The cast keeps the low byte: offset 16 plus raw 300 is 316, stored as 60.
  c.digest.fill(static_cast<std::uint8_t>(offset + raw));
  return c;
}

PackEntry file_entry(std::string path, std::vector<ChunkRef> chunks, std::uint32_t sector = 30) {
  PackEntry e;
  e.path = std::move(path);
  e.sector = sector;
  // The size is summed before the chunks are moved away; afterwards the parameter can no longer be
  // relied on.
  for (const auto& c : chunks) e.size += c.raw;
  e.chunks = std::move(chunks);
  e.digest.fill(static_cast<std::uint8_t>(e.size));
  return e;
}

// The chunk places run back to back, 16 + 100 = 116 and 116 + 50 = 166, but no chunk data follows
// the entries in the written bytes.
Pack sample() {
  PackEntry folder;
  folder.path = "DATA";
  folder.sector = 20;
  folder.is_dir = true;
  return Pack("SALTWHIRL", Volume::from_index(0),
              {folder,
               file_entry("DATA/GCMN.PRG", {chunk(16, 100, 300, 1), chunk(116, 50, 50, 0)}),
               file_entry("EMPTY.BIN", {}),
               file_entry("TOVEL/VERSION", {chunk(166, 3, 3, 0)}, kPortSector)});
}

TEST(Pack, WritesAndReadsBack) {
  const Pack pack = sample();
  auto bytes = pack.write();
  ASSERT_TRUE(bytes) << bytes.error().display();
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 8), "TOVELDSC");
  auto back = Pack::parse(*bytes);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(back->name(), "SALTWHIRL");
  EXPECT_EQ(back->volume(), Volume::from_index(0));
  EXPECT_EQ(back->entries(), pack.entries());
  // file_entry leaves starts unset, so these come from the pack code: the second chunk begins
  // after the first one's 300 raw bytes.
  EXPECT_EQ(back->entries()[1].starts, (std::vector<std::uint64_t>{0, 300}));
  EXPECT_EQ(back->find("data/gcmn.prg")->size, 350u);
  EXPECT_EQ(back->find("TOVEL\\VERSION")->sector, kPortSector);
  EXPECT_EQ(back->find("DATA/NONE"), nullptr);
}

// The middle case is 33 bytes, 31 letters and a two-byte character; cutting at 32 would split that
// character, so 31 bytes remain.
TEST(Pack, KeepsAtMostThirtyTwoBytesOfTheName) {
  struct Case { std::string name, kept; } cases[] = {
      {std::string(40, 'n'), std::string(32, 'n')},
      {std::string(31, 'n') + "\xc3\xa9", std::string(31, 'n')},  // no half character is kept
      {"", ""},
  };
  for (const auto& c : cases) {
    auto bytes = Pack(c.name, Volume::from_index(3), {}).write();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(Pack::parse(*bytes)->name(), c.kept);
  }
}

// The path length takes two bytes, so 65535 is the limit, and 70000 is refused by write().
TEST(Pack, RefusesAPathTooLongForItsField) {
  auto bytes = Pack("X", Volume::from_index(0), {file_entry(std::string(70000, 'p'), {})}).write();
  ASSERT_FALSE(bytes);
  EXPECT_TRUE(bytes.error().is_format());
  EXPECT_NE(bytes.error().text().find("does not fit its field"), std::string::npos);
}

TEST(Pack, BrokenContainersGiveDiscErrors) {
  const Bytes good = *sample().write();
  // The volume byte is at 48 and the chunk count at 53, so chunk records begin at 57. Within a
  // record, raw follows the 8-byte offset and 4-byte stored length, hence the 12 below.
  const std::size_t table_at = 16 + 32 + 9;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* starts;
  } cases[] = {
      {"bad magic", [](Bytes& b) { b[0] = 'X'; }, ".disc: not a volume container"},
      // A container of the format before chunk digests is refused; its build is remade.
      {"version 2", [](Bytes& b) { le::store32(b.data() + 8, 2); }, ".disc: format version 2, this port reads version 3"},
      {"cut short", [](Bytes& b) { b.resize(b.size() - 1); }, ".disc: cut short"},
      {"header only", [](Bytes& b) { b.resize(20); }, ".disc: cut short"},
      {"volume 7", [](Bytes& b) { b[16 + 32] = 7; }, ".disc: volume 7 is none of the four"},
      {"huge chunk count", [&](Bytes& b) { le::store32(b.data() + 16 + 32 + 5, 0xFFFFFFF0u); }, ".disc: cut short"},
      {"trailing bytes", [](Bytes& b) { b.push_back(0); }, ".disc: 1 bytes after the last entry"},
      {"raw lengths disagree with the size", [&](Bytes& b) { le::store32(b.data() + table_at + 12, 299); },
       ".disc: DATA/GCMN.PRG: 350 bytes, but its chunks hold 349"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy, so damage does not add up.
    Bytes b = good;
    c.damage(b);
    auto pack = Pack::parse(b);
    ASSERT_FALSE(pack);
    EXPECT_TRUE(pack.error().text().starts_with(c.starts)) << pack.error().text();
  }
}

TEST(Pack, RefusesAChunkRunOutsideTheTable) {
  Bytes b = *Pack("X", Volume::from_index(0), {file_entry("A", {chunk(16, 4, 4, 0)})}).write();
  // The entry's first-chunk field sits after its path, sector, size and folder flag.
  const std::size_t first_at = 16 + 32 + 9 + 49 + 2 + 1 + 9;
  // The only chunk has index 0; starting at 1 makes the run end at 2, past the table.
  le::store32(b.data() + first_at, 1);
  auto pack = Pack::parse(b);
  ASSERT_FALSE(pack);
  EXPECT_EQ(pack.error().text(), ".disc: A: chunks 1 to 2 of a table of 1");
}

TEST(Pack, FindsContainersInAFolder) {
  const auto dir = test::scratch_dir("pack_discs_in");
  EXPECT_TRUE(pack::discs_in(dir).empty());
  EXPECT_TRUE(pack::discs_in(dir / "missing").empty());
  // The same bytes go under three names, so the differing volumes found below come from the file
  // names.
  const Bytes bytes = *sample().write();
  test::write_file(dir / "fernhold.disc", bytes);
  test::write_file(dir / "saltwhirl.disc", bytes);
  test::write_file(dir / "other.disc", bytes);
  std::filesystem::create_directories(dir / "gleamrot.disc");  // a folder is no container
  auto found = pack::discs_in(dir);
  ASSERT_EQ(found.size(), 2u);
  // Results follow volume order, not name order, which would put fernhold first.
  EXPECT_EQ(found[0], std::make_pair(Volume::from_index(0), dir / "saltwhirl.disc"));
  EXPECT_EQ(found[1], std::make_pair(Volume::from_index(2), dir / "fernhold.disc"));

  EXPECT_TRUE(pack::is_disc_file(dir / "other.disc"));
  // Seven bytes, one short of the magic.
  test::write_file(dir / "short", test::text_bytes("TOVELDS"));
  test::write_file(dir / "iso", Bytes(40000, 0));
  for (auto p : {dir / "short", dir / "iso", dir / "missing", dir / "gleamrot.disc"}) {
    EXPECT_FALSE(pack::is_disc_file(p)) << p;
  }
}

}  // namespace
}  // namespace tovel
