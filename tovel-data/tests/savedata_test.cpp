#include "tovel/data/savedata.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tovel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes at(const SaveData& save, std::size_t offset, std::size_t count) {
  ByteView b = save.bytes_at(offset, count);
  return Bytes(b.begin(), b.end());
}

TEST(SaveData, ZeroedIsAllZeroWithNoDefaults) {
  SaveData save = SaveData::zeroed();
  EXPECT_EQ(save.bytes().size(), 36228u);
  EXPECT_TRUE(all_zero(save.bytes()));
}

TEST(SaveData, AccessorsReachTheLastByteAndStopPastIt) {
  struct Case {
    const char* name;
    std::size_t width;
    void (*write)(SaveData&, std::size_t);
    std::uint64_t (*read)(const SaveData&, std::size_t);
    std::uint64_t value;
  } cases[] = {
      {"u8", 1, [](SaveData& s, std::size_t o) { s.set_u8(o, 0xA5); },
       [](const SaveData& s, std::size_t o) -> std::uint64_t { return s.u8_at(o); }, 0xA5},
      {"u16", 2, [](SaveData& s, std::size_t o) { s.set_u16(o, 0xBEEF); },
       [](const SaveData& s, std::size_t o) -> std::uint64_t { return s.u16_at(o); }, 0xBEEF},
      {"u32", 4, [](SaveData& s, std::size_t o) { s.set_u32(o, 0xDEADBEEF); },
       [](const SaveData& s, std::size_t o) -> std::uint64_t { return s.u32_at(o); }, 0xDEADBEEF},
      {"u64", 8, [](SaveData& s, std::size_t o) { s.set_u64(o, 0x0123456789ABCDEF); },
       [](const SaveData& s, std::size_t o) -> std::uint64_t { return s.u64_at(o); },
       0x0123456789ABCDEF},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveData save = SaveData::zeroed();
    const std::size_t last = SaveData::kSize - c.width;
    c.write(save, 0);
    c.write(save, last);
    EXPECT_EQ(c.read(save, 0), c.value);
    EXPECT_EQ(c.read(save, last), c.value);
    const std::string message =
        fmt::format("{} bytes at offset {} run past its 36228 bytes", c.width, last + 1);
    EXPECT_DEATH(c.write(save, last + 1), message);
    EXPECT_DEATH(c.read(save, last + 1), message);
  }
  SaveData save = SaveData::zeroed();
  EXPECT_DEATH(save.u16_at(SIZE_MAX), "2 bytes at offset 18446744073709551615");
  EXPECT_DEATH(save.set_bytes(36200, Bytes(29)), "29 bytes at offset 36200");
  EXPECT_DEATH(save.bytes_at(36000, 300), "300 bytes at offset 36000");
  EXPECT_DEATH(save.wall_bits(6867), "4 bytes at offset 36228");
  EXPECT_DEATH(save.set_flag(-4, 128), "4 bytes at offset 36228");
}

TEST(SaveData, NumbersAreLittleEndianAndSignedReadsExtend) {
  SaveData save = SaveData::zeroed();
  save.set_u32(100, 0x80FF7F01);
  EXPECT_EQ(save.u8_at(100), 0x01);
  EXPECT_EQ(save.u16_at(101), 0xFF7F);
  EXPECT_EQ(save.i8_at(102), -1);
  EXPECT_EQ(save.i16_at(102), static_cast<std::int16_t>(0x80FF));
  EXPECT_EQ(save.i32_at(100), static_cast<std::int32_t>(0x80FF7F01));
  save.set_u64(200, 0x1122334455667788);
  EXPECT_EQ(save.u32_at(200), 0x55667788u);
  EXPECT_EQ(save.u32_at(204), 0x11223344u);
}

