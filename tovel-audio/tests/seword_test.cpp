// The voice-clip decoder, the kind-code and set-table look-ups, and the setbl reader on
// the table store's cell.
#include <gtest/gtest.h>

#include "tovel/audio/seword.h"
#include "tovel/audio/setbl.h"

namespace tovel::audio {
namespace {

// A clip whose sample i is i (wrapping at 16 bits), `bytes` long.
std::vector<std::uint8_t> counting_clip(std::size_t bytes) {
  std::vector<std::uint8_t> out(bytes);
  // Low byte first: sample 300 is stored as 0x2C, 0x01. With an odd length the last byte stays 0.
  for (std::size_t i = 0; i + 1 < bytes; i += 2) out[i] = std::uint8_t(i / 2), out[i + 1] = std::uint8_t(i / 2 >> 8);
  return out;
}

// Drains the clip and returns one channel, after checking that both carry the same sample.
std::vector<std::int16_t> play(VoiceWord& w) {
  std::vector<std::int16_t> out;
  while (auto f = w.next()) {
    EXPECT_EQ(f->left, f->right);
    out.push_back(f->left);
    // Keeps a clip that never ends from hanging the test; the caller's length check then fails.
    if (out.size() > 100000) break;
  }
  return out;
}

// The bytes needed depend on the stated size: 0x4000 are enough for a size of 0x4000, while 0x8001
// needs 0x8000. The bytes may still be fewer than the size, as the last case shows.
TEST(VoiceWord, RefusesClipsWithTooFewBytes) {
  struct Case {
    const char* name;
    std::size_t bytes;
    std::int32_t size;
    bool made;
  } kCases[] = {
      {"under 0x4000", 0x3FFE, 0x1000, false},
      {"0x4000 bytes of a short clip", 0x4000, 0x4000, true},
      {"0x4000 bytes of a long clip", 0x4000, 0x8001, false},
      {"0x8000 bytes of a long clip", 0x8000, 0x8001, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VoiceWord::create(counting_clip(c.bytes), c.size).has_value(), c.made);
  }
}

TEST(VoiceWord, AClipOf0xA000BytesGives16384FramesInOrder) {
  auto w = VoiceWord::create(counting_clip(0xA000), 0xA000);
  ASSERT_TRUE(w);
  const std::vector<std::int16_t> heard = play(*w);
  // 0xA000 bytes hold 20480 samples, but only the first 0x8000 bytes, 16384 samples, are heard.
  ASSERT_EQ(heard.size(), 16384u);
  for (std::size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], std::int16_t(i)) << i;
  EXPECT_EQ(heard[256], 256);
  // Asking again after the end must keep giving nothing instead of starting over.
  EXPECT_FALSE(w->next());
  EXPECT_TRUE(w->finished());
}

TEST(VoiceWord, ShortClipsAreHeardOnceFromTheirStartPaddedToAWholeHalf) {
  for (std::int32_t size : {0x1000, 0x2000, 0x4000, 0x6000, 0x8000}) {
    SCOPED_TRACE(size);
    auto w = VoiceWord::create(counting_clip(0x8000), size);
    ASSERT_TRUE(w);
    const std::vector<std::int16_t> heard = play(*w);
    // Rounds up to whole halves of 0x2000 bytes, or 4096 frames. Size 0x1000 gives one half: 2048
    // samples of the clip and 2048 zeros. Size 0x6000 gives three halves, 12288 frames. The source
    // has nonzero samples past the size, so the zeros can't come from it.
    const std::size_t halves = (std::size_t(size) + 0x1FFF) / 0x2000;
    ASSERT_EQ(heard.size(), halves * 4096);
    for (std::size_t i = 0; i < heard.size(); ++i)
      ASSERT_EQ(heard[i], i < std::size_t(size) / 2 ? std::int16_t(i) : 0) << i;
  }
  // Size 0 is accepted and makes a clip of zero halves, which ends at the first call.
  auto empty = VoiceWord::create(counting_clip(0x8000), 0);
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->next());
}

TEST(VoiceWord, ADiscThatGaveTooLittleEndsAClipWithoutItsLastSectors) {
  // 0x9000 bytes asked for, 0x8800 given: the last refill waits for bytes that never come.
  auto w = VoiceWord::create(counting_clip(0x8800), 0x9000);
  ASSERT_TRUE(w);
  std::size_t frames = 0;
  while (w->next() && frames < 200000) ++frames;
  // Only the ending is checked here, not how many frames are heard before it.
  EXPECT_LT(frames, 200000u) << "the clip never ends";
}

