/*
 * Tests how content is cut into chunks and how it is hashed. The cuts must cover the input in
 * order and within the size bounds, come out the same from a stream as from memory, and move
 * little when bytes are inserted. The digests are checked against the b3sum tool, and a digest
 * built chunk by chunk against one made in a single call.
 */
#include "tovel/build/chunker.h"

#include <gtest/gtest.h>

#include <set>

#include "b3sum.h"
#include "iso_builder.h"
#include "tovel/build/hash.h"

namespace tovel::build {
namespace {

using test::Bytes;

// A reader handing out `bytes` in pieces of `piece` bytes.
PieceReader pieces_of(const Bytes& bytes, std::size_t piece) {
  // Holds bytes by reference, so they must outlive the reader. The position lives in the closure
  // and moves on with each call.
  return [&bytes, piece, at = std::size_t{0}]() mutable -> std::expected<Bytes, std::string> {
    // At the end n is 0 and an empty piece is returned, which is how the stream's end is told.
    const std::size_t n = std::min(piece, bytes.size() - at);
    Bytes out(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    return out;
  };
}

std::vector<std::size_t> lengths(const std::vector<ByteView>& chunks) {
  std::vector<std::size_t> out;
  for (auto c : chunks) out.push_back(c.size());
  return out;
}

TEST(FastCdc, ChunkSizesStayInBounds) {
  // The zeros show the largest chunk to be 256 KiB, as 1 MiB gives 4; 4 MiB can therefore give no
  // fewer than 16.
  struct Case { const char* name; Bytes bytes; std::size_t count_min, count_max; } cases[] = {
      {"empty", {}, 0, 0},
      {"shorter than the minimum", test::pattern_bytes(16000, 1), 1, 1},
      {"exactly the minimum", test::pattern_bytes(fastcdc::kMinSize, 1), 1, 1},
      {"random 4 MiB", test::pattern_bytes(4 << 20, 2), 16, 256},
      {"text 4 MiB", test::pattern_bytes(4 << 20, 3, true), 16, 256},
      {"zeros: every chunk is the largest", Bytes(1 << 20, 0), 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto chunks = fastcdc::split(c.bytes);
    EXPECT_GE(chunks.size(), c.count_min);
    EXPECT_LE(chunks.size(), c.count_max);
    std::size_t total = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      // Chunks are views into the input, each starting where the last one ended.
      EXPECT_EQ(chunks[i].data(), c.bytes.data() + total);
      total += chunks[i].size();
      EXPECT_LE(chunks[i].size(), fastcdc::kMaxSize);
      // The last chunk takes what is left, so it may be shorter than the minimum.
      if (i + 1 < chunks.size()) { EXPECT_GE(chunks[i].size(), fastcdc::kMinSize); }
    }
    EXPECT_EQ(total, c.bytes.size());
  }
}

TEST(FastCdc, AverageIsNearTheTarget) {
  const Bytes bytes = test::pattern_bytes(16 << 20, 4);
  const double average = double(bytes.size()) / double(fastcdc::split(bytes).size());
  EXPECT_GT(average, 40000.0);
  EXPECT_LT(average, 100000.0);
}

TEST(FastCdc, StreamGivesTheSameCutsAsMemory) {
  const Bytes bytes = test::pattern_bytes(3 * 1024 * 1024 + 4321, 5);
  const auto want = lengths(fastcdc::split(bytes));
  // From pieces far smaller than a chunk to one larger than the whole input: cuts must not depend
  // on where pieces end.
  for (std::size_t piece : {std::size_t{777}, std::size_t{100003}, std::size_t{1} << 20, std::size_t{8} << 20}) {
    SCOPED_TRACE(piece);
    StreamChunker chunker(pieces_of(bytes, piece));
    std::vector<std::size_t> got;
    Bytes joined;
    while (true) {
      auto c = chunker.next();
      ASSERT_TRUE(c) << c.error();
      if (!*c) break;
      got.push_back((*c)->size());
      joined.insert(joined.end(), (*c)->begin(), (*c)->end());
    }
    EXPECT_EQ(got, want);
    EXPECT_TRUE(joined == bytes);
  }
}

TEST(FastCdc, StreamPassesOnTheReadersFailure) {
  int calls = 0;
  // The 1000 bytes of the first piece are not handed out as a chunk: the chunker reads on before
  // it cuts, meets the failure and returns that.
  StreamChunker chunker([&]() -> std::expected<Bytes, std::string> {
    if (calls++ == 0) return test::pattern_bytes(1000, 1);
    return std::unexpected("DATA/DATA.BIN: cut short");
  });
  auto c = chunker.next();
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), "DATA/DATA.BIN: cut short");
}

TEST(FastCdc, AnInsertionMovesOnlyTheChunksNearIt) {
  const Bytes bytes = test::pattern_bytes(4 << 20, 6);
  Bytes shifted = test::pattern_bytes(100, 7);
  shifted.insert(shifted.end(), bytes.begin(), bytes.end());
  std::set<std::string> before;
  for (auto c : fastcdc::split(bytes)) before.insert(hex(blake3(c)));
  auto after = fastcdc::split(shifted);
  std::size_t shared = 0;
  for (auto c : after) shared += before.count(hex(blake3(c)));
  // Up to two chunks may be new, those around the inserted 100 bytes; after them the cuts fall on
  // the same content again.
  EXPECT_GE(shared + 2, after.size());
}

TEST(Blake3, MatchesB3sum) {
  TOVEL_NEED_TOOL("b3sum");
  const auto dir = test::scratch_dir("blake3_b3sum");
  const Bytes bytes = test::pattern_bytes(3 << 20, 8);
  test::write_file(dir / "f.bin", bytes);
  // b3sum_of gives nullopt if the tool prints nothing, which equals no digest, so that fails the
  // test too.
  EXPECT_EQ(test::b3sum_of(dir / "f.bin"), hex(blake3(bytes)));
  Blake3 incremental;
  // store_stream builds its file digest this way, one chunk at a time.
  for (auto c : fastcdc::split(bytes)) incremental.update(c);
  EXPECT_EQ(incremental.digest(), blake3(bytes));
  EXPECT_EQ(hex(blake3({})), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
}

}  // namespace
}  // namespace tovel::build
