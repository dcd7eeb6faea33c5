// The QRS container, its object tables and its textures, read from files the test-side
// writer builds.
#include <gtest/gtest.h>

#include <bit>

#include "qrs_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/qrs.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/data/qrs_texture.h"

namespace tovel::qrs {
namespace {

using test::QrsBuilder;
using test::words;

// The failure is recorded without ending the test, because a function that returns a value cannot
// use ASSERT. The caller then goes on with an empty index.
QrsIndex index_of(const QrsBuilder& q) {
  auto index = QrsIndex::read(q.build());
  if (!index) ADD_FAILURE() << index.error().display();
  return index ? std::move(*index) : QrsIndex{};
}


// Chunk bodies are built from 32-bit words, so floats go in by their bit pattern, not by a numeric
// conversion.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(QrsIndex, ReadsHeaderAndNameTable) {
  // The escape \xE9 ends at the n because n is no hex digit. A name going on with a letter from a
  // to f would be swallowed into the escape.
  QrsBuilder q("scene\xE9name", 0x96);
  q.header_list({7, 8}).file_name("a.tex");
  q.object("OBJ_one");
  q.object("OBJ_two", 3);
  // The prefix is 4 bytes and the alphabet 26, so the cut at 30 falls exactly before the digits.
  q.object("DMY_abcdefghijklmnopqrstuvwxyz0123456789");  // cut at 30 bytes
  auto index = QrsIndex::read(q.build());
  ASSERT_TRUE(index) << index.error().display();
  EXPECT_EQ(index->name, "scene\xC3\xA9name");  // Latin-1 0xE9 is U+00E9
  EXPECT_EQ(index->version, 0x96);
  EXPECT_EQ(index->header_list, (std::vector<std::uint32_t>{7, 8}));
  EXPECT_EQ(index->file_names, std::vector<std::string>{"a.tex"});
  ASSERT_EQ(index->objects.size(), 3u);
  EXPECT_EQ(index->objects[1].file, 3);
  EXPECT_EQ(index->objects[2].name, "DMY_abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(object_index(*index, "OBJ_two"), 1);
  EXPECT_EQ(object_index(*index, "OBJ_tw"), std::nullopt);  // no prefix match
  EXPECT_EQ(object_index(*index, "obj_two"), std::nullopt);  // no case folding
}

TEST(QrsIndex, ThirtyTwoByteNamesAndFirstOfTwoEqualNames) {
  QrsBuilder q(std::string(32, 'n'));
  q.object("same");
  q.object("same");
  const QrsIndex index = index_of(q);
  EXPECT_EQ(index.name, std::string(32, 'n'));
  // The lookup returns the first match, so the second object of that name can be reached by its
  // index but not by its name.
  EXPECT_EQ(object_index(index, "same"), 0);
}

TEST(QrsIndex, RejectsBrokenHeaders) {
  auto good = QrsBuilder("x").build();
  // The copy captured from good is edited in place. Word 52 is the header list's count, and this
  // file's list is empty, so the name table chunk follows directly at 56, or 0x38.
  auto with_list_count = [&](std::uint32_t n) {
    auto b = good;
    le::store32(b.data() + 52, n);
    return b;
  };
  auto name_table_as = [&](std::uint32_t word) {
    auto b = good;
    le::store32(b.data() + 56, word);
    return b;
  };
  // The rows also fix the order of the checks. The five-byte file is refused for its first word
  // before the magic is read. The eight-byte file passes that word, then fails on the read at 0x8.
  // A list count of 1000 fails at the first word that would start at the end of the file.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string error;
  } cases[] = {
      {"three bytes", {1, 0, 0xCC}, "read of 4 bytes at 0x0 runs past the end (0x3)"},
      {"wrong first word, short", {2, 0, 0xCC, 0xCC, 0}, "not a QRSF file"},
      {"no magic", {1, 0, 0xCC, 0xCC, 0, 0, 0, 0}, "read of 4 bytes at 0x8 runs past the end (0x8)"},
      {"wrong magic", words({0xCCCC0001, 0, 0x46535251 ^ 1}), "not a QRSF file"},
      {"list too long", with_list_count(1000), "read of 4 bytes at 0x" + fmt::format("{:x}", good.size()) +
                                                   " runs past the end (0x" + fmt::format("{:x}", good.size()) + ")"},
      {"chunk 3 for the names", name_table_as(0xCCCC0003), "chunk at 0x38 is not the name table"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto index = QrsIndex::read(c.bytes);
    ASSERT_FALSE(index);
    EXPECT_TRUE(index.error().is_format());
    EXPECT_EQ(index.error().text(), c.error);
  }
  // A name entry cut by the end of the file.
  QrsBuilder q("x");
  q.object("OBJ_a");
  auto cut = q.build();
  // One byte less makes the last 32-byte name entry start 31 bytes before the new end, which is
  // the offset the error has to give.
  cut.resize(cut.size() - 1);
  auto index = QrsIndex::read(cut);
  ASSERT_FALSE(index);
  EXPECT_EQ(index.error().text(), fmt::format("read of 32 bytes at 0x{:x} runs past the end (0x{:x})", cut.size() - 31,
                                              cut.size()));
}

// A stop is a result and not an error: scan_chunks returns what it has with complete false, and
// read_objects still succeeds on those chunks.
TEST(ScanChunks, StopsAtUnknownTypesMarkersAndCutChunks) {
  struct Case {
    const char* name;
    std::uint16_t type, marker;
    std::optional<std::uint32_t> size;
  } cases[] = {
      {"type 0x0F00", 0x0F00, 0xCCCC, std::nullopt},
      {"marker 0x1234", 0x0100, 0x1234, std::nullopt},
      {"length past the end", 0x0100, 0xCCCC, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QrsBuilder q;
    const std::int32_t id = q.object("OBJ_a");
    q.chunk(0x0100, words({std::uint32_t(id), 0, 5, 0}));
    // Taken before the bad chunk is added, so the file size at this point is that chunk's offset.
    const std::size_t bad = q.build().size();
    q.chunk(c.type, words({0, 0, 0, 0}), c.size, c.marker);
    // A well-formed chunk after the bad one. The scan must not look for a place to resume, and the
    // count of three chunks below shows that it did not.
    q.chunk(0x0100, words({std::uint32_t(id), 0, 6, 0}));
    const QrsIndex index = index_of(q);
    const ChunkScan scan = scan_chunks(index);
    EXPECT_FALSE(scan.complete);
    EXPECT_EQ(scan.stopped_at, bad);
    ASSERT_EQ(scan.chunks.size(), 3u);  // header, names, the first object
    auto objects = read_objects(index);
    ASSERT_TRUE(objects);
    EXPECT_EQ(objects->models.at(id), 5);  // the chunk before the stop is still read
  }
}

TEST(ScanChunks, StreamChunksAndTrailingBytes) {
  QrsBuilder q;
  // A 0x0005 chunk switches the scan into stream mode, where 0x0101 is accepted. The second half
  // of the test shows that 0x0100, an ordinary chunk elsewhere, then ends the scan.
  q.chunk(0x0005, words({1}));
  q.chunk(0x0101, words({2}));
  // Seven bytes are one short of the 8-byte chunk header, so they are passed over and the scan
  // still counts as complete.
  std::vector<std::uint8_t> tail{1, 2, 3, 4, 5, 6, 7};
  q.raw(tail);
  ChunkScan scan = scan_chunks(index_of(q));
  EXPECT_TRUE(scan.complete);
  ASSERT_EQ(scan.chunks.size(), 4u);
  EXPECT_FALSE(scan.chunks[2].in_stream);  // the opener itself
  EXPECT_TRUE(scan.chunks[3].in_stream);
  EXPECT_EQ(scan.chunks[3].type(), 0x0101);

  QrsBuilder s;
  s.chunk(0x0005, words({1}));
  s.chunk(0x0100, words({0, 0, 0, 0}));  // not a stream sub-type
  scan = scan_chunks(index_of(s));
  EXPECT_FALSE(scan.complete);
  EXPECT_EQ(scan.chunks.size(), 3u);
}

TEST(ScanChunks, TextureExtentFromItsLevels) {
  // 256 levels of one word each, with a size word that says nothing useful.
  QrsBuilder q("x", 0x96);
  // The format word stores the level count minus one, so 256 levels are stored as 255, the most
  // that eight bits hold.
  test::QrsTextureSpec desc{"many", 0x13, 0, 0, std::vector<std::vector<std::uint8_t>>(256, {1, 2, 3, 4}), {}, 0};
  q.texture(desc);
  // The chunk after the texture is the real check: it is found only if the texture's end was
  // worked out correctly from its levels.
  q.chunk(0x0100, words({0, 0, 9, 0}));
  const QrsIndex index = index_of(q);
  const ChunkScan scan = scan_chunks(index);
  EXPECT_TRUE(scan.complete);
  ASSERT_EQ(scan.chunks.size(), 4u);
  // 8 bytes of chunk header, 20 before the levels, and 12 per level, of which 4 are pixels: 3100
  // bytes in all.
  EXPECT_EQ(scan.chunks[2].end - scan.chunks[2].offset, 8u + 20 + 256 * 12);
  auto set = read_textures(index);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->textures.at(0).levels.size(), 256u);
}

TEST(ScanChunks, ModelExtentFromItsParts) {
  // A rigid model of one part with two vertices, normals, colours and coordinates:
  // 12 bytes of header, 12 of positions, 3 x 8 of blocks.
  QrsBuilder q("x", 0x96);
  std::vector<std::uint8_t> body = words({1, 0x3F800000});
  le::put16(body, 0);  // flags
  le::put16(body, 1);  // parts
  le::put32(body, 0);
  le::put32(body, 0);
  le::put32(body, 0), le::put32(body, 0), le::put32(body, 2);  // A, B, n
  // The body has 32 bytes so far: 8 for the two words, 4 for flags and part count, 8 for two zero
  // words and 12 for the part's header. The 36 added here make 68, so the chunk ends 76 bytes
  // after its offset.
  body.resize(body.size() + 12 + 24);
  // The size word of 0 would put the next chunk inside this one, so model_chunk_end has to walk
  // the parts to find the true end.
  q.chunk(0x0800, body, 0);  // its size word is not used
  q.chunk(0x0100, words({0, 0, 9, 0}));
  const QrsIndex index = index_of(q);
  const ChunkScan scan = scan_chunks(index);
  EXPECT_TRUE(scan.complete);
  ASSERT_EQ(scan.chunks.size(), 4u);
  EXPECT_EQ(model_chunk_end(index, scan.chunks[2].offset), scan.chunks[2].offset + 8 + body.size());
}

// The tables differ in how they treat a repeated id: owners and materials keep the first entry,
// dummies the last. The repeated chunks below hold different values so that a change of rule
// shows.
TEST(ReadObjects, TablesKeepFirstOrLastAsTheFileSays) {
  QrsBuilder q("x", 0x96);
  const auto a = std::uint32_t(q.object("OBJ_a")), b = std::uint32_t(q.object("OBJ_b"));
  q.chunk(0x0100, words({a, 0, 40, 41}));
  q.chunk(0x0100, words({b, a, 40, 0}));  // same model: owners keep a
  // Id 7 has no entry in the name table, yet its parent is still recorded. The model of 0 means
  // none, so models and owners gain nothing.
  q.chunk(0x0100, words({7, a, 0, 0}));   // model 0 adds nothing
  // Packed fields are read from the low end: 0x04030201 becomes the colour 1, 2, 3, 4, and
  // 0x00050006 gives 6 and then 5.
  q.chunk(0x0200, words({3, 11, 0x04030201, 0x00050006}));
  q.chunk(0x0200, words({3, 99, 0, 0}));  // the first material stays
  q.chunk(0x0700, words({5, 120}));
  q.chunk(0x0900, words({8, 2, a, b}));
  // A clump without members still takes its place in the list, so clumps has three entries.
  q.chunk(0x0900, words({9, 0}));
  q.chunk(0x0900, words({10, 1, b}));
  // The words are stored crosswise: the last one, 13, goes to pair_first and the one before it,
  // 12, to pair_second.
  q.chunk(0x0A00, words({a, 12, 13}));
  q.chunk(0x1300, words({20, bits(1), bits(2), bits(3)}));
  q.chunk(0x1300, words({20, bits(4), bits(5), bits(6)}));  // the later point stays
  q.chunk(0x2000, words({a, 0x03, 77}));
  // The value 0x01 does not put b among the flagged objects, while 0x03 does so for a. The link of
  // 0 leaves no entry in flag_links.
  q.chunk(0x2000, words({b, 0x01, 0}));
  q.chunk(0x0005, words({0}));
  auto objects = read_objects(index_of(q));
  ASSERT_TRUE(objects) << objects.error().display();
  EXPECT_EQ(objects->parents, (std::map<std::int32_t, std::int32_t>{{0, 0}, {1, 0}, {7, 0}}));
  EXPECT_EQ(objects->models, (std::map<std::int32_t, std::int32_t>{{0, 40}, {1, 40}}));
  EXPECT_EQ(objects->further, (std::map<std::int32_t, std::int32_t>{{0, 41}}));
  EXPECT_EQ(objects->owners, (std::map<std::int32_t, std::int32_t>{{40, 0}, {41, 0}}));
  EXPECT_EQ(objects->materials.at(3), (Material{3, 11, {1, 2, 3, 4}, 6, 5}));
  ASSERT_EQ(objects->animations.size(), 1u);
  EXPECT_EQ(objects->animations[0].frames, 120);
  EXPECT_EQ(objects->pair_first.at(0), 13);
  EXPECT_EQ(objects->pair_second.at(0), 12);
  EXPECT_EQ(objects->dummies.at(20).position, (std::array<float, 3>{4, 5, 6}));
  EXPECT_EQ(objects->flagged, std::set<std::int32_t>{0});
  EXPECT_EQ(objects->flag_links, (std::map<std::int32_t, std::int32_t>{{0, 77}}));
  ASSERT_EQ(objects->clumps.size(), 3u);
  EXPECT_TRUE(objects->clumps[1].members.empty());
  const auto* clump = clump_of(*objects, 1);
  ASSERT_NE(clump, nullptr);
  // Object 1 is also in clump 10, but clump 8 comes first in the file. The result is the whole
  // member list, including the object asked for.
  EXPECT_EQ(*clump, (std::vector<std::int32_t>{0, 1}));  // b is in two clumps: the first
  EXPECT_EQ(clump_of(*objects, 99), nullptr);
}

TEST(ReadObjects, VersionDecidesTheFurtherLinkAndStreamChunksAreNotRead) {
  QrsBuilder old("x", 0x95);
  // The fourth word, the further link, is read from version 0x96 on. If it were read here, the
  // read would run past the end of the file and fail.
  old.chunk(0x0100, words({1, 0, 5}));  // 12 bytes of body: enough before 0x96
  auto objects = read_objects(index_of(old));
  ASSERT_TRUE(objects) << objects.error().display();
  EXPECT_TRUE(objects->further.empty());

  QrsBuilder cut("x", 0x96);
  // Object and parent fit in the 8-byte body, so the third word, the model, would start exactly at
  // the end of the file. The error therefore shows the same number as offset and as size.
  cut.chunk(0x0100, words({1, 0}));  // a 16-byte chunk at the end of the file
  const QrsIndex index = index_of(cut);
  objects = read_objects(index);
  ASSERT_FALSE(objects);
  EXPECT_EQ(objects.error().text(), fmt::format("read of 4 bytes at 0x{:x} runs past the end (0x{:x})",
                                                index.bytes.size(), index.bytes.size()));

  QrsBuilder stream;
  stream.chunk(0x0005, words({0}));
  // The body would make a valid object entry with model 5, so an empty models table shows that the
  // chunk was passed over for being in the stream.
  stream.chunk(0x0101, words({1, 0, 5, 0}));
  objects = read_objects(index_of(stream));
  ASSERT_TRUE(objects);
  EXPECT_TRUE(objects->models.empty());
}

TEST(NamedObjectPose, RotationOnlyWhenAskedAndStored) {
  QrsBuilder q;
  const auto plain = std::uint32_t(q.object("DMY_plain")), turned = std::uint32_t(q.object("DMY_turned"));
  q.chunk(0x1300, words({plain, bits(1), bits(2), bits(3)}));
  // This chunk type carries three angles in degrees after the position, while 0x1300 has a
  // position alone.
  q.chunk(0x1400, words({turned, bits(4), bits(5), bits(6), bits(180), bits(90), bits(0)}));
  const QrsIndex index = index_of(q);
  auto objects = read_objects(index);
  ASSERT_TRUE(objects);
  // Degrees to radians on the console: pi times the angle, then divided by 180.
  auto radians = [](float deg) {
    // Each console operation truncates, so the order matters: multiplying by a ready-made pi/180
    // could differ in the last bit, and the poses are compared exactly.
    return std::bit_cast<float>(ps2f::div(ps2f::mul(0x40490FDBu, bits(deg)), 0x43340000u));
  };
  // A query for the position alone leaves the rotation at zero even when one is stored, and an
  // unknown name gives a default DummyPose instead of an error.
  struct Case {
    PoseQuery query;
    DummyPose want;
  } cases[] = {
      {{PoseQuery::PositionAndRotation, "DMY_plain"}, {1, 2, 3, 1, 0, 0, 0, 0}},
      {{PoseQuery::Position, "DMY_turned"}, {4, 5, 6, 1, 0, 0, 0, 0}},
      {{PoseQuery::PositionAndRotation, "DMY_turned"}, {4, 5, 6, 1, radians(180), radians(90), 0, 0}},
      {{PoseQuery::Position, "DMY_none"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query.name));
    EXPECT_EQ(named_object_pose(c.query, index, *objects), c.want);
  }
}

// The two versions lie on either side of a layout change: extra is present from 0x92 on. If it
// were read or left out wrongly, the fields after it would shift, so the size, format and pixels
// are checked as well.
TEST(ReadTextures, LayoutsByVersion) {
  for (std::uint16_t version : {std::uint16_t(0x91), std::uint16_t(0x92)}) {
    SCOPED_TRACE(version);
    QrsBuilder q("x", version);
    // Both sizes are base-2 logarithms, so 1 and 1 mean 2 x 2 texels and four index bytes.
    auto [tex, clut] = q.indexed8("a", 1, 1, {0, 1, 2, 3}, {{1, 2, 3, 0x80}, {4, 5, 6, 0x40}});
    auto set = read_textures(index_of(q));
    ASSERT_TRUE(set) << set.error().display();
    ASSERT_EQ(set->textures.size(), 1u);
    const Texture& t = set->textures[0];
    EXPECT_EQ(t.id, tex);
    EXPECT_EQ(t.palette_id, clut);
    EXPECT_EQ(t.extra.has_value(), version >= 0x92);
    EXPECT_EQ(t.psm(), 0x13);
    EXPECT_EQ(t.width_log2, 1);
    EXPECT_EQ(t.levels.at(0).pixels, (std::vector<std::uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(set->palettes.at(clut).entries.size(), 2u);
  }
}

TEST(ReadTextures, OldFilesAndLaterPalettes) {
  // A version below 0x90 is no error in itself. Palettes load from it, and the failure comes once
  // the same builder also holds a texture chunk.
  QrsBuilder old("x", 0x8F);
  old.palette("p", {{1, 1, 1, 1}});
  auto set = read_textures(index_of(old));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->palettes.size(), 1u);
  // A texture chunk of the older layout: one level whose header starts 4 bytes later.
  old.chunk(0x0300, words({0, 0, 0, 0, 0, 0, 0}));
  set = read_textures(index_of(old));
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().text(), "textures before version 0x90 carry no size");

  QrsBuilder twice("x", 0x96);
  const std::int32_t id = twice.palette("p", {{1, 1, 1, 1}});
  // A second palette chunk with the same id: the fifth word is the entry count, and the four
  // colour bytes follow. The later palette replaces the earlier one, unlike materials, where the
  // first stays.
  std::vector<std::uint8_t> body = words({std::uint32_t(id), 0, 0, 0, 1});
  le::put_bytes(body, std::array<std::uint8_t, 4>{9, 9, 9, 9});
  twice.chunk(0x0400, body);
  set = read_textures(index_of(twice));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->palettes.at(id).entries.at(0), (Rgba8{9, 9, 9, 9}));
}

TEST(ReadTextures, PixelsPastTheChunkFail) {
  // The level says 64 words but the file ends first: the scan ends there, and a palette
  // cut short fails with the offset of its entries.
  QrsBuilder q("x", 0x96);
  q.indexed8("a", 3, 3, std::vector<std::uint8_t>(64, 1), {});
  auto bytes = q.build();
  bytes.resize(bytes.size() - 8);
  auto index = QrsIndex::read(bytes);
  ASSERT_TRUE(index);
  auto set = read_textures(*index);
  ASSERT_TRUE(set);
  // The cut texture is left out of the set without an error, because the scan ends before it and
  // read_textures goes through the scanned chunks.
  EXPECT_TRUE(set->textures.empty());

  QrsBuilder p("x", 0x96);
  const std::int32_t id = p.object("CLT_cut");
  // The count promises 1000 entries of 4 bytes, but the file ends right after it. The failed read
  // is therefore 4000 bytes at the end of the file.
  p.chunk(0x0400, words({std::uint32_t(id), 0, 0, 0, 1000}));
  const QrsIndex pi = index_of(p);
  set = read_textures(pi);
  ASSERT_FALSE(set);
  const std::size_t entries = pi.bytes.size();
  EXPECT_EQ(set.error().text(),
            fmt::format("read of 4000 bytes at 0x{:x} runs past the end (0x{:x})", entries, pi.bytes.size()));
}

// Needs at least one level, since the format stores levels - 1. Every level gets the same pixel
// bytes whatever its size, so a smaller level just has more data than it uses.
Texture texture_of(std::uint8_t psm, std::uint8_t w_log2, std::uint8_t h_log2, std::vector<std::uint8_t> pixels,
                   unsigned levels = 1) {
  Texture t;
  // The pixel format sits in bits 8 to 15 and the level count minus one from bit 16. Format 0x13
  // with five levels gives 0x041300.
  t.format = std::uint32_t(psm) << 8 | (levels - 1) << 16;
  t.width_log2 = w_log2;
  t.height_log2 = h_log2;
  for (unsigned i = 0; i < levels; ++i) t.levels.push_back({pixels, 0, 0});
  return t;
}

TEST(DecodeTexture, IndexedModesAlphaAndMagenta) {
  const std::vector<Rgba8> palette{{10, 20, 30, 0x80}, {1, 2, 3, 0xFF}, {4, 5, 6, 0x40}, {7, 8, 9, 0x7F}};
  auto t8 = decode_texture(texture_of(0x13, 2, 0, {0, 1, 2, 3}), palette, 0);
  ASSERT_TRUE(t8) << t8.error().display();
  // Alpha is doubled and capped at 255: 0x80 and 0xFF both become 255, 0x40 becomes 0x80 and 0x7F
  // becomes 0xFE.
  EXPECT_EQ(*t8, (std::vector<std::uint8_t>{10, 20, 30, 255, 1, 2, 3, 255, 4, 5, 6, 0x80, 7, 8, 9, 0xFE}));
  // PSMT4 with eight palette entries: indices 8-15 are magenta; the low nibble is first.
  std::vector<Rgba8> eight(8, Rgba8{0, 0, 0, 0x80});
  eight[2] = {50, 60, 70, 0x80};
  // One byte holds both texels of the 2 x 1 image. The low nibble of 0x92 picks entry 2; the high
  // nibble, 9, is past the eight entries and comes out as opaque magenta.
  auto t4 = decode_texture(texture_of(0x14, 1, 0, {0x92}), eight, 0);
  ASSERT_TRUE(t4);
  EXPECT_EQ(*t4, (std::vector<std::uint8_t>{50, 60, 70, 255, 255, 0, 255, 255}));
}

TEST(DecodeTexture, LevelsAndErrors) {
  const std::vector<Rgba8> palette{{1, 1, 1, 0x80}};
  // The base is 8 x 8, so level 1 is 4 x 4 and gives 64 bytes of RGBA. At level 4 the size shifts
  // down to 0, which is a successful decode with no pixels.
  const Texture t = texture_of(0x13, 3, 3, std::vector<std::uint8_t>(64, 0), 5);
  auto l1 = decode_texture(t, palette, 1);
  ASSERT_TRUE(l1);
  EXPECT_EQ(l1->size(), 4u * 4 * 4);
  auto l4 = decode_texture(t, palette, 4);
  ASSERT_TRUE(l4);
  EXPECT_TRUE(l4->empty());
  // Each row fails for one reason alone. The PSMCT32 texture has the full 16 bytes for 2 x 2
  // texels, so it is refused for its format. The last row has 12 of 16 indices, all within the
  // palette, so decoding stops at the thirteenth, offset 0xc.
  struct Case {
    const char* name;
    Texture texture;
    std::uint32_t level;
    std::string error;
  } cases[] = {
      {"PSMCT32", texture_of(0x00, 1, 1, std::vector<std::uint8_t>(16)), 0, "psm 0x00 not handled"},
      {"level 3 of two", texture_of(0x13, 1, 1, std::vector<std::uint8_t>(4), 2), 3, "no mip level 3"},
      {"pixels past the data", texture_of(0x13, 2, 2, std::vector<std::uint8_t>(12)), 0,
       "read of 1 bytes at 0xc runs past the end (0xc)"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = decode_texture(c.texture, palette, c.level);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().text(), c.error);
  }
}

}  // namespace
}  // namespace tovel::qrs