TEST(SeLookups, KindCodesGiveTheirRows) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::uint32_t code;
    std::optional<SeChoice> want;
  } kCases[] = {
      {"0x666666 masks to 0x606060", 0, 0x666666, SeChoice{22, true, 61}},
      {"another kind", 1, 0x8A8AFA, SeChoice{50, true, 61}},
      {"unknown on the first volume", 0, 0x123456, SeChoice{202, true, 67}},
      {"unknown on the second", 1, 0x123456, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The key passed in, 61, is returned for a known kind. An unknown kind on the first volume
    // ignores it and gets row 202 at key 67; on the second volume it gets nothing.
    EXPECT_EQ(se_for_kind(c.volume, c.code, 61), c.want);
  }
  EXPECT_EQ(se_for_kind_keyed(0, 1, 0, 0x606060), std::nullopt);
  // The third argument selects the key: 1 gives 65 and 7 gives 61, both on row 22.
  EXPECT_EQ(se_for_kind_keyed(0, 0, 1, 0x606060), (SeChoice{22, true, 65}));
  EXPECT_EQ(se_for_kind_keyed(0, 0, 7, 0x606060), (SeChoice{22, true, 61}));
}

// An entry packs the effect's row in its low 32 bits, the key in the next byte and one more byte
// above that. Bit 31 marks it as empty.
SetblTable lookup_table() {
  SetblTable t;
  // Entry 4 is empty; entry 2's first extra byte is 0 (not keyed).
  t.entries = {100 | 30ull << 32, 101 | 31ull << 32, 102, 103 | 33ull << 32 | 9ull << 40, 0x80000000u, 105 | 35ull << 32};
  t.first_bases.assign(21, std::nullopt);
  // A base is the index of a row's first entry, and i is added to it. Row 3 with i 1 is 3 + 1 = 4,
  // the empty entry.
  t.first_bases[6] = 0, t.first_bases[20] = 1, t.first_bases[3] = 3;
  // Row 1 starts at entry 2, so i 0 gives the unkeyed 102 and i 1 the keyed 103. Row 2 starts at
  // 4, so i 2 gives 6, one past the last entry.
  t.second_bases = {std::nullopt, 2, 4};
  t.fixed_base = 0;
  return t;
}

