// Stream archives and tables: members checked against their table entries and renamed,
// files chosen, members read from a disc image and joined, loose archives scanned and
// grouped, stream files indexed, and the gate movie's files put together.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "archive_builder.h"
#include "iso_builder.h"
#include "stream_builders.h"
#include "tovel/stream/load.h"

namespace tovel::stream {
namespace {

using test::StreamBytes;

// Builds a table entry as the loader sees it, with the name as bytes and a signed offset and size.
// Arguments left out stay 0, which means no tag and no special kind.
StreamTableEntry entry(std::string_view name, std::int32_t offset = 0, std::int32_t size = 0, std::uint16_t tag = 0,
                       std::uint16_t kind = 0) {
  StreamTableEntry e;
  e.name.assign(name.begin(), name.end());
  e.offset = offset;
  e.size = size;
  e.tag = tag;
  e.kind = kind;
  return e;
}

// The object's name follows the file's, so files made for different names differ in content and a
// mix-up of members shows.
StreamBytes small_qrs(std::string_view name) {
  test::StreamFileBuilder f{std::string(name)};
  f.object(name);
  return f.build();
}

// The inflated bytes of a member as the system's zlib reads a gzip stream.
StreamBytes zlib_inflate(const StreamBytes& member) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip wrapper and check its checksum and
  // length, so a header damaged by renaming would be caught here.
  inflateInit2(&z, 16 + MAX_WBITS);
  z.next_in = const_cast<Bytef*>(member.data());
  z.avail_in = uInt(member.size());
  // The output is limited to 1 MiB. A larger file would not reach Z_STREAM_END and would come back
  // empty, the same as a broken one.
  StreamBytes out(1 << 20);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : StreamBytes{};
}

TEST(StreamMember, ChecksItsHeaderAgainstTheTable) {
  const StreamBytes qrs = small_qrs("str1070");
  // The name ends in the single byte E9, which is not valid UTF-8 by itself. The error text is
  // expected to show it as the letter U+00E9, so names are converted from Latin-1 for messages.
  StreamBytes accented = test::stream_member("str1070.tm\xE9", qrs);
  // The raw headers probe the gzip layout. Flag byte 0x0C announces an extra field and a name; the
  // extra field starts with a two-byte length after the ten fixed bytes, so ten or eleven bytes
  // end too early. A header checksum covers the name, so TMP.QRS cannot simply be renamed under
  // one.
  struct Case {
    const char* name;
    StreamBytes bytes;
    std::string error;  // empty: accepted
    std::string member_name;
  } cases[] = {
      {"exact name", test::stream_member("str1070.tmp", qrs), "", "str1070.tmp"},
      {"capitals", test::stream_member("STR1070.TMP", qrs), "", "STR1070.TMP"},
      {"extra field", test::stream_member("str1070.tmp", qrs, {.extra = 6}), "", "str1070.tmp"},
      {"tmp.qrs renamed", test::stream_member("TMP.QRS", qrs), "", "str1070.tmp"},
      {"tmp.qrs with a header checksum", test::stream_member("TMP.QRS", qrs, {.header_crc = true}),
       "STREAM/STR1.BIN+0x1000: cannot rename TMP.QRS to str1070.tmp", ""},
      {"another name", test::stream_member("str1071.tmp", qrs),
       "STREAM/STR1.BIN+0x1000: str1071.tmp, the table says str1070.tmp", ""},
      {"a latin-1 letter", accented, "STREAM/STR1.BIN+0x1000: str1070.tm\u00e9, the table says str1070.tmp", ""},
      {"nothing read", {}, "STREAM/STR1.BIN+0x1000: no gzip member", ""},
      {"ten bytes with an extra field", {0x1F, 0x8B, 8, 0x0C, 0, 0, 0, 0, 0, 3},
       "STREAM/STR1.BIN+0x1000: no gzip member", ""},
      {"eleven bytes with an extra field", {0x1F, 0x8B, 8, 0x0C, 0, 0, 0, 0, 0, 3, 0},
       "STREAM/STR1.BIN+0x1000: no gzip member", ""},
      {"no name flag", {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3, 's', 0}, "STREAM/STR1.BIN+0x1000: no gzip member", ""},
      {"a name without its end", {0x1F, 0x8B, 8, 8, 0, 0, 0, 0, 0, 3, 's', 't'},
       "STREAM/STR1.BIN+0x1000: no gzip member", ""},
  };
  // A member looked for before the archive's start names its offset as the negative sum
  // of the table's bases it is.
  const auto before_start = check_stream_member({}, "STREAM/STR1.BIN", std::uint64_t(-0x1000), entry("str1070"));
  // The offset is unsigned, so -0x1000 arrives as 2^64 - 4096; the message must print it as a
  // signed distance and not as a huge number.
  ASSERT_FALSE(before_start);
  EXPECT_EQ(before_start.error().text(), "STREAM/STR1.BIN-0x1000: no gzip member");
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = check_stream_member(c.bytes, "STREAM/STR1.BIN", 0x1000, entry("str1070"));
    // A case with an error text must fail with exactly that text, and its member_name is not
    // looked at. The `continue` keeps the lines below from reading a result that holds no member.
    if (!c.error.empty()) {
      ASSERT_FALSE(m);
      EXPECT_TRUE(m.error().is_format());
      EXPECT_EQ(m.error().text(), c.error);
      continue;
    }
    ASSERT_TRUE(m) << m.error().display();
    EXPECT_EQ(m->name, c.member_name);
    EXPECT_EQ(m->offset, 0x1000u);
    // The renamed member is still a gzip stream of the same file.
    EXPECT_EQ(zlib_inflate(m->bytes), qrs);
  }
}

