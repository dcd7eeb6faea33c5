// The new-game writers against the save image's table of regions: each call's changes lie
// inside the regions it may write, and the values there are the rows' and the rules'.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <random>
#include <string>

#include "newgame_tables.h"
#include "tovel/data/sjis.h"
#include "tovel/demo/newgame.h"

namespace tovel::demo {
namespace {

using testing::newgame_table;

// The image is full of random but repeatable bytes, so a stray write of 0 shows up, which it would
// not in a zeroed image. The same seed gives the same image.
SaveData patterned(std::uint32_t seed = 7) {
  SaveData s = SaveData::zeroed();
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(SaveData::kSize);
  for (auto& b : bytes) b = std::uint8_t(random());
  s.set_bytes(0, bytes);
  return s;
}

// The bytes a call may change.
class Regions {
 public:
  Regions() : mask_(SaveData::kSize, false) {}
  // ASSERT_LE returns from add, so a region past the image fails the test without touching memory
  // outside mask_. A region may end exactly at kSize, and overlapping regions just mark a byte
  // twice.
  void add(std::size_t offset, std::size_t size) {
    ASSERT_LE(offset + size, SaveData::kSize);
    for (std::size_t k = 0; k < size; ++k) mask_[offset + k] = true;
  }
  void flags() { add(21056, 36); }
  void trades(const NewGame& t) {
    // Both kinds of list are split over two areas, with 64 bytes for 16 entries of 4. spc lists 0
    // to 16 fill 3644 to 4731 and npc lists 0 to 47 fill 4732 to 7803, right up to the three-byte
    // entries at 7804. Later lists lie elsewhere: spc list 17 is at 33488 + 64 * 17 = 34576.
    for (std::size_t i = 0; i < t.spc_trade.size(); ++i) add(i < 17 ? 3644 + 64 * i : 33488 + 64 * i, 64);
    for (std::size_t i = 0; i < t.npc_trade.size(); ++i) add(i < 48 ? 4732 + 64 * i : 31696 + 64 * i, 64);
    for (std::size_t k = 0; k < t.tpc_trade.size(); ++k) add(7804 + 3 * k, 3);
  }
  void pointers(const NewGame& t) {
    for (std::size_t i = 0; i < t.chars.size(); ++i) {
      add(character_record(i), 8);
      add(character_record(i) + 212, 4);
    }
  }
  // Every changed byte lies in a region.
  void expect_only(const SaveData& before, const SaveData& after) const {
    std::size_t outside = 0;
    // The count is the last operand, so it grows only for a changed byte outside the regions. The
    // first five are named and the rest just counted, which keeps a badly wrong call readable.
    for (std::size_t k = 0; k < SaveData::kSize; ++k)
      if (!mask_[k] && before.u8_at(k) != after.u8_at(k) && outside++ < 5) ADD_FAILURE() << "byte " << k << " changed";
    EXPECT_EQ(outside, 0u);
  }

