/*
 * Checks how the sound table is decoded, how a scene picks its rows from it, and how banks are
 * found and loaded out of a sound data file. The table tests write a SoundTable to bytes with the
 * test builder and read it back, or fill one by hand. The bank tests go through Disc, which places
 * banks in a byte buffer while the test puts the returned rows into the table. SoundBanks::build
 * then lists the banks and checks their headers, and bank_at later reads sequences and body. The
 * last test takes the same path from a disc image and the process's store, so its set-up changes
 * state shared by the whole process.
 */
#include "tovel/data/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "iso_builder.h"
#include "snddata_builder.h"
#include "sound_blob.h"
#include "tovel/data/bytes.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/gcmn.h"

namespace tovel {
namespace {

using test::BankPlacement;
using test::Bytes;

const Volume kVol = Volume::from_index(0);

// Decodes a blob that is expected to be whole. Both checks are needed: a reader can run out early,
// or finish without stopping and leave bytes unread. They do not end the test, so the caller still
// gets the table and can show which members differ.
SoundTable read_back(const Bytes& bytes) {
  store::TableReader r(".murk//Saltwhirl's sound", bytes);
  SoundTable t = SoundTable::read(r);
  EXPECT_EQ(r.stop(), std::nullopt);
  EXPECT_EQ(r.position(), bytes.size());
  return t;
}

// Every member with values of its own, so a swapped or skipped member shows.
SoundTable full_table() {
  SoundTable t;
  t.commse = {0x10, 0x20, 0x30};
  // n is the base for one set's numbers and grows by 10 for each set, while a set uses nothing
  // above n + 5. So field[0] starts at 1, field[1] at 11, dungeon at 121 and stream at 181, and no
  // two sets hold the same rows. The largest base cast to a byte is event's 171, which still fits.
  int n = 1;
  auto fill = [&](SoundSet& s, bool play_types) {
    // Negative numbers are mixed in so that the sign has to survive the trip through the blob.
    s.sequences.push_back({.offset = n, .header_size = n + 1, .sequence_sizes = {n + 2, -n, n + 4}, .spu_size = -n});
    s.volumes.push_back({{{{n, -n, std::int16_t(-n)}, {n + 1, n + 2, 7}, {n + 3, n + 4, std::int16_t(n + 5)}}}});
    if (play_types) s.play_types = {std::uint8_t(n), 0xFF};
    n += 10;
  };
  for (auto& s : t.field) fill(s, true);
  fill(t.dungeon, true);
  // These sets get no play types, and expect_same_set still compares the list, so the read has to
  // leave it empty for them.
  for (SoundSet* s : {&t.town, &t.title, &t.desktop, &t.toppage}) fill(*s, false);
  fill(t.event, true);
  fill(t.stream, false);
  // The two byte runs have different lengths, six and one, so a reader that assumed one fixed
  // length could not give both back.
  t.se = {{.bytes = {1, 2, 3, 0xFC, 0x85, 6}, .value = 0xBEEF}, {.bytes = {9}, .value = 1}};
  t.wave = {{.values = {-1, 2, 3, 5}}};
  t.bgm = {{.offset = 0x800, .size = 0x1000, .param = -7, .param_a = -2, .param_b = 300}};
  return t;
}

// Compares the three lists separately, so a failure names the list that differs. An empty list in
// want is a requirement too: got must then be empty as well.
void expect_same_set(const SoundSet& got, const SoundSet& want) {
  EXPECT_EQ(got.sequences, want.sequences);
  EXPECT_EQ(got.volumes, want.volumes);
  EXPECT_EQ(got.play_types, want.play_types);
}

TEST(SoundTable, ReadsEveryMemberInFileOrder) {
  const SoundTable want = full_table();
  const SoundTable got = read_back(test::sound_blob(want));
  EXPECT_EQ(got.commse, want.commse);
  // The trace adds the field index to a failure, which the shared helper could not tell by itself.
  for (std::size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    expect_same_set(got.field[i], want.field[i]);
  }
  expect_same_set(got.dungeon, want.dungeon);
  expect_same_set(got.town, want.town);
  expect_same_set(got.title, want.title);
  expect_same_set(got.desktop, want.desktop);
  expect_same_set(got.toppage, want.toppage);
  expect_same_set(got.event, want.event);
  expect_same_set(got.stream, want.stream);
  EXPECT_EQ(got.se, want.se);
  EXPECT_EQ(got.wave, want.wave);
  EXPECT_EQ(got.bgm, want.bgm);
}

TEST(SoundTable, ShortAndLongBlobsStopWithTheLoadersMessages) {
  Bytes bytes = test::sound_blob(full_table());
  // Gives the error text, or an empty string when decoding succeeds, so a blob that is wrongly
  // accepted fails the comparison with the message. The bytes come in by value because
  // decode_group takes them over.
  auto decode = [](Bytes b) {
    auto loaded = store::decode_group<SoundTable>(std::move(b), ".murk//Saltwhirl's sound", &SoundTable::read);
    return loaded ? std::string() : loaded.error();
  };
  // The blob ends in a two-byte value. With N bytes in the whole blob, cut has N - 1 and the last
  // value starts at N - 2, which is cut.size() - 1. One byte is left there where two are wanted,
  // and the message gives the position before that read.
  Bytes cut(bytes.begin(), bytes.end() - 1);
  EXPECT_EQ(decode(cut), fmt::format(".murk//Saltwhirl's sound: ends at {} of {} wanting 2 more", cut.size() - 1,
                                     cut.size()));
  bytes.push_back(0);
  EXPECT_EQ(decode(bytes), ".murk//Saltwhirl's sound: 1 bytes left over");
}

TEST(SoundTable, SceneSoundPicksTheRowPairOfTheScenesSet) {
  SoundTable t;
  auto row = [](std::int32_t offset, std::int32_t header) { return SequenceRow{offset, header, {1, 2, 3}, 4}; };
  // The first number of the first entry marks the row. Each set below gets a marker of its own, so
  // the volume row that comes back tells which set was chosen.
  auto volume = [](std::int32_t v) { return VolumeRow{{{{v, v, 1}, {}, {}}}}; };
  t.field[11].sequences = {row(0x1100, 8)};
  t.field[11].volumes = {volume(11)};
  t.field[0].sequences = {row(0x100, 8)};
  t.field[0].volumes = {volume(100)};
  // Indexes 0 to 3 probe when a row counts as present: offset 0 with a header size of 1 does,
  // while header size 0 or offset -1 does not. The row at index 3 is good in itself but has no
  // volume row beside it.
  t.dungeon.sequences = {row(0, 1), row(0, 0), row(-1, 8), row(0x4000, 8)};
  t.dungeon.volumes = {volume(40), volume(41), volume(42)};  // one short of the sequences
  // These six sets share one equal sequence row, so only their volume markers can tell them apart.
  // The check at the end of the test depends on this sharing.
  t.desktop.sequences = t.town.sequences = t.event.sequences = t.stream.sequences = t.title.sequences =
      t.toppage.sequences = {row(0x700, 8)};
  t.desktop.volumes = {volume(1)};
  t.town.volumes = {volume(2)};
  t.event.volumes = {volume(5)};
  t.stream.volumes = {volume(6)};
  t.title.volumes = {volume(7)};
  t.toppage.volumes = {volume(8)};

  const struct Case {
    const char* name;
    // The three numbers are kind, field type and index. The field type counts for kind 3 only: the
    // desktop case passes 99, far outside the field sets, and must still find its row.
    BgmRequest scene;
    // Empty means that nothing may be found, whether because the kind, field type or index is out
    // of range, the row is empty or the volume row is absent.
    std::optional<std::int32_t> volume;  // the chosen volume row's first value
  } cases[] = {
      {"field type 11 is the last field set", {3, 11, 0}, 11},
      {"field type 0", {3, 0, 0}, 100},
      {"field type 12", {3, 12, 0}, std::nullopt},
      {"a negative field type", {3, -1, 0}, std::nullopt},
      {"offset 0 and header size 1", {4, 0, 0}, 40},
      {"header size 0", {4, 0, 1}, std::nullopt},
      {"offset -1", {4, 0, 2}, std::nullopt},
      {"a row past the volumes", {4, 0, 3}, std::nullopt},
      {"a row past both", {4, 0, 4}, std::nullopt},
      {"a negative index", {4, 0, -1}, std::nullopt},
      {"desktop", {1, 99, 0}, 1},
      {"town", {2, 0, 0}, 2},
      {"event", {5, 0, 0}, 5},
      {"stream", {6, 0, 0}, 6},
      {"title", {7, 0, 0}, 7},
      {"kind 0", {0, 0, 0}, std::nullopt},
      {"kind 8 (no kind is the top page)", {8, 0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SceneSound got = t.scene_sound(c.scene);
    EXPECT_EQ(got.found, c.volume.has_value());
    // This has to come before the set is looked up: the cases with field type 12 and -1 would
    // otherwise index t.field outside its 12 sets.
    if (!c.volume) continue;
    EXPECT_EQ(got.volume.entries[0].a, *c.volume);
    // Town stands in for event, stream and title, whose sequence rows equal its own. For {5, 0, 0}
    // the row found in event is compared with town's first row, and both are the one at 0x700.
    const SoundSet& set = c.scene.kind == 3 ? t.field[c.scene.field_type] : c.scene.kind == 4 ? t.dungeon : t.town;
    if (c.scene.kind >= 3) {
      EXPECT_EQ(got.sequence, set.sequences[c.scene.index]);
    }
  }
}

// A file and the table naming its banks, with the common bank at 0.
struct Disc {
  // The table is held by reference once the banks are built, so a Disc has to stay alive, and in
  // place, as long as the SoundBanks made from it.
  Bytes file;
  SoundTable table;

  // Writes the bank into file and returns the row that names it, but leaves the table alone. The
  // test decides which set, and which index, the row goes into.
  SequenceRow place(const BankPlacement& p) { return test::place_bank(file, p); }
  // The common row has room for offset, header size and SPU size only, so the sequence sizes of
  // the placement are not carried into the table.
  void common(const BankPlacement& p) {
    const SequenceRow row = place(p);
    table.commse = {std::uint32_t(row.offset), std::uint32_t(row.header_size), std::uint32_t(row.spu_size)};
  }
  DataResult<SoundBanks> build() const { return SoundBanks::build(file, kVol, table); }
};

// For tests that expect the build to succeed; those that expect an error call d.build()
// themselves. The result still refers to d.table, so d must outlive it.
SoundBanks built(const Disc& d) {
  auto banks = d.build();
  if (!banks) ADD_FAILURE() << banks.error().display();
  return std::move(*banks);
}

TEST(SoundBanks, OneBankPerOffsetInFileOrderWithItsLabels) {
  Disc d;
  d.common({.offset = 0, .body_size = 16, .spu_size = 0x2000});
  // The bank with the higher offset is placed first and also named first, by field0. A list kept
  // in table order would give 0, 0x9000, 0x1000, so the expected order shows that banks are sorted
  // by offset.
  const SequenceRow high = d.place({.offset = 0x9000, .sequence_sizes = {100, 0, 0}, .body_size = 8});
  const SequenceRow low = d.place({.offset = 0x1000, .body_size = 0x40, .spu_size = 0x800});
  d.table.field[0].sequences = {high};
  // The first five rows name no bank: one has offset -1 and the others have header size 0. They
  // still count for the numbering, which is why the label of the last row is field3[5] and not
  // field3[0].
  d.table.field[3].sequences = {{-1, 8, {}, 0}, {0x5000, 0, {}, 0}, {}, {}, {}, low};
  SequenceRow high_again = high;
  high_again.spu_size = 12345;  // not compared
  d.table.dungeon.sequences = {high_again};
  d.table.event.sequences = {low};

  const SoundBanks banks = built(d);
  ASSERT_EQ(banks.banks().size(), 3u);
  const struct Want {
    std::int32_t offset;
    std::vector<std::string> labels;
    std::uint32_t body_size;
    std::int32_t spu_size;
  } want[] = {{0, {"commseTbl"}, 16, 0x2000},
              {0x1000, {"field3[5]", "event[0]"}, 0x40, 0x800},
              {0x9000, {"field0[0]", "dungeon[0]"}, 8, 0}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const SoundBank& b = banks.banks()[i];
    // The index is the place in the sorted list, not the order in which rows named the banks.
    EXPECT_EQ(b.index, i);
    EXPECT_EQ(b.offset, want[i].offset);
    EXPECT_EQ(b.labels, want[i].labels);
    EXPECT_EQ(b.body_size, want[i].body_size);  // the header's, not the row's
    // For the bank at 0x9000 this is the 0 of field0's row, the first to name it, and not the
    // 12345 from dungeon's row.
    EXPECT_EQ(b.spu_size, want[i].spu_size);
  }
  EXPECT_EQ(banks.banks()[2].sequence_sizes, (std::array<std::int32_t, 3>{100, 0, 0}));
  // Compares addresses, since the banks must refer to the caller's table and not to a copy of it.
  EXPECT_EQ(&banks.table(), &d.table);
  EXPECT_EQ(banks.volume(), kVol);
}

TEST(SoundBanks, TheCommonRowIsTakenAsItIs) {
  // A common row that another table would skip as empty is still a bank: here its
  // header runs past the file.
  Disc d;
  d.place({.offset = 0, .body_size = 4});
  // In another set this row would be dropped on both counts, as its offset is -1 when taken as
  // signed and its header size is 0.
  d.table.commse = {0xFFFFFFFF, 0, 0};
  auto banks = d.build();
  ASSERT_FALSE(banks);
  EXPECT_EQ(banks.error(), DataError::format("bank at 0xffffffff runs past the file"));
}

TEST(SoundBanks, BuildFailures) {
  Disc base;
  base.common({.offset = 0, .body_size = 4});
  const SequenceRow bank = base.place({.offset = 0x1000, .sequence_sizes = {64, 64, 64}});
  const struct Case {
    const char* name;
    // Runs on a copy of base and alters the table only, so the file keeps its size and contents
    // and the expected errors can be worked out from base.file.
    std::function<void(Disc&)> change;
    // A header at the file's size minus 16 and 32 bytes long ends 16 bytes too far. In the
    // wrapping case 0x7FFFFFF0 twice makes 0xFFFFFFE0, which is -32 as a signed 32-bit number and
    // would pass for a small end, so the sum needs more than 32 bits. The last case starts 16
    // bytes into a good bank, and the parser's own error for those 64 bytes must come through
    // unchanged.
    DataError error;
  } cases[] = {
      {"third sequence sizes differ",
       [&](Disc& d) {
         d.table.field[2].sequences = {bank};
         d.table.town.sequences = {bank, bank};
         // Only the second town row is altered. The error has to name that row and the first row
         // that gave the offset, field2[0], and not its neighbour town[0].
         d.table.town.sequences[1].sequence_sizes[2] = 65;
       },
       DataError::format("town[1] disagrees with field2[0] about bank 0x1000")},
      {"header sizes differ",
       [&](Disc& d) {
         d.table.title.sequences = {bank, bank};
         // The altered row is the first one, yet the blame falls on title[1]: whichever row names
         // a bank first sets the values that later rows are held to.
         d.table.title.sequences[0].header_size -= 1;
       },
       DataError::format("title[1] disagrees with title[0] about bank 0x1000")},
      {"a header past the end",
       [&](Disc& d) { d.table.stream.sequences = {{std::int32_t(d.file.size()) - 16, 32, {}, 0}}; },
       DataError::format(fmt::format("bank at 0x{:x} runs past the file", base.file.size() - 16))},
      {"offset and size wrapping 32 bits",
       [&](Disc& d) { d.table.stream.sequences = {{0x7FFFFFF0, 0x7FFFFFF0, {}, 0}}; },
       DataError::format("bank at 0x7ffffff0 runs past the file")},
      {"a header that does not parse",
       [&](Disc& d) { d.table.desktop.sequences = {{0x1010, 64, {}, 0}}; },
       SceiBank::parse(ByteView(base.file).subspan(0x1010, 64)).error()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Disc d = base;
    c.change(d);
    auto banks = d.build();
    ASSERT_FALSE(banks);
    EXPECT_EQ(banks.error(), c.error);
  }
}

// A file with an empty common bank at 0 and one dungeon bank, loaded.
SharedBank only_bank(Disc& d, const BankPlacement& p) {
  d.common({.offset = 0});
  d.table.dungeon.sequences = {d.place(p)};
  // The SoundBanks made here is a temporary and is gone after this statement, so the bank handed
  // back may not depend on it.
  auto loaded = built(d).bank_at(p.offset);
  if (!loaded) ADD_FAILURE() << loaded.error().display();
  // A failed load gives null as well as a recorded failure, so callers assert the pointer before
  // they use it.
  return loaded ? *loaded : nullptr;
}

TEST(SoundBanks, LoadsHeaderSequencesAndBody) {
  const struct Case {
    const char* name;
    BankPlacement p;
    // Where the body must start: the end of header and sequences, rounded up to a 2048-byte
    // sector. An end at 4096 stays there, while an end at 4097 moves on to 6144. In the third case
    // the 150 sequence bytes still fit in the sector after 0x1000, which gives 0x1800.
    std::int64_t body_at;
  } cases[] = {
      {"a header ending on a sector", {.offset = 0x800, .header_size = 4096 - 0x800, .body_size = 100}, 4096},
      {"one byte past it", {.offset = 0x800, .header_size = 4097 - 0x800, .body_size = 100}, 6144},
      {"sequences before the body", {.offset = 0x1000, .sequence_sizes = {100, 0, 50}, .body_size = 3000}, 0x1800},
      {"an empty body", {.offset = 0x1000, .body_size = 0}, 0x1800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Holds the file builder to the number written out by hand, so that builder and loader cannot
    // agree on the same wrong place.
    EXPECT_EQ(test::body_offset(c.p), c.body_at);
    Disc d;
    const SharedBank b = only_bank(d, c.p);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->bank.labels, std::vector<std::string>{"dungeon[0]"});
    EXPECT_EQ(b->header->body_size, c.p.body_size);
    const auto at = d.file.begin() + c.body_at;
    EXPECT_EQ(b->body, Bytes(at, at + c.p.body_size));
    // A size of 0 stands for no sequence, so {100, 0, 50} must load two of them and not three.
    const auto blocks = std::ranges::count_if(c.p.sequence_sizes, [](int s) { return s != 0; });
    EXPECT_EQ(b->sequences.size(), std::size_t(blocks));
  }
}

TEST(SoundBanks, SequenceNumbersFollowTheSizesBeforeThem) {
  Disc d;
  const SharedBank b = only_bank(d, {.offset = 0x2000, .sequence_sizes = {100, 0, 50}});
  ASSERT_TRUE(b);
  // The first block follows the header directly, with no rounding to a sector; that applies to the
  // body alone.
  const std::int64_t first = 0x2000 + b->bank.header_size;
  EXPECT_EQ(b->bank.sequence_blocks(), (std::vector<SoundBank::Block>{{first, 100}, {first + 100, 50}}));
  ASSERT_EQ(b->sequences.size(), 2u);
  EXPECT_EQ(b->sequence(0), &b->sequences[0]);
  // Number 1 has size 0. The sizes before it add up to 100, which is also where number 2's block
  // starts, yet it must give null and not that block.
  EXPECT_EQ(b->sequence(1), nullptr);
  EXPECT_EQ(b->sequence(2), &b->sequences[1]);
  EXPECT_EQ(b->sequence(3), nullptr);
  EXPECT_EQ(b->sequence(-1), nullptr);
  EXPECT_EQ(b->sequences[1].bytes, Bytes(d.file.begin() + first + 100, d.file.begin() + first + 150));

  // With no first block, number 0 starts where the second block does.
  Disc second;
  const SharedBank only = only_bank(second, {.offset = 0x1000, .sequence_sizes = {0, 80, 0}});
  ASSERT_TRUE(only);
  // Numbers 0 and 1 both lead to the single loaded sequence, as the sizes before each add up to 0.
  // Number 2 would start at 80, where there is no block.
  EXPECT_EQ(only->sequence(0), &only->sequences.at(0));
  EXPECT_EQ(only->sequence(1), &only->sequences.at(0));
  EXPECT_EQ(only->sequence(2), nullptr);

  Disc none;
  const SharedBank empty = only_bank(none, {.offset = 0x1000});
  ASSERT_TRUE(empty);
  // With three sizes of 0 there is no block at the start either, so number 0 finds nothing this
  // time.
  for (int n = 0; n < 3; ++n) EXPECT_EQ(empty->sequence(n), nullptr) << n;
}

TEST(SoundBanks, LoadFailuresNameTheRangeAndLoadNothing) {
  Disc base;
  base.common({.offset = 0, .body_size = 4});
  const BankPlacement p{.offset = 0x1000, .sequence_sizes = {64, 0, 0}, .body_size = 256};
  const SequenceRow row = base.place(p);
  base.table.event.sequences = {row};
  const auto body = test::body_offset(p);
  const auto sequence = std::int64_t(row.offset) + row.header_size;
  const struct Case {
    const char* name;
    // Damages the file after the table was filled, so the rows stay right and the fault lies in
    // the bytes. Cutting to 255 body bytes leaves out just one of 256. Flipping all bits of the
    // first sequence byte is sure to change the chunk tag there.
    std::function<void(Bytes&)> change;
    DataError error;
  } cases[] = {
      {"the body cut short", [&](Bytes& f) { f.resize(std::size_t(body) + 255); },
       DataError::format(fmt::format("0x{:x}+256 runs past SNDDATA.BIN", body))},
      {"a body size of 0xFFFFFFFF",
       [&](Bytes& f) { le::store32(f.data() + 0x1000 + 32, 0xFFFFFFFF); },
       DataError::format(fmt::format("0x{:x}+4294967295 runs past SNDDATA.BIN", body))},
      {"a sequence that does not parse", [&](Bytes& f) { f[std::size_t(sequence)] ^= 0xFF; },
       DataError::format("not an SCEI .sq: no Vers chunk")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Disc d = base;
    c.change(d.file);
    // The build must still succeed on the damaged file. It looks at headers only, and the ranges
    // of sequences and body are checked when bank_at loads the bank.
    const SoundBanks banks = built(d);
    auto loaded = banks.bank_at(0x1000);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), c.error);
  }

  // Ranges of a bank that no longer fits the file: the header, then a sequence block.
  const SoundBanks banks = built(base);
  // Index 1 is the bank at 0x1000, since the common bank at 0 sorts before it. load_bank takes the
  // description it is given, so an altered copy reaches checks that a built list would not.
  SoundBank moved = banks.banks()[1];
  moved.offset = std::int32_t(base.file.size()) - 8;
  EXPECT_EQ(banks.load_bank(moved).error(),
            DataError::format(fmt::format("0x{:x}+{} runs past SNDDATA.BIN", moved.offset, moved.header_size)));
  SoundBank longer = banks.banks()[1];
  // Added to a sequence start above 0x1000, this goes past the largest signed 32-bit number, so
  // the range check has to hold without wrapping.
  longer.sequence_sizes[0] = 0x7FFFFFFF;
  EXPECT_EQ(banks.load_bank(longer).error(),
            DataError::format(fmt::format("0x{:x}+2147483647 runs past SNDDATA.BIN", sequence)));
}

TEST(SoundBanks, MissingBanksAreNotFound) {
  Disc d;
  d.common({.offset = 0x800, .body_size = 4});
  const SoundBanks banks = built(d);
  EXPECT_EQ(banks.bank_at(0x1234).error(), DataError::not_found("bank at 0x1234"));
  // A negative offset is an ordinary miss, and the message shows its 32 bits as unsigned.
  EXPECT_EQ(banks.bank_at(-1).error(), DataError::not_found("bank at 0xffffffff"));
  ASSERT_TRUE(banks.bank_at(0x800));
  // The table is the caller's: one whose common offset changed after the build names
  // no bank of this file.
  d.table.commse[0] = 0x10;
  EXPECT_EQ(banks.common_bank().error(), DataError::not_found("the common SE bank"));
}

TEST(SoundBanks, ALoadedBankOutlivesItsTable) {
  Disc d;
  d.common({.offset = 0, .body_size = 16});
  d.table.event.sequences = {d.place({.offset = 0x1000, .sequence_sizes = {40, 0, 0}, .body_size = 32})};
  SharedBank kept;
  {
    const SoundBanks banks = built(d);
    kept = banks.bank_at(0x1000).value();
  }
  // By now the SoundBanks is gone, and this zeroes the file's bytes. A bank that only viewed
  // d.file would show zeros below, so the body must be a copy of its own.
  d.file.assign(d.file.size(), 0);
  EXPECT_EQ(kept->body, test::pattern_bytes(32, 1));
  EXPECT_EQ(kept->sequences.at(0).bytes.size(), 40u);
}

// The disc's own file, with the table from the store.
class SoundBanksDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    dir_ = test::scratch_dir("sound_banks");
    gcmn_ = test::synthetic_gcmn(Volume::from_index(2));
    // The row is derived from gcmn_, so the bytes have to be made first. Registering it makes a
    // disc with these bytes count as volume 2.
    row_ = test::gcmn_row_for(Volume::from_index(2), gcmn_);
    set_known_gcmn_for_tests({&row_, 1});
  }
  // The known rows are shared by the whole process, so the made-up one is taken out before other
  // tests run.
  void TearDown() override { set_known_gcmn_for_tests({}); }

  std::filesystem::path dir_;
  Bytes gcmn_;
  GcmnRow row_;
};

TEST_F(SoundBanksDisc, LoadReadsTheVolumesFileAndTable) {
  Disc d;
  d.common({.offset = 0, .body_size = 64, .spu_size = 0x100});
  d.table.town.sequences = {d.place({.offset = 0x3000, .sequence_sizes = {48, 0, 0}, .body_size = 8})};
  const Bytes blob = test::sound_blob(d.table);
  // Other groups still come from where the process's store finds them.
  store::instance().set_byte_source([blob](Volume v, store::Group g) -> store::GroupBytes {
    // The lambda holds its own copy of the blob, because the store that keeps it belongs to the
    // process and outlives this test.
    if (v == Volume::from_index(2) && g == store::Group::Sound) return blob;
    return store::instance().read_from_disc_or_dev(v, g);
  });

  test::IsoTree with = test::series_disc("SLUS_901.03", gcmn_);
  with.file("DATA/SNDDATA.BIN", d.file);
  ASSERT_TRUE(with.write(dir_ / "with.iso"));
  auto source = DiscSource::open(dir_ / "with.iso");
  ASSERT_TRUE(source) << source.error().display();
  auto banks = SoundBanks::load(*source);
  ASSERT_TRUE(banks) << banks.error().display();
  EXPECT_EQ(banks->volume(), Volume::from_index(2));
  EXPECT_EQ(banks->bytes(), d.file);
  // Compares addresses: the banks use the store's cached record for the volume, not a second
  // decoding of it.
  EXPECT_EQ(&banks->table(), &store::sound(Volume::from_index(2)));
  ASSERT_EQ(banks->banks().size(), 2u);
  EXPECT_EQ(banks->banks()[1].labels, std::vector<std::string>{"town[0]"});
  EXPECT_EQ(banks->bank_at(0x3000).value()->sequences.size(), 1u);

  ASSERT_TRUE(test::series_disc("SLUS_901.03", gcmn_).write(dir_ / "without.iso"));
  auto without = DiscSource::open(dir_ / "without.iso");
  ASSERT_TRUE(without);
  EXPECT_EQ(SoundBanks::load(*without).error(), DataError::not_found("DATA/SNDDATA.BIN"));

  set_known_gcmn_for_tests({});  // the disc is no known volume now
  auto unknown = DiscSource::open(dir_ / "with.iso");
  // Opening still works for a disc of no known volume. The failure comes from load, which hands on
  // the error of volume(), even though this image does hold the sound file.
  ASSERT_TRUE(unknown);
  EXPECT_EQ(SoundBanks::load(*unknown).error(), unknown->volume().error());
}

}  // namespace
}  // namespace tovel
