/*
 * Tests the pack writer from create through add and finish to commit, and replace_file beside it.
 * Chunks are added to a scratch pack, then the writer's table, the file on disk and the reading
 * ChunkStore are checked against each other. Added chunks wait in memory until 32 MiB are pending
 * or finish is called, so several tests look at the table before and after that point. The failure
 * tests hold both the error text and what is left in the folder.
 */
#include "tovel/build/chunk_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "iso_builder.h"
#include "tovel/data/chunk_store.h"

namespace tovel::build {
namespace {

using test::Bytes;

// Five chunks, three of them distinct. Tests call this more than once and rely on getting the same
// bytes again.
std::vector<Bytes> sample_chunks() {
  return {test::pattern_bytes(70000, 1),        // incompressible
          test::pattern_bytes(90000, 2, true),  // compressible
          test::pattern_bytes(70000, 1),        // the first again
          test::pattern_bytes(100, 3, true),    // tiny
          test::pattern_bytes(90000, 2, true)};
}

// The group size is the count divided by eight, rounded up, and the last group takes the rest. 9
// chunks give groups of 2, so five groups and not eight; 17 give five groups of 3 and one of 2.
TEST(ChunkWriter, GroupsABatchForAtMostEightWorkers) {
  struct Case { std::size_t n; std::vector<std::size_t> groups; } cases[] = {
      {0, {}}, {1, {1}}, {5, {1, 1, 1, 1, 1}}, {8, {1, 1, 1, 1, 1, 1, 1, 1}},
      {9, {2, 2, 2, 2, 1}}, {17, {3, 3, 3, 3, 3, 2}}, {64, {8, 8, 8, 8, 8, 8, 8, 8}}};
  for (const auto& c : cases) EXPECT_EQ(ChunkWriter::group_sizes(c.n), c.groups) << c.n;
}

TEST(ChunkWriter, StoresEachChunkOnceAndReadsBack) {
  const auto dir = test::scratch_dir("chunk_writer_basic");
  auto writer = ChunkWriter::create(dir / "chunks.pak.part");
  ASSERT_TRUE(writer) << writer.error();
  std::vector<std::uint32_t> numbers;
  for (auto& c : sample_chunks()) numbers.push_back(writer->add(c).value());
  // A repeated chunk gets the number it was first given: the third is 0 again and the fifth is 1
  // again.
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{0, 1, 0, 2, 1}));
  // Nothing reached 32 MiB, so nothing is on disk before finish.
  EXPECT_EQ(std::filesystem::file_size(dir / "chunks.pak.part"), 0u);
  ASSERT_TRUE(writer->finish());

  const auto& table = writer->table();
  ASSERT_EQ(table.size(), 3u);
  // The first chunk follows the 16-byte header.
  EXPECT_EQ(table[0].offset, 16u);
  // Random bytes do not shrink, so the chunk is kept as it is and its stored and raw lengths
  // agree.
  EXPECT_EQ(table[0].codec, ChunkRef::kCodecStored);
  EXPECT_EQ(table[0].stored, table[0].raw);
  EXPECT_EQ(table[1].codec, ChunkRef::kCodecZstd);
  EXPECT_LT(table[1].stored, table[1].raw);
  // Chunks lie back to back in table order, with no padding; the check below adds that nothing
  // follows the last one.
  for (std::size_t i = 0; i + 1 < table.size(); ++i) EXPECT_EQ(table[i + 1].offset, table[i].offset + table[i].stored);
  const auto size = std::filesystem::file_size(dir / "chunks.pak.part");
  EXPECT_EQ(table.back().offset + table.back().stored, size);
  // The stored total leaves the header out.
  EXPECT_EQ(writer->stored_total(), size - 16);
  // The two repeats add nothing to the raw total.
  EXPECT_EQ(writer->raw_total(), 70000u + 90000u + 100u);
  EXPECT_EQ(writer->chunk_count(), 3u);