// The type is spelled tovel::StreamFile because plain StreamFile inside tovel::stream is the
// loaded file, while this is a row of the game's table.
tovel::StreamFile record(std::string_view name, std::uint32_t offset, std::uint32_t size, std::uint16_t tag = 0,
                         std::uint16_t kind = 0) {
  return tovel::StreamFile{name, offset, size, tag, kind, 0};
}

TEST(StreamTables, FindTheHeaderAndChooseFiles) {
  tovel::Stream g;
  g.lists = {std::vector<tovel::StreamFile>{record("s0", 0, 0, 1)}};
  // The third list mixes the ways an entry can be chosen: r1 by its tag, g1 to g3 as a group and
  // its alternatives, `only` by the resident kind, and lone4 as an alternative cut off from the
  // group. The record without a name ends the list, so `after` must never show up.
  g.lists_e = {std::vector<tovel::StreamFile>{record("s0e", 0, 0, 1), record("a", 0, 1)}, std::nullopt,
               std::vector<tovel::StreamFile>{
                   record("str9", 1, 0, 2), record("r1", 0, 1, kResidentTag), record("g1", 0, 1, 0, kGroupKind),
                   record("g2", 0, 1, 0, kAlternativeKind), record("g3", 0, 1, 0, kAlternativeKind),
                   record("only", 0, 1, 0, kResidentKind), record("lone4", 0, 1, 0, kAlternativeKind),
                   tovel::StreamFile{std::nullopt, 0, 0, 0, 0, 0}, record("after", 0, 1)}};
  // A list's first record becomes the header and the rest its entries, so the same number gives s0
  // or s0e depending on the last argument.
  auto first = stream_header(g, 0, false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, (Bytes{'s', '0'}));
  EXPECT_FALSE(first->from_lists_e);
  auto second = stream_header(g, 0, true);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->from_lists_e);
  EXPECT_EQ(second->entries.size(), 1u);
  EXPECT_EQ(stream_header(g, 1, true).error().text(), "stream 1 has no header");
  EXPECT_EQ(stream_header(g, 2, false).error().text(), "stream 2 has no header");  // past `lists`
  // Stream 3 is past the end of `lists_e`, which is a not-found error, whereas an empty slot
  // inside the table is reported as a stream without a header.
  EXPECT_EQ(stream_header(g, 3, true).error(), DataError::not_found("stream 3"));

  // A volume without `lists` takes the English table whatever the voice.
  g.lists.clear();
  auto english = stream_header(g, 2, false);
  ASSERT_TRUE(english);
  EXPECT_TRUE(english->from_lists_e);
  ASSERT_EQ(english->entries.size(), 6u);  // up to the record without a name
  // The number in the path is the header's tag, here 2, and the E marks an archive that belongs to
  // `lists_e`.
  EXPECT_EQ(*stream_archive_path(*english), "STREAM/STR2E.BIN");

  const auto names = [](const std::vector<StreamTableEntry>& l) {
    std::string s;
    for (const auto& e : l) s += e.name_text() + " ";
    return s;
  };
  const struct {
    std::uint64_t variant;
    const char* scenes;
  } variants[] = {{0, "r1 g1 lone4 "}, {1, "r1 g2 lone4 "}, {2, "r1 g3 lone4 "}, {7, "r1 "}};
  for (const auto& v : variants) {
    SCOPED_TRACE(v.variant);
    const auto choice = select_stream_files(*english, v.variant);
    // r1 is in both lists, because the tag makes an entry resident without taking it out of the
    // scenes, while `only` is resident and nothing else. Variants 0 to 2 pick g1, g2 or g3 and
    // keep lone4; variant 7 matches no member of the group and loses lone4 too.
    EXPECT_EQ(names(choice.resident), "r1 only ");
    EXPECT_EQ(names(choice.scenes), v.scenes);
  }
  english->tag = 6;
  EXPECT_EQ(stream_archive_path(*english).error(), DataError::not_found("stream 2: archive 6 is not on this disc"));
}

