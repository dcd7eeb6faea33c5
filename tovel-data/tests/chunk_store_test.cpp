/*
 * Builds a small chunk pack in memory, writes it to a scratch folder and reads it back through
 * ChunkStore, whole and then damaged. SmallPack supplies the pack's bytes together with the refs
 * that locate its two chunks, since the refs are kept outside the pack. Opening judges the header
 * alone; a bad chunk or ref shows only when that chunk is read. The damage cases therefore alter
 * either the bytes or the ref, and expect an error that names the chunk.
 */
#include "tovel/data/chunk_store.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include "iso_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/data/disc_source.h"

namespace tovel {
namespace {

using test::Bytes;

Bytes zstd_frame(const Bytes& raw) {
  Bytes out(ZSTD_compressBound(raw.size()));
  // The buffer starts at zstd's worst-case size, so the frame has room, and is then cut to the
  // length ZSTD_compress returns.
  out.resize(ZSTD_compress(out.data(), out.size(), raw.data(), raw.size(), 3));
  return out;
}

// A pack of two chunks: one stored, one framed, and their refs.
struct SmallPack {
  Bytes bytes;
  Bytes plain = test::pattern_bytes(1000, 1);
  Bytes packed = test::pattern_bytes(5000, 2, true);
  ChunkRef stored_ref, frame_ref;

  SmallPack() {
    bytes = test::text_bytes("TOVELPAK");
    // Eight bytes of magic, this version word and one more word make the 16-byte header, which is
    // why the first chunk's offset is 16.
    le::put32(bytes, 2);
    le::put32(bytes, 0);
    stored_ref = {16, static_cast<std::uint32_t>(plain.size()), static_cast<std::uint32_t>(plain.size()), 0,
                  ChunkStore::digest(plain)};
    le::put_bytes(bytes, plain);
    const Bytes frame = zstd_frame(packed);
    // The offset is taken before the frame is appended: 16 + 1000 = 1016. Despite its name,
    // `packed` holds the raw bytes; the digest is made over those and not over the frame, so it
    // can be checked only after decoding.
    frame_ref = {bytes.size(), static_cast<std::uint32_t>(frame.size()), static_cast<std::uint32_t>(packed.size()), 1,
                 ChunkStore::digest(packed)};
    le::put_bytes(bytes, frame);
  }
};

TEST(ChunkStore, ReadsStoredAndFramedChunks) {
  const auto dir = test::scratch_dir("chunk_store_read");
  SmallPack p;
  test::write_file(dir / "chunks.pak", p.bytes);
  auto store = ChunkStore::open(dir / "chunks.pak");
  ASSERT_TRUE(store) << store.error().display();
  EXPECT_EQ(store->read(p.stored_ref).value(), p.plain);
  EXPECT_EQ(store->read(p.frame_ref).value(), p.packed);
}

TEST(ChunkStore, RefusesABrokenHeader) {
  const auto dir = test::scratch_dir("chunk_store_header");
  struct Case { const char* name; std::function<void(Bytes&)> damage; const char* error; } cases[] = {
      {"bad magic", [](Bytes& b) { b[3] = 'x'; }, "chunks.pak: not a chunk pack (no TOVELPAK magic)"},
      {"version 1", [](Bytes& b) { le::store32(b.data() + 8, 1); },
       "chunks.pak: format version 1, this port reads version 2"},
      {"cut inside the header", [](Bytes& b) { b.resize(10); }, "chunks.pak: 10 bytes, shorter than its header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh pack for each case keeps one case's damage out of the next.
    SmallPack p;
    c.damage(p.bytes);
    test::write_file(dir / "chunks.pak", p.bytes);
    auto store = ChunkStore::open(dir / "chunks.pak");
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().text(), c.error);
  }
  EXPECT_TRUE(ChunkStore::open(dir / "none.pak").error().is_io());
}

TEST(ChunkStore, RefusesBrokenChunksNamingThem) {
  const auto dir = test::scratch_dir("chunk_store_chunks");
  SmallPack p;
  const std::uint64_t f = p.frame_ref.offset;
  struct Case {
    const char* name;
    std::function<void(Bytes&, ChunkRef&)> damage;
    std::string tail;
    bool decodes = false;  // the bytes read and decode: only the digest tells
  } cases[] = {
      {"damaged frame", [&](Bytes& b, ChunkRef&) { b[f + 1] ^= 0x55; }, "zstd: "},
      {"frame decodes to fewer bytes", [](Bytes&, ChunkRef& r) { r.raw += 1; }, "decodes to 5000 bytes"},
      {"frame decodes to more bytes", [](Bytes&, ChunkRef& r) { r.raw -= 1; },
       "decodes to more bytes than its raw length"},
      {"two frames", [&](Bytes& b, ChunkRef& r) {
         // The frame is the last thing in the pack, so f to the end is exactly one frame. It is
         // copied out before being appended because growing b may move its storage. Doubling both
         // lengths keeps them true, so only the second frame is at fault.
         Bytes again(b.begin() + static_cast<std::ptrdiff_t>(f), b.end());
         le::put_bytes(b, again);
         r.stored *= 2;
         r.raw *= 2;
       }, "more than one zstd frame"},
      {"past the end", [](Bytes&, ChunkRef& r) { r.offset += 1; }, "lies outside the pack"},
      {"unknown codec", [](Bytes&, ChunkRef& r) { r.codec = 2; }, "unknown codec 2"},
      {"stored with another length", [&](Bytes&, ChunkRef& r) { r = p.stored_ref; r.stored -= 1; },
       "stored bytes of another length"},
      // Bytes that read and decode but are not the chunk's: only the digest tells.
      {"a stored chunk with a byte flipped", [&](Bytes& b, ChunkRef& r) { r = p.stored_ref; b[r.offset + 500] ^= 0x5A; },
       "does not match its digest", true},
      {"a frame's digest of other bytes", [](Bytes&, ChunkRef& r) { r.digest[7] ^= 1; }, "does not match its digest",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = p.bytes;
    ChunkRef ref = p.frame_ref;
    c.damage(b, ref);
    test::write_file(dir / "chunks.pak", b);
    auto store = ChunkStore::open(dir / "chunks.pak");
    // The header is intact in these cases, so opening must succeed and the refusal has to come
    // from read.
    ASSERT_TRUE(store);
    auto r = store->read(ref);
    ASSERT_FALSE(r);
    // Every chunk that does not read back is damage to the build, which says how to mend it.
    const std::string head =
        fmt::format("the build in {} is damaged (chunks.pak: the chunk at offset {} ", dir.string(), ref.offset);
    EXPECT_TRUE(r.error().text().starts_with(head)) << r.error().text();
    EXPECT_NE(r.error().text().find(c.tail), std::string::npos) << r.error().text();
    EXPECT_TRUE(r.error().text().ends_with("); run `tovel-quodle --build` to remake it")) << r.error().text();
    // The buffer is sized from the ref after its damage. The unchecked read skips the digest, so
    // it succeeds just for the two cases whose bytes still read and decode.
    std::vector<std::uint8_t> raw(ref.raw);
    EXPECT_EQ(store->read_into_unchecked(ref, raw).has_value(), c.decodes);
  }
}

}  // namespace
}  // namespace tovel