  ASSERT_TRUE(writer->commit(dir / "chunks.pak"));
  EXPECT_FALSE(std::filesystem::exists(dir / "chunks.pak.part"));
  auto store = ChunkStore::open(dir / "chunks.pak");
  ASSERT_TRUE(store) << store.error().display();
  const auto chunks = sample_chunks();
  // Goes through the numbers that add returned, so the repeats are read through the row they share
  // with the first copy.
  for (std::size_t i = 0; i < chunks.size(); ++i) EXPECT_TRUE(store->read(table[numbers[i]]).value() == chunks[i]);
}

TEST(ChunkWriter, AnEmptyBuildIsTheHeaderAlone) {
  const auto dir = test::scratch_dir("chunk_writer_empty");
  {
    auto writer = ChunkWriter::create(dir / "chunks.pak.part");
    ASSERT_TRUE(writer->finish());
    ASSERT_TRUE(writer->commit(dir / "chunks.pak"));
  }
  const Bytes bytes = test::read_file(dir / "chunks.pak");
  // Eight letters of magic, then the format version 2 as a little-endian 32-bit number, then four
  // zero bytes.
  EXPECT_EQ(bytes, (Bytes{'T', 'O', 'V', 'E', 'L', 'P', 'A', 'K', 2, 0, 0, 0, 0, 0, 0, 0}));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "chunks.pak").c_str(), &st), 0);
  // The mask can only be read by setting it, so it is set to 0 and put straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The finished pack has the mode of an ordinary new file: with a mask of 022 that is 0644.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(ChunkWriter, AFullBatchIsWrittenDuringAdd) {
  const auto dir = test::scratch_dir("chunk_writer_batch");
  auto writer = ChunkWriter::create(dir / "chunks.pak.part");
  ASSERT_TRUE(writer);
  const std::size_t mib = 1 << 20;
  // Runs of one byte value each: distinct chunks that zstd compresses quickly.
  for (std::uint32_t i = 0; i < 31; ++i) ASSERT_TRUE(writer->add(Bytes(mib, static_cast<std::uint8_t>(i))));
  // 31 MiB are pending, one short of a full batch.
  EXPECT_EQ(writer->table()[0].stored, 0u);  // still a placeholder
  ASSERT_TRUE(writer->add(Bytes(mib, 31)));  // 32 MiB pending: flushed
  for (const auto& ref : writer->table()) EXPECT_GT(ref.stored, 0u);
  ASSERT_TRUE(writer->add(test::pattern_bytes(1000, 99)));
  // The chunk after the flush starts a new batch, so its row is a placeholder again.
  EXPECT_EQ(writer->table().back().stored, 0u);
  ASSERT_TRUE(writer->finish());
  // Stored at its raw length, since these bytes do not compress.
  EXPECT_EQ(writer->table().back().stored, 1000u);
}

TEST(ChunkWriter, TheSameInputsGiveTheSamePack) {
  const auto dir = test::scratch_dir("chunk_writer_same");
  std::vector<Bytes> chunks;
  // Lengths run from 20000 to 58883 bytes, and compressible chunks alternate with incompressible
  // ones.
  for (std::uint32_t i = 0; i < 40; ++i) chunks.push_back(test::pattern_bytes(20000 + 997 * i, i, i % 2 == 0));
  const auto write = [&](const char* name, ChunkWriter::Options options) {
    auto writer = ChunkWriter::create(dir / name, options);
    for (auto& c : chunks) EXPECT_TRUE(writer->add(c));
    EXPECT_TRUE(writer->finish());
    // create and commit are given the same path here, so commit has to accept a pack that already
    // has its final name.
    EXPECT_TRUE(writer->commit(dir / name));
    return test::read_file(dir / name);
  };
  // The pack must depend on the chunks and their order alone, not on how the workers' timing falls
  // out or on whether batches overlap.
  const Bytes first = write("a.pak", {});
  EXPECT_EQ(write("b.pak", {}), first);
  EXPECT_EQ(write("c.pak", {.overlap_batches = true}), first);
}