TEST(SeLookups, TheSetTablesGiveTheirEntriesOrTheKindsRow) {
  const SetblTable t = lookup_table();
  // The first table's i 0 does not read the entry but takes the kind's row, at a key that depends
  // on the table row: 64 for row 6, 61 for row 20. The row must still have a base. In the fixed
  // table both i 0 and i 1 go by the kind.
  struct Case {
    const char* name;
    std::optional<SeChoice> got, want;
  } kCases[] = {
      {"first, row 6, i 0: the kind's row at key 64", setbl_first_entry(t, 0, 0, 6, 0x606060), SeChoice{22, true, 64}},
      {"first, row 20, i 0: key 61", setbl_first_entry(t, 0, 0, 20, 0x606060), SeChoice{22, true, 61}},
      {"first, row 6, i 1: the entry", setbl_first_entry(t, 0, 1, 6, 0x606060), SeChoice{101, true, 31}},
      {"first, empty entry", setbl_first_entry(t, 0, 1, 3, 0x606060), std::nullopt},
      {"first, absent row", setbl_first_entry(t, 0, 0, 5, 0x606060), std::nullopt},
      {"first, row taken as i16", setbl_first_entry(t, 0, 1, 0x10006, 0x606060), SeChoice{101, true, 31}},
      {"first, past the list", setbl_first_entry(t, 0, 0, 21, 0x606060), std::nullopt},
      {"second, not keyed", setbl_second_entry(t, 0, 1), SeChoice{102, false, 0}},
      {"second, keyed", setbl_second_entry(t, 1, 1), SeChoice{103, true, 33}},
      {"second, absent", setbl_second_entry(t, 0, 0), std::nullopt},
      {"second, negative row", setbl_second_entry(t, 0, -1), std::nullopt},
      {"second, empty", setbl_second_entry(t, 0, 2), std::nullopt},
      {"second, past the entries", setbl_second_entry(t, 2, 2), std::nullopt},
      {"fixed, i 0: the kind only", setbl_fixed_entry(t, 0, 0, 0x606060), SeChoice{22, true, 60}},
      {"fixed, i 1: the kind only", setbl_fixed_entry(t, 0, 1, 0x123456), SeChoice{202, true, 67}},
      {"fixed, i 1 on the second volume", setbl_fixed_entry(t, 1, 1, 0x123456), std::nullopt},
      {"fixed, i 3: the entry", setbl_fixed_entry(t, 0, 3, 0), SeChoice{103, true, 33}},
      {"fixed, empty", setbl_fixed_entry(t, 0, 4, 0), std::nullopt},
      {"fixed, past the end", setbl_fixed_entry(t, 0, 6, 0), std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

// The group's bytes as the build writes them.
struct SetblBytes {
  std::vector<std::uint8_t> b;
  // Returns the builder itself so that calls can be chained in file order; the wider writers are
  // built on this one, low byte first.
  SetblBytes& u8(std::uint8_t v) { return b.push_back(v), *this; }
  SetblBytes& u16(std::uint16_t v) { return u8(std::uint8_t(v)).u8(std::uint8_t(v >> 8)); }
  SetblBytes& u32(std::uint32_t v) { return u16(std::uint16_t(v)).u16(std::uint16_t(v >> 16)); }
};

// Decodes through the store's own group decoder, so leftover bytes are caught as in a real load.
// The table is copied out because the loaded record ends with this function.
std::expected<SetblTable, std::string> read_setbl(const std::vector<std::uint8_t>& bytes) {
  auto loaded = store::decode_group<SetblTable>(bytes, "Saltwhirl's setbl", &SetblTable::read);
  if (!loaded) return std::unexpected(loaded.error());
  return *static_cast<const SetblTable*>(loaded->record);
}

TEST(Setbl, ReadsAbsentAndPresentBases) {
  SetblBytes w;
  // The lead value, the entry count, then six bytes per entry: a 32-bit row and two extra bytes.
  w.u32(0xABCD).u32(2).u32(7).u8(1).u8(2).u32(0x80000000).u8(0).u8(0);
  // A count, then a presence byte for each base; the 16-bit value follows only where that byte is
  // 1.
  w.u32(3).u8(0).u8(1).u16(5).u8(0);  // first bases: absent, 5, absent
  w.u32(0);                           // second bases: empty
  w.u16(9);
  auto t = read_setbl(w.b);
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(t->lead_value, 0xABCDu);
  // The first extra byte lands at bit 32 and the second at bit 40.
  EXPECT_EQ(t->entries, (std::vector<std::uint64_t>{7 | 1ull << 32 | 2ull << 40, 0x80000000u}));
  EXPECT_EQ(t->first_bases, (std::vector<std::optional<std::uint16_t>>{std::nullopt, 5, std::nullopt}));
  EXPECT_TRUE(t->second_bases.empty());
  EXPECT_EQ(t->fixed_base, 9);
  // Entry 1 is inside the list but has bit 31 set, so it counts as absent.
  EXPECT_FALSE(t->entry(1, 0));
  EXPECT_TRUE(t->entry(0, 0));

  SetblBytes longer = w;
  longer.u8(0);
  EXPECT_EQ(read_setbl(longer.b).error(), "Saltwhirl's setbl: 1 bytes left over");
  SetblBytes shorter = w;
  // Takes away half of the 16-bit fixed base at the end, so the read must fail instead of
  // returning a partial table.
  shorter.b.pop_back();
  EXPECT_FALSE(read_setbl(shorter.b));
}

TEST(Setbl, LooksUpThroughTheStoresCell) {
  SetblBytes w;
  // One entry, row 40 at key 3, no first bases, one second base of 0 and a fixed base of 0.
  w.u32(0).u32(1).u32(40).u8(3).u8(0).u32(0).u32(1).u8(1).u16(0).u16(0);
  store::instance().set_byte_source([&](Volume, store::Group g) -> store::GroupBytes {
    // Refuses every other group, so the look-up has to work from setbl alone.
    if (g != store::Group::Setbl) return std::unexpected(std::string("only setbl here"));
    return w.b;
  });
  EXPECT_EQ(setbl_second_entry(0, 0, 0), (SeChoice{40, true, 3}));
  // Both accessors must lead to the same stored table, not to two decoded copies.
  EXPECT_EQ(&store::setbl(Volume::from_index(0)), *store::setbl_checked(Volume::from_index(0)));
}

}  // namespace
}  // namespace tovel::audio