TEST(StreamMembers, ReadFromTheDiscAndJoinOnce) {
  TOVEL_NEED_TOOL("xorriso");
  // Base 1 and entry 1 both round up to a sector: the member lies at 4096.
  test::StreamArchiveBuilder archive;
  archive.pad_to(4096);
  const StreamBytes ma = test::stream_member("a.tmp", small_qrs("a")), mb = test::stream_member("TMP.QRS", small_qrs("b")),
                   mc = test::stream_member("c.tmp", small_qrs("c"));
  const std::uint32_t at_a = archive.add(ma), at_b = archive.add(mb), at_c = archive.add(mc);
  ASSERT_EQ(at_a, 4096u);
  test::IsoTree tree;
  tree.file("STREAM/STR1.BIN", archive.bytes());
  const auto dir = test::scratch_dir_in(std::filesystem::temp_directory_path(), "stream_members");
  ASSERT_TRUE(tree.write(dir / "disc.iso"));
  auto source = DiscSource::open(dir / "disc.iso");
  ASSERT_TRUE(source) << source.error().display();

  StreamHeader h;
  h.number = 12;
  h.tag = 1;
  h.offset = 1;
  // Table sizes are signed 32-bit values, so the builder's sizes are converted once here.
  const auto size = [](const StreamBytes& m) { return std::int32_t(m.size()); };
  // The header's offset 1 rounds up to 2048 and is added to each entry's own rounded offset. Entry
  // a gets 2048 + 2048 = 4096; b and c subtract the 2048 so that the sum lands on their real
  // places.
  const StreamTableEntry a = entry("a", 1, size(ma), kResidentTag),
                         b = entry("b", std::int32_t(at_b - 2048), size(mb)),
                         c = entry("c", std::int32_t(at_c - 2048), size(mc));
  // Two resident entries of one name and offset, and the member `a` again as a scene.
  StreamFileChoice files{{a, a}, {b, c, a}};
  auto members = read_stream_members(*source, std::nullopt, h, files);
  ASSERT_TRUE(members) << members.error().display();
  // The five chosen entries come down to three members, since a repeats by name and offset both
  // within the residents and across to the scenes.
  ASSERT_EQ(members->size(), 3u);
  EXPECT_EQ((*members)[0].offset, 4096u);
  // On the disc this member is called TMP.QRS; the stem b shows that the rename took place during
  // the read and that later lookups by table name will work.
  EXPECT_EQ(member_stem((*members)[1]), "b");
  // Two entries whose members carry the same gzip name are stored once.
  std::vector<StreamMember> twice = *members;
  twice.push_back((*members)[0]);
  auto joined = build_member_archive(twice);
  ASSERT_TRUE(joined) << joined.error().display();
  EXPECT_EQ((*joined)->members().size(), 3u);
  for (const char* name : {"a", "b", "c"}) {
    auto file = load_stream_file(**joined, name);
    ASSERT_TRUE(file) << name << ": " << file.error().display();
  }

  // A size below 0 reads nothing; archive 6 fails before any read; a missing archive
  // passes the source's own error on.
  EXPECT_EQ(read_stream_member(*source, std::nullopt, h, entry("a", 1, -5)).error().text(),
            "STREAM/STR1.BIN+0x1000: no gzip member");
  // The archive number is checked when the path is made, so the message names the stream and not a
  // file.
  h.tag = 6;
  EXPECT_EQ(read_stream_members(*source, std::nullopt, h, files).error().text(),
            "stream 12: archive 6 is not on this disc");
  h.tag = 2;
  // The expected error is taken from the source itself, so the test holds whatever that text is
  // and fails if the loader wraps or replaces it.
  EXPECT_EQ(read_stream_member(*source, std::nullopt, h, a).error(), source->find("STREAM/STR2.BIN").error());
  std::filesystem::remove_all(dir);
}