TEST(ChunkWriter, FailuresNameThePathAndLeaveNothing) {
  const auto dir = test::scratch_dir("chunk_writer_fail");
  auto missing = ChunkWriter::create(dir / "no" / "chunks.pak.part");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (dir / "no" / "chunks.pak.part").string() + ": No such file or directory");
  {
    // The inner scope ends the writer's life before the check below; its destructor is what
    // removes the part file.
    auto writer = ChunkWriter::create(dir / "chunks.pak.part");
    ASSERT_TRUE(writer->add(test::pattern_bytes(5000, 1)));
    ASSERT_TRUE(writer->finish());
    // Dropped without commit, as a failed build drops it.
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "chunks.pak.part"));

  // A folder stands where the pack should go, so commit fails after a good finish, and the error
  // names the target instead of the part file.
  std::filesystem::create_directories(dir / "taken");
  auto writer = ChunkWriter::create(dir / "chunks.pak.part");
  ASSERT_TRUE(writer->finish());
  auto committed = writer->commit(dir / "taken");
  ASSERT_FALSE(committed);
  EXPECT_TRUE(committed.error().starts_with((dir / "taken").string() + ": "));
}

// With batches overlapped a batch's write failure comes back one batch late, at the
// next batch or at finish; it must still come back, naming the pack's file. Run in a
// child of its own, since the file-size limit is the whole process's.
TEST(ChunkWriter, AnOverlappedBatchsWriteFailureStillNamesTheFile) {
  const auto dir = test::scratch_dir("chunk_writer_late_failure");
  const std::string want = (dir / "chunks.pak.part").string() + ": File too large";
  const auto fill_past_the_limit = [&] {
    // What is held is the failure's way back, not the frames: the child compresses its
    // 40 MiB at the fast test level, which was nearly all of this test's time.
    ::setenv("TOVEL_TEST_ZSTD_LEVEL", "1", 1);
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past 64 KiB fails with EFBIG, "File too large", instead of
    // killing the process.
    rlimit limit{65536, 65536};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto writer = ChunkWriter::create(dir / "chunks.pak.part", {.overlap_batches = true});
    std::string error = writer ? std::string() : writer.error();
    // 40 MiB of distinct chunks: one full batch and part of the next.
    for (std::uint32_t i = 0; i < 160 && error.empty(); ++i)
      if (auto n = writer->add(test::pattern_bytes(262144, 1000 + i, true)); !n) error = n.error();
    // The first batch is full after 128 chunks of 256 KiB and the loop adds 160, so the failure
    // may come from a later add or not until here.
    if (error.empty())
      if (auto f = writer->finish(); !f) error = f.error();
    if (error != want) std::fprintf(stderr, "the failure read: %s\n", error.c_str());
    // Leaves at once, without destructors or exit handlers; the exit code carries the verdict to
    // the parent.
    std::_Exit(error == want ? 0 : 1);
  };
  // EXPECT_EXIT runs the statement in a child process, so the limit, the signal setting and the
  // variable do not reach the other tests.
  EXPECT_EXIT(fill_past_the_limit(), ::testing::ExitedWithCode(0), "");
}

TEST(ReplaceFile, WritesThroughAPartFile) {
  const auto dir = test::scratch_dir("replace_file");
  test::write_file(dir / "saltwhirl.disc", test::text_bytes("old"));
  ASSERT_TRUE(replace_file(dir / "saltwhirl.disc", test::text_bytes("new")));
  EXPECT_EQ(test::read_file(dir / "saltwhirl.disc"), test::text_bytes("new"));
  EXPECT_FALSE(std::filesystem::exists(dir / "saltwhirl.disc.part"));

  // The part file is opened first, so a missing folder is reported under the part file's name.
  auto no_folder = replace_file(dir / "none" / "x.disc", test::text_bytes("x"));
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error(), (dir / "none" / "x.disc.part").string() + ": No such file or directory");

  // A folder with something in it cannot be replaced by a file. The part file is written by then,
  // so the error names the target and the part file must be gone again.
  std::filesystem::create_directories(dir / "folder.disc" / "inside");
  auto onto_folder = replace_file(dir / "folder.disc", test::text_bytes("x"));
  ASSERT_FALSE(onto_folder);
  EXPECT_TRUE(onto_folder.error().starts_with((dir / "folder.disc").string() + ": "));
  EXPECT_FALSE(std::filesystem::exists(dir / "folder.disc.part"));
}

}  // namespace
}  // namespace tovel::build
