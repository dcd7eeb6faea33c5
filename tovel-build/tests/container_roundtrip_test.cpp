// A disc converted into chunks.pak and a container, then read back through the
// container exactly as from the image.
#include <gtest/gtest.h>

#include <algorithm>

#include "b3sum.h"
#include "iso_builder.h"
#include "tovel/build/chunk_writer.h"
#include "tovel/build/hash.h"
#include "tovel/data/bytes.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/gcmn.h"

namespace tovel::build {
namespace {

using test::Bytes;

// What the tests need once the writer is gone. numbers runs parallel to entries, and raw_total
// counts repeated chunks once.
struct Converted {
  std::vector<PackEntry> entries;
  std::uint64_t raw_total = 0;
  std::size_t chunk_count = 0;
  std::vector<std::vector<std::uint32_t>> numbers;  // per entry
};

// The least of a build: every disc file in disc order, then the port data.
Converted convert(const DiscSource& source, const std::filesystem::path& folder,
                  const std::vector<std::pair<std::string, Bytes>>& port) {
  Converted out;
  auto writer = ChunkWriter::create(folder / "chunks.pak.part");
  EXPECT_TRUE(writer) << writer.error();
  auto files = source.walk().value();
  // Disc order is sector order; the path settles files that share a sector, so the order is
  // definite.
  std::sort(files.begin(), files.end(), [](const DiscFile& a, const DiscFile& b) {
    return std::tie(a.sector, a.path) < std::tie(b.sector, b.path);
  });
  std::vector<StoredFile> stored;
  for (const DiscFile& f : files) {
    // The chunks and the digest stay blank for now, since the table rows are not final until the
    // writer has finished.
    PackEntry e{f.path, f.sector, f.size, f.is_dir, {}, {}, {}};
    out.entries.push_back(e);
    if (f.is_dir) {
      // A folder has no bytes, but its empty record keeps stored in step with entries; the loop
      // after finish pairs them by index.
      stored.emplace_back();
      continue;
    }
    auto s = store_stream(FileReader(source, f), *writer);
    EXPECT_TRUE(s) << s.error();
    stored.push_back(*s);
  }
  for (const auto& [path, bytes] : port) {
    // kPortSector stands where a disc file has its sector, as these files have no place on the
    // image.
    out.entries.push_back(PackEntry{path, kPortSector, static_cast<std::uint32_t>(bytes.size()), false, {}, {}, {}});
    stored.push_back(store_bytes(bytes, *writer).value());
  }
  // Must come before chunk_refs, which would otherwise copy placeholder rows for chunks still
  // pending.
  EXPECT_TRUE(writer->finish());
  for (std::size_t i = 0; i < out.entries.size(); ++i) {
    out.entries[i].chunks = chunk_refs(stored[i], *writer);
    // A folder keeps the blank digest, while an empty file gets the digest of no bytes.
    if (!out.entries[i].is_dir) out.entries[i].digest = stored[i].digest;
    out.numbers.push_back(stored[i].chunks);
  }
  out.raw_total = writer->raw_total();
  out.chunk_count = writer->chunk_count();
  EXPECT_TRUE(writer->commit(folder / "chunks.pak"));
  return out;
}

// Converts one made-up disc for the whole suite and shares the result through static members, so
// tests must not change the files in dir_. Without xorriso the suite's setup stops early and the
// members stay empty; SetUp asks for the tool again before a test can use them.
class ContainerRoundTrip : public ::testing::Test {
 protected:
  // One conversion for the suite: level-15 compression of a 9 MiB file is not free.
  static void SetUpTestSuite() {
    if (!test::tool_available("xorriso")) return;
    dir_ = test::scratch_dir("container_roundtrip");
    gcmn_ = test::synthetic_gcmn(Volume::from_index(0));
    row_ = test::gcmn_row_for(Volume::from_index(0), gcmn_);
    // The made-up program's row is put in place before the image is opened and asked for its
    // volume.
    set_known_gcmn_for_tests({&row_, 1});
    tree_ = test::series_disc("SLUS_901.01", gcmn_);
    tree_.set_label("SALTWHIRL");
    // Long enough for many chunks, and the 5 odd bytes keep its end off a sector boundary.
    tree_.file("STREAM/BIG.PSS", test::pattern_bytes(9 * 1024 * 1024 + 5, 21));
    tree_.file("STREAM/TEXT.BIN", test::pattern_bytes(700000, 22, true));
    tree_.file("COPY/ONE.BIN", test::pattern_bytes(300000, 23));
    tree_.file("COPY/TWO.BIN", test::pattern_bytes(300000, 23));  // the same bytes again
    tree_.file("EMPTY.BIN", {});
    tree_.file("SMALL.BIN", test::pattern_bytes(100, 24));
    ASSERT_TRUE(tree_.write(dir_ / "disc.iso"));
    auto image = DiscSource::open(dir_ / "disc.iso");
    ASSERT_TRUE(image) << image.error().display();
    // The image is read without a port folder; its one port file is given to convert by hand
    // instead.
    image->set_port_folder(std::nullopt);
    converted_ = convert(*image, dir_, {{"TOVEL/VERSION", test::text_bytes("35\n")}});
    auto bytes = Pack("SALTWHIRL", image->volume().value(), converted_.entries).write();
    ASSERT_TRUE(bytes) << bytes.error().display();
    // The container goes beside chunks.pak, where opening it looks for the pack.
    ASSERT_TRUE(replace_file(dir_ / "saltwhirl.disc", *bytes));
  }
  // Takes the made-up row out again, so later suites do not see it.
  static void TearDownTestSuite() { set_known_gcmn_for_tests({}); }
  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    set_known_gcmn_for_tests({&row_, 1});
  }