// A disc that counts what a stream's open asks of it.
class CountingSource final : public MemberSource {
 public:
  // Forwards to a DiscMemberSource over the given disc, so the loader gets real data while this
  // class only keeps count.
  explicit CountingSource(const DiscSource& source) : disc_(source) {}
  DataResult<DiscFile> find(std::string_view path) const override {
    ++finds;
    return disc_.find(path);
  }
  DataResult<Bytes> read_range(const DiscFile& file, std::uint64_t offset, std::uint64_t length) const override {
    // The range is recorded before it is forwarded, so a read that fails is counted as well.
    reads.emplace_back(offset, length);
    return disc_.read_range(file, offset, length);
  }
  // The overridden methods are const, so the counters have to be mutable.
  mutable int finds = 0;
  mutable std::vector<std::pair<std::uint64_t, std::uint64_t>> reads;

 private:
  DiscMemberSource disc_;
};

TEST(StreamMembers, CostOneRangedReadEach) {
  TOVEL_NEED_TOOL("xorriso");
  test::StreamArchiveBuilder archive;
  std::vector<StreamTableEntry> entries;
  for (const char* name : {"r0", "r1", "s0", "s1", "s2"}) {
    const StreamBytes m = test::stream_member(std::string(name) + ".tmp", small_qrs(name));
    const std::uint32_t at = archive.add(m);
    // Names that start with r get the resident tag, which matches the way the choice below splits
    // them.
    entries.push_back(entry(name, std::int32_t(at), std::int32_t(m.size()), name[0] == 'r' ? kResidentTag : 0));
  }
  test::IsoTree tree;
  tree.file("STREAM/STR1.BIN", archive.bytes());
  const auto dir = test::scratch_dir_in(std::filesystem::temp_directory_path(), "stream_reads");
  ASSERT_TRUE(tree.write(dir / "disc.iso"));
  auto disc = DiscSource::open(dir / "disc.iso");
  ASSERT_TRUE(disc) << disc.error().display();

  StreamHeader h;
  h.number = 3;
  h.tag = 1;
  // Residents come first and scenes after, in the order of `entries`. The loop below depends on
  // that, as it compares read i and member i with entry i.
  const StreamFileChoice files{{entries[0], entries[1]}, {entries[2], entries[3], entries[4]}};
  CountingSource source(*disc);
  auto members = read_stream_members(source, std::nullopt, h, files);
  ASSERT_TRUE(members) << members.error().display();
  ASSERT_EQ(members->size(), 5u);
  // Five members cost five reads, with no extra read for a header or a retry. The number of finds
  // is not fixed by this test.
  ASSERT_EQ(source.reads.size(), 5u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    // No header offset was set, so nothing is added to the entry's own offset, and the read begins
    // right at the member and takes exactly the size in the table.
    EXPECT_EQ(source.reads[i].first, std::uint64_t(entries[i].offset));
    EXPECT_EQ(source.reads[i].second, std::uint64_t(entries[i].size));
    EXPECT_EQ((*members)[i].bytes.size(), std::size_t(entries[i].size));
  }

  // Archive 6 is refused before the disc is asked anything.
  CountingSource refused(*disc);
  h.tag = 6;
  EXPECT_FALSE(read_stream_members(refused, std::nullopt, h, files));
  // The refusal has to come from the tag alone: even looking up the archive's path would count as
  // a find.
  EXPECT_EQ(refused.finds, 0);
  EXPECT_TRUE(refused.reads.empty());
  std::filesystem::remove_all(dir);
}