TEST(SaveData, NamedFieldsSitAtTheirOffsets) {
  SaveData save = SaveData::zeroed();
  save.set_bytes(0, bytes_of("Coryl"));
  save.set_bytes(24, bytes_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));  // runs into the next field
  save.set_u32(33792, 216000);
  save.set_word64(0, 1);
  save.set_word64(511, 0xFFFF000000000000);
  save.set_u32(8760 + 8, 0x42);

  EXPECT_EQ(Bytes(save.character_name().begin(), save.character_name().end()), bytes_of("Coryl"));
  EXPECT_EQ(save.user_name().size(), 24u);  // no NUL within its 24 bytes
  EXPECT_EQ(save.play_time(), 216000u);
  EXPECT_EQ(save.u64_at(21752), 1u);
  EXPECT_EQ(save.u64_at(21752 + 8 * 511), 0xFFFF000000000000u);
  EXPECT_EQ(save.word64(511), 0xFFFF000000000000u);
  EXPECT_EQ(save.wall_bits(2), 0x42u);
  EXPECT_TRUE(SaveData::zeroed().character_name().empty());
}

TEST(SaveData, FlagGroupsAddressTheirOwnBlocks) {
  struct Case {
    int group;
    std::size_t base;
  } cases[] = {{0, 35972}, {9, 36116}, {11, 36132}, {14, 36164}, {-2, 36180}, {-3, 36196}, {-4, 36212}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.group);
    SaveData save = SaveData::zeroed();
    EXPECT_FALSE(save.flag(c.group, 33));
    save.set_flag(c.group, 33);
    save.set_flag(c.group, 127);
    EXPECT_TRUE(save.flag(c.group, 33));
    EXPECT_FALSE(save.flag(c.group, 32));
    EXPECT_EQ(save.u32_at(c.base + 4), 2u);
    EXPECT_EQ(save.u32_at(c.base + 12), 0x80000000u);
  }
  for (int group : {10, 12, 13, 15, -1, -5}) {
    SCOPED_TRACE(group);
    SaveData save = SaveData::zeroed();
    save.set_flag(group, 0);
    EXPECT_TRUE(all_zero(save.bytes()));
    SaveData full = SaveData::zeroed();
    for (std::size_t o = 35972; o < SaveData::kSize; ++o) full.set_u8(o, 0xFF);
    EXPECT_FALSE(full.flag(group, 0));
  }
}

TEST(SaveData, FromBytesTakesABlockOrASlot) {
  Bytes short_block(34095, 1);
  auto r = SaveData::from_bytes(short_block);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "format: save data is 34095 bytes, want 34096");

  struct Case {
    std::size_t size;
    std::size_t copied;
  } cases[] = {{34096, 34096}, {36227, 34096}, {36228, 36228}, {40000, 36228}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.size);
    auto save = SaveData::from_bytes(Bytes(c.size, 7));
    ASSERT_TRUE(save);
    EXPECT_EQ(save->bytes().size(), 36228u);
    EXPECT_EQ(save->u8_at(c.copied - 1), 7);
    if (c.copied < 36228) {
      EXPECT_TRUE(all_zero(save->bytes().subspan(c.copied)));
    }
  }
}

// A fresh save: what the mail order list looks like as i16 entries.
std::vector<std::int16_t> mail_order(const SaveData& save, std::size_t n) {
  std::vector<std::int16_t> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(save.i16_at(9316 + 2 * i));
  return out;
}

TEST(SaveData, PutMailListsEachMailOnce) {
  SaveData save = SaveData::new_save({Volume::from_index(0), {}});
  save.put_mail(40);
  save.put_mail(7, 4);
  save.put_mail(40, 4);  // already listed: nothing, not even the state
  EXPECT_EQ(mail_order(save, 3), (std::vector<std::int16_t>{40, 7, -1}));
  EXPECT_EQ(save.u8_at(8804 + 40), 1);
  EXPECT_EQ(save.u8_at(8804 + 7), 4);

  // Removing a mail clears its state only; delivering it again lists it no second time.
  save.set_u8(8804 + 40, 0);
  save.put_mail(40);
  EXPECT_EQ(save.u8_at(8804 + 40), 0);
  EXPECT_EQ(mail_order(save, 3), (std::vector<std::int16_t>{40, 7, -1}));

  // Ids outside 0-511 change nothing.
  Bytes before(save.bytes().begin(), save.bytes().end());
  for (int id : {512, 600, -1, -32768}) save.put_mail(id);
  EXPECT_EQ(Bytes(save.bytes().begin(), save.bytes().end()), before);

  save.put_mail(511);
  EXPECT_EQ(save.u8_at(8804 + 511), 1);
  EXPECT_EQ(mail_order(save, 3)[2], 511);
}