  static inline std::filesystem::path dir_;
  static inline Bytes gcmn_;
  static inline GcmnRow row_;
  static inline test::IsoTree tree_;
  static inline Converted converted_;
};

TEST_F(ContainerRoundTrip, ReadsEveryFileAsTheImageHoldsIt) {
  auto container = DiscSource::open(dir_ / "saltwhirl.disc");
  ASSERT_TRUE(container) << container.error().display();
  EXPECT_TRUE(container->is_container());
  EXPECT_EQ(container->port_folder(), std::nullopt);
  EXPECT_EQ(container->label().value(), "SALTWHIRL");
  EXPECT_EQ(container->volume().value(), Volume::from_index(0));
  // The file holds "35\n", so the line end must not count in the comparison.
  EXPECT_TRUE(container->port_version("35"));
  EXPECT_EQ(container->find("TOVEL/VERSION")->sector, kPortSector);
  // Folders and the port file count too, as convert made an entry for each.
  EXPECT_EQ(container->walk()->size(), converted_.entries.size());

  // The tool is optional on a developer's machine: the bytes are compared either way, and only the
  // digests need it.
  const bool b3sum = test::tool_available("b3sum");
  const auto originals = dir_ / "originals";
  for (const auto& [path, bytes] : tree_.files()) {
    SCOPED_TRACE(path);
    auto read = container->read(path);
    ASSERT_TRUE(read) << read.error().display();
    EXPECT_TRUE(*read == bytes);
    if (!b3sum) continue;
    test::write_file(originals / path, bytes);
    const auto want = test::b3sum_of(originals / path);
    EXPECT_EQ(hex(blake3(*read)), want);
    const auto entry = std::find_if(converted_.entries.begin(), converted_.entries.end(),
                                    [&](const PackEntry& e) { return e.path == path; });
    ASSERT_NE(entry, converted_.entries.end());
    // This digest was built up chunk by chunk in store_stream, so it is checked apart from the one
    // of the bytes read back.
    EXPECT_EQ(hex(entry->digest), want);
  }
  // Stands after the loop, so the byte comparisons have run before a missing tool fails the test.
  if (!b3sum && test::in_ci()) FAIL() << "b3sum is missing (CI=true)";
}

TEST_F(ContainerRoundTrip, RangesAcrossChunksMatchTheImage) {
  auto container = DiscSource::open(dir_ / "saltwhirl.disc").value();
  auto image = DiscSource::open(dir_ / "disc.iso").value();
  const auto big = container.find("STREAM/BIG.PSS").value();
  const auto from_image = image.find("STREAM/BIG.PSS").value();
  const PackEntry* entry = nullptr;
  for (const auto& e : converted_.entries) entry = e.path == "STREAM/BIG.PSS" ? &e : entry;
  ASSERT_NE(entry, nullptr);
  // With more than three chunks, the cut after the second one lies well inside the file.
  ASSERT_GT(entry->chunks.size(), 3u);
  const std::uint64_t boundary = entry->chunks[0].raw + entry->chunks[1].raw;
  // The second range takes ten bytes from either side of a cut. The third is longer than the
  // largest chunk, 256 KiB, so it crosses another cut. The last two reach past the end or start
  // right at it, and both sources must answer alike.
  struct Case { std::uint64_t offset, length; } cases[] = {
      {0, 1}, {boundary - 10, 20}, {boundary, 300000}, {5, 9 * 1024 * 1024}, {big.size - 3, 100}, {big.size, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    auto a = container.read_range(big, c.offset, c.length);
    auto b = image.read_range(from_image, c.offset, c.length);
    ASSERT_TRUE(a) << a.error().display();
    EXPECT_TRUE(*a == *b);
  }
  // An offset equal to the size is allowed, as the last case above shows; one more is an error.
  // The file is 9437189 bytes long, so this asks for 9437190.
  EXPECT_EQ(container.read_at("STREAM/BIG.PSS", big.size + 1, 1).error().text(),
            fmt::format("STREAM/BIG.PSS: offset {} is past the end", big.size + 1));
}

TEST_F(ContainerRoundTrip, RepeatedBytesAreStoredOnce) {
  std::vector<std::uint32_t> one, two;
  for (std::size_t i = 0; i < converted_.entries.size(); ++i) {
    if (converted_.entries[i].path == "COPY/ONE.BIN") one = converted_.numbers[i];
    if (converted_.entries[i].path == "COPY/TWO.BIN") two = converted_.numbers[i];
    if (converted_.entries[i].path == "EMPTY.BIN") { EXPECT_TRUE(converted_.entries[i].chunks.empty()); }
    if (converted_.entries[i].path == "SMALL.BIN") { EXPECT_EQ(converted_.entries[i].chunks.size(), 1u); }
  }
  ASSERT_FALSE(one.empty());
  // Equal content gives equal cuts, and equal chunks give equal numbers, so the second copy adds
  // no chunk of its own.
  EXPECT_EQ(one, two);
  std::uint64_t unique = 0;
  // Leaves out the second copy. The sum fits only while no other files in the tree share a chunk,
  // so a file added to the fixture needs bytes of its own.
  for (const auto& [path, bytes] : tree_.files()) unique += path == "COPY/TWO.BIN" ? 0 : bytes.size();
  EXPECT_EQ(converted_.raw_total, unique + 3);  // and "35\n"
}

TEST_F(ContainerRoundTrip, ADamagedPackNamesTheChunk) {
  const PackEntry* text = nullptr;
  for (const auto& e : converted_.entries) text = e.path == "STREAM/TEXT.BIN" ? &e : text;
  ASSERT_NE(text, nullptr);
  const ChunkRef ref = text->chunks.at(0);
  // The damage below is meant for a compressed frame, so the test insists on one.
  ASSERT_EQ(ref.codec, ChunkRef::kCodecZstd);
  // A copy of the build folder, so the other tests keep a sound one.
  const auto dir = test::scratch_dir("container_damaged");
  std::filesystem::copy_file(dir_ / "saltwhirl.disc", dir / "saltwhirl.disc");
  Bytes pak = test::read_file(dir_ / "chunks.pak");
  // Flips the bits of one byte in the middle of the stored frame: for a chunk at offset 16 with
  // 1000 stored bytes that is byte 516.
  pak[ref.offset + ref.stored / 2] ^= 0xFF;
  test::write_file(dir / "chunks.pak", pak);
  // Opening still succeeds, as the damage is found when the chunk is read.
  auto container = DiscSource::open(dir / "saltwhirl.disc").value();
  auto read = container.read("STREAM/TEXT.BIN");
  ASSERT_FALSE(read);
  // The frame fails to decode, or decodes to bytes its digest tells from the chunk's.
  EXPECT_NE(read.error().text().find(fmt::format("chunks.pak: the chunk at offset {} ", ref.offset)), std::string::npos)
      << read.error().text();
  // A file whose chunks are whole still reads, so one bad chunk does not spoil the rest of the
  // pack.
  EXPECT_TRUE(container.read("SMALL.BIN"));

  // The format version is at byte 8 of the header, after the magic. A wrong one is refused on
  // opening, before a chunk is read.
  le::store32(pak.data() + 8, 3);
  test::write_file(dir / "chunks.pak", pak);
  EXPECT_EQ(DiscSource::open(dir / "saltwhirl.disc").error().text(),
            "chunks.pak: format version 3, this port reads version 2");
  std::filesystem::remove(dir / "chunks.pak");
  // A missing pack is an I/O error, kept apart from a pack that is there but of the wrong format.
  EXPECT_TRUE(DiscSource::open(dir / "saltwhirl.disc").error().is_io());
}

}  // namespace
}  // namespace tovel::build