TEST(LooseArchive, ScansSectorStartsAndGroupsPairs) {
  test::StreamArchiveBuilder ok;
  ok.add({1, 2, 3});  // the first sector opens no member
  const std::uint32_t e_at = ok.add(test::stream_member("x", small_qrs("str1070e")));
  ok.add(test::stream_member("y", small_qrs("str1070")));
  ok.add(test::stream_member("z", small_qrs("str1071")));
  ok.add(test::stream_member("w", small_qrs("str1071e")));
  auto scanned = scan_loose_archive(ok.bytes());
  ASSERT_TRUE(scanned) << scanned.error();
  ASSERT_EQ(scanned->size(), 4u);
  // The name comes from the stream file inside the member; the gzip name here is just x.
  EXPECT_EQ((*scanned)[0].name_text(), "str1070e");
  EXPECT_EQ((*scanned)[0].offset, std::int32_t(e_at));
  // The size is the span up to the next member's start, one whole sector of 2048 bytes, and not
  // the shorter compressed length.
  EXPECT_EQ((*scanned)[0].size, 2048);
  EXPECT_EQ((*scanned)[0].unpacked_size, std::int32_t(small_qrs("str1070e").size()));
  EXPECT_EQ((*scanned)[0].tag, kLooseTag);
  // An e file directly followed by the file of the same name without the e makes one stream of
  // two. The e file becomes its resident, and its loose tag is cleared to 0. Four files therefore
  // give three streams.
  const auto streams = group_loose_streams(*scanned);
  ASSERT_EQ(streams.size(), 3u);
  ASSERT_EQ(streams[0].entries.size(), 2u);
  EXPECT_EQ(streams[0].entries[0].kind, kResidentKind);
  EXPECT_EQ(streams[0].entries[0].tag, 0);
  EXPECT_EQ(streams[0].entries[1].name_text(), "str1070");
  EXPECT_EQ(streams[1].entries.size(), 1u);  // str1071 then str1071e are two streams
  EXPECT_EQ(streams[2].entries.size(), 1u);

  // A member whose compressed data holds 1F 8B 08 at a sector start ends its span there.
  StreamBytes big = test::pattern_bytes(6000, 7);
  const StreamBytes member = test::stream_member("big", big);
  StreamBytes inner = member;
  // Two sectors are kept so that a false start can be planted at 2048. The first member is then
  // cut to 2048 bytes, and its data ends before the compressed stream does.
  inner.resize(4096, 0);
  inner[2048] = 0x1F, inner[2049] = 0x8B, inner[2050] = 0x08;
  struct Case {
    const char* name;
    StreamBytes bytes;
    std::string error;
  } cases[] = {
      {"an inner member start", inner, "the member at 0x0: unexpected end of file"},
      {"no QRSF file", test::stream_member("n", StreamBytes(64, 'q')), "the member at 0x0 is no QRSF file"},
      {"too short", test::stream_member("n", StreamBytes(43, 0)), "the member at 0x0 is no QRSF file"},
      {"a bad checksum",
       [&] {
         StreamBytes m = test::stream_member("n", small_qrs("n"));
         // A gzip member ends with a four-byte checksum and a four-byte length, so this flips one
         // bit of the checksum and leaves the data and the length as they were.
         m[m.size() - 8] ^= 1;
         return m;
       }(),
       "the member at 0x0: invalid gzip checksum"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = scan_loose_archive(c.bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
  // An archive without members is an empty list and not an error.
  EXPECT_TRUE(scan_loose_archive(StreamBytes{})->empty());
}

TEST(StreamFileLoad, IndexesChunksByObjectId) {
  // Wraps the built file in an archive in memory, so the test goes through the same load by name,
  // without the .qrs ending, as a real stream.
  auto bytes_of = [](test::StreamFileBuilder& fb) {
    auto archive = Archive::open(test::ArchiveBuilder().add("f.qrs", fb.build()).build());
    return load_stream_file(**archive, "f");
  };
  test::StreamFileBuilder g("str1", 0x95);
  const auto ga = g.object("a"), gb = g.object("b");
  // The id ga gets two chunks of different kinds to show which one counts. The slots are pairs of
  // class and id; the one of class 2 must still use up a number, and id 99 in the group belongs to
  // no object.
  g.chunk(0x0D00, ga).chunk(0x1300, ga).placed(gb, 0, 5).group(9, {ga, gb, 99}).slots({{1, 0}, {0, 7}, {2, 3}, {0, 0}});
  g.frames(4).mark(0).cue(1, 2, 3);
  auto file = bytes_of(g);
  ASSERT_TRUE(file) << file.error().display();
  EXPECT_EQ(file->kinds.at(ga), 0x0D00);  // the first of the nine kinds stays
  EXPECT_EQ(file->kinds.at(gb), 0x0100);
  EXPECT_EQ(file->records_0100.at(gb), (std::array<std::int32_t, 3>{0, 5, 0}));  // version 0x95: no third value
  ASSERT_EQ(file->lists_0900.size(), 1u);
  ASSERT_TRUE(file->slot_table);
  // (0, 0) at entry 3 and (1, 0) at entry 0: entries numbered from 0.
  EXPECT_EQ(file->slot_table->class0_zero, 3);
  EXPECT_EQ(file->slot_table->class1.at(0), 0);
  EXPECT_EQ(file->slot_table->class0.at(7), 1);
  // Id 7 has no chunk of its own, so its kind comes from the slot table alone.
  EXPECT_EQ(file->kinds.at(7), 0x1700);
  EXPECT_EQ(file->id_0005, 4);
  ASSERT_EQ(file->commands.size(), 2u);
  // The mark is a command too, which puts the cue second.
  EXPECT_EQ(file->commands[1].kind, 0x0108);

  // In a file of version 0x96 the zero ids of both classes have fixed places, 0 for class 0 and 1
  // for class 1, though no slot lists them. The first listed slot is therefore number 2 and the
  // next one 3, where version 0x95 counted from 0.
  test::StreamFileBuilder h("str2", 0x96);
  const auto ha = h.object("a");
  h.chunk(0x1400, ha).chunk(0x1900, ha).slots({{0, 7}, {1, 9}});
  auto plain = bytes_of(h);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->kinds.at(ha), 0x1400);
  ASSERT_TRUE(plain->slot_table);
  // Without a frames() call the value stays 0, and a file without commands still loads.
  EXPECT_EQ(plain->id_0005, 0);
  EXPECT_TRUE(plain->commands.empty());
  EXPECT_EQ(plain->slot_table->class0_zero, 0);
  EXPECT_EQ(plain->slot_table->class1.at(0), 1);
  EXPECT_EQ(plain->slot_table->class0.at(7), 2);
  EXPECT_EQ(plain->slot_table->class1.at(9), 3);
}

TEST(GateMovie, PutsTheFilesAroundTheGateStream) {
  tovel::Stream g;
  // A row of the gate tables holds two files: the first is only loaded, while the second is also
  // played as a scene.
  const auto pair = [](std::string_view setup, std::string_view scene) {
    return std::array<tovel::StreamFile, 2>{record(setup, 0, 1), record(scene, 0, 1)};
  };
  g.gate_pre_e = {record("pre_e", 0, 1)};
  g.gate_town_e = {pair("t0e", "ts0e"), pair("t1e", "ts1e")};
  g.gate_after_e = {pair("a0e", "as0e"), pair("a1e", "as1e")};
  // Arrival 40 leads to row 1 of the tables used after the gate.
  g.gate_out = {tovel::GateArrival{40, 1}};
  StreamHeader gate;
  gate.entries = {entry("own")};
  const auto names = [](const std::vector<StreamTableEntry>& l) {
    std::string s;
    for (const auto& e : l) s += e.name_text() + " ";
    return s;
  };
  // No `gate_pre`: the second voice's tables serve the first voice too.
  auto r = gate_movie_files(g, gate, -3, 40, 0);
  ASSERT_TRUE(r) << r.error();
  // Town number -3 is taken as row 0, which gives t0e, and arrival 40 gives a1e. The gate's own
  // entries come last among the files but stand in the middle of the scenes, between the town's
  // scene and the one after the gate.
  EXPECT_EQ(names(r->files), "pre_e t0e a1e own ");
  EXPECT_EQ(names(r->scenes), "ts0e own as1e ");
  auto unlisted = gate_movie_files(g, gate, 1, 7, 0);
  ASSERT_TRUE(unlisted);
  // Arrival 7 is not in gate_out, so the part after the gate falls back to row 0 and as0e.
  EXPECT_EQ(names(unlisted->scenes), "ts1e own as0e ");
  // Unlike a negative town number, one past the end of the table is not brought back into range;
  // it fails and names the row.
  EXPECT_EQ(gate_movie_files(g, gate, 2, 40, 0).error(), "str7000 table row 2: empty");
  g.gate_out = {tovel::GateArrival{40, 5}};
  EXPECT_EQ(gate_movie_files(g, gate, 0, 40, 0).error(), "str7000 table row 5: empty");
  EXPECT_EQ(gate_movie_files(g, gate, 0, 40, 1).error(), "str7000 table row 0: empty");  // no crisis table
  // The gate keeps its files resident as any stream does: those tagged so, then those of
  // the resident kind, which the gate movie's scenes read as well.
  gate.entries = {entry("plain"), entry("kept", 0, 0, 0, kResidentKind), entry("tagged", 0, 0, kResidentTag)};
  // Puts back a row that exists, since the checks above left arrival 40 pointing at row 5.
  g.gate_out = {tovel::GateArrival{40, 1}};
  auto kept = gate_movie_files(g, gate, 0, 40, 0);
  ASSERT_TRUE(kept) << kept.error();
  // Tagged entries come before those of the resident kind, although the gate lists them the other
  // way round, and `plain` is left out.
  EXPECT_EQ(names(resident_list(kept->files)), "tagged kept ");
  g.gate_pre_e.clear();
  EXPECT_EQ(gate_movie_files(g, gate, 0, 40, 0).error(), "str7000TblPre: empty");

  // Row 0 exists without a value and row 9 does not exist at all; both mean no music changes, so
  // callers need no range check of their own.
  g.bgm = {tovel::StreamSoundRow{std::nullopt},
           tovel::StreamSoundRow{std::vector<StreamBgmRow>{StreamBgmRow{3, 0, 0, 0, 0, 1}}}};
  EXPECT_TRUE(stream_music_changes(g, 0).empty());
  EXPECT_EQ(stream_music_changes(g, 1).size(), 1u);
  EXPECT_TRUE(stream_music_changes(g, 9).empty());
}

}  // namespace
}  // namespace tovel::stream