TEST(SaveData, PutMailOnAFullListSetsOnlyTheState) {
  SaveData save = SaveData::new_save({Volume::from_index(0), {}});
  for (std::size_t i = 0; i < 512; ++i) save.set_u16(9316 + 2 * i, 1000);
  save.set_u16(9316 + 2 * 300, 3);
  save.put_mail(5);
  EXPECT_EQ(save.u8_at(8804 + 5), 1);
  EXPECT_EQ(mail_order(save, 512), [] {
    std::vector<std::int16_t> v(512, 1000);
    v[300] = 3;
    return v;
  }());
  save.put_mail(3);  // found past the first entries
  EXPECT_EQ(save.u8_at(8804 + 3), 0);
}

TEST(SaveData, FillDefaultsFillsOnlyWhatIsStillZero) {
  SaveData save = SaveData::zeroed();
  save.fill_defaults();
  EXPECT_EQ(save.u16_at(33806), 0x0040);
  EXPECT_EQ(save.u16_at(33808), 0x0020);
  EXPECT_EQ(mail_order(save, 512), std::vector<std::int16_t>(512, -1));
  EXPECT_TRUE(all_zero(save.bytes_at(26484, 201)));  // no texts, no board

  SaveData kept = SaveData::zeroed();
  kept.set_u16(33806, 0x0020);
  kept.set_u16(33808, 0x0040);
  kept.set_u16(9316 + 2 * 511, 9);
  kept.fill_defaults();
  EXPECT_EQ(kept.u16_at(33806), 0x0020);
  EXPECT_EQ(kept.u16_at(33808), 0x0040);
  EXPECT_EQ(kept.i16_at(9316), 0);
  EXPECT_EQ(kept.i16_at(9316 + 2 * 511), 9);
}

TEST(SaveData, NewSaveWritesTheBoardTexts) {
  std::vector<Bytes> ranks;
  for (int k = 0; k < 5; ++k) {
    ranks.push_back(bytes_of("Rank" + std::to_string(k)));
    ranks.push_back(bytes_of("0" + std::to_string(k) + ":00:00"));
  }
  ranks[2] = bytes_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // cut to 19 bytes, NUL kept
  ranks[4] = Bytes(18, 'x');
  ranks[4].insert(ranks[4].end(), {0x82, 0xA0});  // a double-byte character over the 19th byte
  SaveData save = SaveData::new_save({Volume::from_index(2), ranks});

  EXPECT_EQ(save.i8_at(26484), -1);
  EXPECT_EQ(at(save, 26485, 6), bytes_of("Rank0\0"s));
  EXPECT_EQ(at(save, 26505, 9), bytes_of("00:00:00\0"s));
  EXPECT_EQ(at(save, 26525, 20),
            bytes_of("ABCDEFGHIJKLMNOPQRS\0"s));
  EXPECT_EQ(save.u8_at(26565 + 17), 'x');
  EXPECT_EQ(save.u8_at(26565 + 18), 0);
  EXPECT_EQ(at(save, 26485 + 160 + 20, 8),
            bytes_of("04:00:00"));
  EXPECT_TRUE(save.character_name().empty());
  EXPECT_EQ(save.u16_at(33806), 0x0040);
  EXPECT_EQ(save.play_time(), 0u);

  // A board already written is left as it is.
  save.set_u8(26484, 2);
  save.fill_defaults(std::vector<Bytes>(10, bytes_of("zz")));
  EXPECT_EQ(save.u8_at(26485), 'R');
}

}  // namespace
}  // namespace tovel