 private:
  std::vector<bool> mask_;
};

Regions new_game_regions(const NewGame& t, unsigned v, bool prepare) {
  Regions r;
  r.add(0, 20);
  for (std::size_t i = 0; i < t.chars.size(); ++i) r.add(character_record(i), 220);
  r.add(SaveData::kPlayTime, 4);
  r.flags();
  r.trades(t);
  // Stock, mails and the four bytes from 10340 + 19 may change only when a game really starts, and
  // not on the first volume. These are upper bounds: volume 2 may touch them all but gains just
  // one item.
  if (!prepare && v >= 1) {
    r.add(3324, 286);
    r.add(8804 + 56, 8);
    r.add(10340 + 19, 4);
  }
  return r;
}

// Floats are compared by their bits, so a stored value must match exactly: 1.0f is 0x3F800000.
std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

// Offsets 40 and 70 are the first and last of the 16 values in field13, as 40 + 2 * 15 = 70. The
// pointers at 0 and 4 and the value at 14 are left out, because other checks cover them.
void expect_record(const SaveData& s, std::size_t i, const CharacterRow& row) {
  const std::size_t at = character_record(i);
  EXPECT_EQ(s.i32_at(at + 8), row.field3);
  EXPECT_EQ(s.i16_at(at + 16), row.field6);
  EXPECT_EQ(s.u32_at(at + 24), f32(row.field8));
  EXPECT_EQ(s.i32_at(at + 32), row.field10);
  EXPECT_EQ(s.i16_at(at + 36), row.field11);
  EXPECT_EQ(s.i16_at(at + 38), row.field12);
  EXPECT_EQ(s.i16_at(at + 40), row.field13.e0);
  EXPECT_EQ(s.i16_at(at + 70), row.field13.e15);
  EXPECT_EQ(s.i16_at(at + 200), row.field14);
  EXPECT_EQ(s.i16_at(at + 210), row.field19);
  EXPECT_EQ(s.u32_at(at + 212), f32(row.field20));
  EXPECT_EQ(s.i16_at(at + 216), row.field21);
  EXPECT_EQ(s.i16_at(at + 218), row.field22);
}

TEST(NewGame, RecordsLieWhereTheImageKeepsThem) {
  struct Case {
    std::size_t i, record, inventory, block;
  } cases[] = {{0, 29832, 48, 7876}, {17, 33572, 2768, 8556}, {18, 35300, 34096, 35152}, {20, 35740, 34416, 35232}};
  // The cases sit on both sides of a break between characters 17 and 18. Up to 17 a record is
  // 29832 + 220 * i, so 17 gives 33572; 18 starts afresh at 35300, and 20 is 35300 + 2 * 220 =
  // 35740. Inventories step by 160 and blocks by 40 in the same way.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.i);
    EXPECT_EQ(character_record(c.i), c.record);
    EXPECT_EQ(character_inventory(c.i), c.inventory);
    EXPECT_EQ(character_block(c.i), c.block);
  }
}

TEST(NewGame, WritesOnlyItsRegionsWithTheRowsValues) {
  for (unsigned v = 0; v < 4; ++v) {
    for (bool prepare : {true, false}) {
      SCOPED_TRACE(fmt::format("volume {} prepare {}", v + 1, prepare));
      const NewGame t = newgame_table(v);
      const SaveData before = patterned(v);
      SaveData after = before;
      new_game(after, prepare, t, Volume::from_index(v));
      new_game_regions(t, v, prepare).expect_only(before, after);
      for (std::size_t i = 0; i < t.chars.size(); ++i) {
        SCOPED_TRACE(fmt::format("character {}", i));
        // Byte 33835 is random here, and when it isn't 0 a starting game changes the player's
        // record by the parody rule. Record 0 is therefore compared with its row only when that
        // rule can't apply.
        if (i != 0 || after.u8_at(33835) == 0 || prepare) expect_record(after, i, t.chars[i]);
        // The player points at the save block itself, so the others count from character 1:
        // character 3 has 0x00400000 + 24 * 2 = 0x00400030.
        EXPECT_EQ(after.u32_at(character_record(i)), i == 0 ? kSaveBlockAddress : 0x00400000u + 24 * (i - 1));
        EXPECT_EQ(after.u32_at(character_record(i) + 4), 0x00500000u + 32 * i);
      }
      EXPECT_EQ(after.play_time(), 0u);
      // The upper 12 bits are set and the lower 20 must keep their random values, so a plain store
      // would fail here. The word at 21088 gains its low 8 bits on the last volume only.
      EXPECT_EQ(after.u32_at(21064), before.u32_at(21064) | 0xFFF00000u);
      EXPECT_EQ(after.u32_at(21088), v == 3 ? before.u32_at(21088) | 0xFFu : before.u32_at(21088));
    }
  }
}

TEST(NewGame, ThePlayersNameField) {
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  struct Case {
    const char* name;
    std::optional<std::string> text;
    std::vector<std::uint8_t> want;  // from offset 0; the byte after keeps its value
  } cases[] = {
      {"20 bytes: no NUL", twenty, std::vector<std::uint8_t>(twenty.begin(), twenty.end())},
      {"19 bytes and a NUL", twenty.substr(0, 19), [&] {
         std::vector<std::uint8_t> w(twenty.begin(), twenty.begin() + 19);
         w.push_back(0);
         return w;
       }()},
      {"longer: cut at 20", twenty + "UV", std::vector<std::uint8_t>(twenty.begin(), twenty.end())},
      {"absent: one NUL", std::nullopt, {0}},
      {"two-byte characters", "\xE3\x81\x82", {0x82, 0xA0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewGame t = newgame_table(0);
    t.chars[0].field1 = c.text ? std::optional<std::string_view>(*c.text) : std::nullopt;
    SaveData s = patterned();
    // This byte lies just behind the expected field and is read before the call. With no name the
    // field is a single NUL, so byte 1 must already survive; nothing is padded up to 20.
    const std::uint8_t after_field = s.u8_at(c.want.size());
    new_game(s, false, t, Volume::from_index(0));
    const ByteView got = s.bytes_at(0, c.want.size());
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), c.want);
    EXPECT_EQ(s.u8_at(c.want.size()), after_field);
    EXPECT_EQ(encode_name_field(c.text, 20), c.want);
  }
}

TEST(NewGame, ParodyModeSetsTheHerosValueOnlyWhenStarting) {
  struct Case {
    unsigned v;
    bool prepare;
    std::uint8_t parody;
    std::uint16_t want;  // 0: the row's own
  } cases[] = {{3, false, 1, 90}, {0, false, 1, 20}, {1, false, 7, 50}, {2, false, 1, 70},
               {3, true, 1, 0},   {3, false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("volume {} prepare {} parody {}", c.v + 1, c.prepare, c.parody));
    const NewGame t = newgame_table(c.v);
    SaveData s = SaveData::zeroed();
    s.set_u8(33835, c.parody);
    new_game(s, c.prepare, t, Volume::from_index(c.v));
    // The value sits 14 bytes into the player's record. The case with 7 shows that the switch
    // isn't limited to 1, and the prepare case that the row's own value stays while a game is only
    // being prepared.
    EXPECT_EQ(s.u16_at(29832 + 14), c.want ? c.want : std::uint16_t(t.chars[0].field5));
  }
}

TEST(NewGame, TheCarriedOverItemsOfEachVolume) {
  struct Stock {
    std::size_t first, last;
    int gain;
  };
  struct Case {
    unsigned v;
    // Both ends of a range count, so {26, 41, 5} is 16 items with five each. The amounts are
    // totals: the last volume's 10 for these items is made of two additions of 5.
    std::vector<Stock> gains;  // every other stock byte stays
  } cases[] = {
      {0, {}},
      {1, {{5, 5, 1}}},
      {2, {{70, 70, 1}, {0, 4, 2}, {5, 5, 3}, {26, 41, 5}}},
      {3, {{70, 70, 1}, {0, 4, 4}, {5, 5, 5}, {6, 8, 2}, {26, 41, 10}, {285, 285, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("volume {}", c.v + 1));
    SaveData s = SaveData::zeroed();
    new_game(s, false, newgame_table(c.v), Volume::from_index(c.v));
    std::vector<int> want(286, 0);
    for (const Stock& g : c.gains)
      for (std::size_t id = g.first; id <= g.last; ++id) want[id] = g.gain;
    for (std::size_t id = 0; id < 286; ++id) EXPECT_EQ(s.u8_at(3324 + id), want[id]) << "item " << id;
    for (std::size_t id : {19, 20, 21, 22}) EXPECT_EQ(s.u8_at(10340 + id), c.v == 3 ? 3 : 0);
  }
  // The mails of the last volume are set to 0 from whatever they held.
  SaveData s = patterned();
  new_game(s, false, newgame_table(3), Volume::from_index(3));
  for (std::size_t id : {56, 57, 58, 59, 60, 62, 63}) EXPECT_EQ(s.u8_at(8804 + id), 0) << "mail " << id;
}

TEST(NewGame, StockIsASignedByteCappedAt99) {
  struct Case {
    std::uint8_t before, after;
  } cases[] = {{97, 99}, {94, 99}, {93, 98}, {0xF0, 0xF5}, {0xFE, 3}, {0x7F, 99}, {0x80, 0x85}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.before));
    SaveData s = SaveData::zeroed();
    s.set_u8(3324 + 30, c.before);  // volume 4 gives items 26 to 41 five twice
    new_game(s, false, newgame_table(3), Volume::from_index(3));
    // The stock is read as signed before adding: 97 gives 102 and is cut to 99, 94 reaches 99
    // without a cut, 0xFE is -2 and becomes 3, and 0xF0 is -16 and becomes -11, stored as 0xF5.
    const int twice = int(std::int8_t(c.before)) + 5 >= 100 ? 99 : std::uint8_t(std::int8_t(c.before) + 5);
    // The second addition starts from the stored byte, so the cap and the sign apply again: 93
    // goes to 98 and then to 99, and 0xF5 goes to 0xFA.
    EXPECT_EQ(s.u8_at(3324 + 30), std::uint8_t(int(std::int8_t(twice)) + 5 >= 100 ? 99 : twice + 5));
    SaveData once = SaveData::zeroed();
    once.set_u8(3324 + 26, c.before);
    new_game(once, false, newgame_table(2), Volume::from_index(2));
    EXPECT_EQ(once.u8_at(3324 + 26), c.after);
  }
}

TEST(NewGame, TradeListsAndTownFlags) {
  struct Case {
    std::size_t trades;
  } cases[] = {{0}, {3}, {16}, {20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trades);
    const NewGame t = newgame_table(1, c.trades);
    SaveData s = patterned();
    write_trade_lists(s, t);
    // The rows are picked at the edges of the split areas: spc lists 16 and 17, npc lists 47 and
    // 48. A wrong limit in the writer would put one of them at the wrong offset.
    struct Row {
      std::size_t at;
      const std::vector<TradeEntry>& list;
    } rows[] = {{3644, t.spc_trade[0]}, {3644 + 64 * 16, t.spc_trade[16]}, {33488 + 64 * 17, t.spc_trade[17]},
                {4732 + 64 * 47, t.npc_trade[47]}, {31696 + 64 * 48, t.npc_trade[48]}};
    for (const Row& r : rows) {
      for (std::size_t k = 0; k < 16; ++k) {
        const std::size_t at = r.at + 4 * k;
        if (k < r.list.size()) {
          EXPECT_EQ(s.i16_at(at), r.list[k].item.e0);
          EXPECT_EQ(s.u8_at(at + 2), r.list[k].item.e1);
          EXPECT_EQ(s.u8_at(at + 3), r.list[k].item.e2);
        } else {
          EXPECT_EQ(s.u32_at(at), 0x00FFFFFFu) << "the empty entry at " << at;
        }
      }
    }
    for (std::size_t k = 0; k < 4; ++k)
      for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(s.u8_at(7804 + 3 * k + j), k % 2 ? 0 : 1) << k;
  }
}

TEST(NewGame, RefreshTouchesOnlyPointersFloatsAndFlags) {
  for (unsigned v = 0; v < 4; ++v) {
    SCOPED_TRACE(v + 1);
    const NewGame t = newgame_table(v);
    const SaveData before = patterned(v + 20);
    SaveData after = before;
    refresh_loaded_game(after, t, Volume::from_index(v));
    // Play time, stock and trade lists are left out on purpose of the allowed bytes, so a loaded
    // game must keep them; from the rows it takes just the float at offset 212.
    Regions r;
    r.pointers(t);
    r.flags();
    r.expect_only(before, after);
    for (std::size_t i = 0; i < t.chars.size(); ++i)
      EXPECT_EQ(after.u32_at(character_record(i) + 212), f32(t.chars[i].field20));
    EXPECT_EQ(after.u32_at(character_record(0)), kSaveBlockAddress);
  }
}

TEST(NewGame, ConvertRewritesTheCompanionsNotKept) {
  struct Case {
    const char* name;
    std::uint32_t keep;
  } cases[] = {{"all kept", 0xFFFFFFFF}, {"none kept", 0}, {"every other", 0x55555555}, {"bit 0 only", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NewGame t = newgame_table(2);
    SaveData before = patterned(3);
    before.set_u32(8736, c.keep);
    SaveData after = before;
    convert_game(after, t, Volume::from_index(2));
    Regions r;
    r.pointers(t);
    r.flags();
    r.trades(t);
    r.add(26480, 1);
    for (std::size_t i = 1; i < t.chars.size(); ++i) {
      // The shift is done before the mask, so this tests bit i of keep, and i % 32 keeps the shift
      // inside the word. 0x55555555 keeps the even characters. With bit 0 only, companions 1 to 31
      // are all rewritten, because that bit is the player's.
      if (c.keep >> (i % 32) & 1) continue;
      r.add(character_record(i), 220);
      r.add(character_inventory(i), 160);
      r.add(character_block(i), 40);
    }
    r.expect_only(before, after);
    EXPECT_EQ(after.u8_at(26480), 2);
    // The player is never rewritten: only its pointers and float change.
    EXPECT_EQ(after.u32_at(29832 + 8), before.u32_at(29832 + 8));
    for (std::size_t i = 1; i < t.chars.size(); ++i) {
      SCOPED_TRACE(i);
      const bool kept = c.keep >> (i % 32) & 1;
      if (kept) {
        EXPECT_EQ(after.u32_at(character_record(i) + 8), before.u32_at(character_record(i) + 8));
        EXPECT_EQ(after.u32_at(character_inventory(i)), before.u32_at(character_inventory(i)));
        continue;
      }
      expect_record(after, i, t.chars[i]);
      // Forty entries of 4 bytes cover the whole 160-byte inventory, with the same empty entry
      // that the trade lists use.
      for (std::size_t k = 0; k < 40; ++k) EXPECT_EQ(after.u32_at(character_inventory(i) + 4 * k), 0x00FFFFFFu);
      for (std::size_t k = 0; k < 40; ++k) EXPECT_EQ(after.u8_at(character_block(i) + k), 0xFF);
    }
  }
}

TEST(NewGame, RandomTablesNeverWriteOutsideTheImage) {
  std::mt19937 random(96);
  for (int run = 0; run < 1000; ++run) {
    const NewGame t = testing::random_newgame_table(random);
    const Volume v = Volume::from_index(unsigned(run % 4));
    SaveData s = patterned(std::uint32_t(run));
    s.set_u32(8736, std::uint32_t(random()));
    switch (run % 3) {
      case 0: new_game(s, run % 2 == 0, t, v); break;
      case 1: refresh_loaded_game(s, t, v); break;
      default: convert_game(s, t, v); break;
    }
    ASSERT_EQ(s.bytes().size(), SaveData::kSize);
  }
}

TEST(NewGameDeath, ARecordPastTheImageStopsNamingIt) {
  NewGame t = newgame_table(1);
  t.chars.resize(23, t.chars.back());
  SaveData s = SaveData::zeroed();
  // Character 22 would start at 35300 + 4 * 220 = 36180, and its 220 bytes don't fit in the image.
  // The call must stop the process with this message, and EXPECT_DEATH runs it in a child so that
  // the test program goes on.
  EXPECT_DEATH(new_game(s, true, t, Volume::from_index(1)), "character record 22 at 36180 runs past");
}

}  // namespace
}  // namespace tovel::demo
