/*
 * Builds dungeon table files in memory, decodes them and checks the values, the lookups made on
 * them and the messages for bad files. Decoding turns the indexes in the file into pointers and
 * views within the table, so a bad index is caught at load and later lookups need no check. The
 * lookups choose a dungeon type, a floor count, a fixed floor or a fog block from the decoded
 * rows. The last two tests go through the store, whose discs are shared by the whole process and
 * therefore have to be set before use and cleared afterwards.
 */
#include "tovel/data/dungeon.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "container_builder.h"
#include "dungeon_blob.h"
#include "float_bits.h"
#include "iso_builder.h"
#include "tovel/data/area.h"
#include "tovel/data/savedata.h"
#include "tovel/data/store.h"

namespace tovel {
namespace {

using test::bits;
using test::DungeonBlob;

// Messages about a file that is too short or too long begin with this text. Those about bad values
// and indexes do not.
constexpr std::string_view kContext = ".murk//Gleamrot's dungeon";

// A table decoded from a blob through the store's own loader steps, with the bytes its
// texts view into.
struct DecodedDungeon {
  std::expected<store::LoadedGroup, std::string> group;
  // The group does not keep the record's concrete type, so the cast relies on load() decoding a
  // DungeonTable. After a failed load value() throws, which is why tests of bad files read the
  // error instead.
  const DungeonTable& table() const { return *static_cast<const DungeonTable*>(group.value().record); }
};

DecodedDungeon load(const std::vector<std::uint8_t>& bytes) {
  return {store::decode_group<DungeonTable>(bytes, std::string(kContext), &DungeonTable::read)};
}

// An empty result means that the blob loaded.
std::string stop_of(const std::vector<std::uint8_t>& bytes) {
  auto loaded = load(bytes);
  return loaded.group ? std::string() : loaded.group.error();
}

// A fog set whose block k holds 100 x s + 10 x k + v at value v.
test::FogSetRow numbered_fog(std::uint32_t s) {
  test::FogSetRow f{.name = "fog" + std::to_string(s), .value = static_cast<std::int32_t>(s)};
  for (std::uint32_t k = 0; k < 4; ++k)
    for (std::uint32_t v = 0; v < 9; ++v) f.blocks[k][v] = 100 * s + 10 * k + v;
  return f;
}

TEST(DungeonTable, ReadsEveryMemberInFileOrder) {
  DungeonBlob b;
  b.volume_num = 2;
  b.pieces = {{.name = "p0", .value = -4, .variants = {{.exit_mask = 3, .rotation = 2, .names = {"a", "b"}}}},
              {.name = "p1", .value = 9, .variants = {{.exit_mask = 63, .rotation = 3}, {.exit_mask = 16}}}};
  for (std::uint32_t t = 0; t < 4; ++t)
    for (std::uint32_t i = 0; i < 10; ++i) b.piece_tables[t][i] = (t + i) % 2;
  // The thirty names are one run in the file and are split into three lists of ten, so
  // dungeon_names_2[9] is name29.
  for (std::size_t i = 0; i < 30; ++i) b.names[i] = "name" + std::to_string(i);
  b.gimmicks[2].prefix = 0x80;  // any nonzero byte is a prefix
  for (std::size_t i = 0; i < 22; ++i) b.dungeon_data[i] = static_cast<std::int32_t>(i) - 11;
  b.type_tables[35] = 0x0907;
  b.codes = {{120, 3}, {-1, 4}};
  b.codes_after = {{0, 6}};
  b.save_flag_tag = 2;
  b.save_flag_offset = 600;
  b.save_flag_bit = 70;
  b.room_tables = {{{.head = {1, 2, 3, 4, 5}, .size = 2, .body = {6, 7, 8}, .tag = 9, .tail = {10, 11}}}, {{}, {}}};
  b.foot_tables = {{{1, 2, 3, 4, 5, 6, 7, 8}}};
  b.floors = {{.dungeon = 3, .floor = 1, .name = "tower", .room_table = 1, .foot_table = 0}};
  b.default_floor_count = 5;
  b.floor_counts = {{7, 2}};
  for (std::size_t i = 0; i < 12; ++i) b.door_texts[i] = "door" + std::to_string(i);
  b.clut_lists[4] = {"CLT_a", "CLT_b"};
  b.fog_sets = {numbered_fog(0), numbered_fog(1)};
  b.default_fog = 1;
  b.fog_choices = {{.clut_type = 4, .tex_type = 5, .sets = {1, 0, 1}}};
  for (std::size_t i = 0; i < 120; ++i) b.tex_clut[i] = static_cast<std::uint8_t>(i);

  const DecodedDungeon l = load(b.bytes());
  ASSERT_TRUE(l.group) << l.group.error();
  const DungeonTable& t = l.table();
  EXPECT_EQ(t.volume_num, 2);
  ASSERT_EQ(t.pieces.size(), 2u);
  EXPECT_EQ(t.pieces[0].value, -4);
  EXPECT_EQ(t.pieces[0].variants[0].rotation, 2);
  EXPECT_EQ(t.pieces[0].variants[0].names, (std::vector<std::string_view>{"a", "b"}));
  EXPECT_EQ(t.pieces[1].variants[1].exit_mask, 16);
  // Entries point into the table's own piece list and are not copies, so they are compared by
  // address.
  EXPECT_EQ(t.piece_tables[0][0], &t.pieces[0]);
  EXPECT_EQ(t.piece_tables[3][8], &t.pieces[1]);
  EXPECT_EQ(t.room_names[0], "name0");
  EXPECT_EQ(t.dungeon_names[0], "name10");
  EXPECT_EQ(t.dungeon_names_2[9], "name29");
  EXPECT_EQ(t.gimmicks[3].name, "OBJ_o_fountain_l0_");
  EXPECT_FALSE(t.gimmicks[3].prefix);
  EXPECT_TRUE(t.gimmicks[2].prefix);
  EXPECT_EQ(t.gimmicks[7].kind, 7);
  EXPECT_EQ(t.dungeon_data[21], 10);
  EXPECT_EQ(t.types.tables[35], 0x0907);
  ASSERT_EQ(t.types.codes.size(), 2u);
  EXPECT_EQ(t.types.codes[1].code, -1);
  EXPECT_EQ(t.types.codes[1].type, 4);
  EXPECT_EQ(t.types.codes_after.size(), 1u);
  EXPECT_EQ(t.types.save_flag.kind, SaveFlagRef::Kind::Bit);
  EXPECT_EQ(t.types.save_flag.offset, 600);
  EXPECT_EQ(t.types.save_flag.bit, 70);
  EXPECT_EQ(t.room_tables[0][0].tail[1], 11);
  EXPECT_EQ(t.room_tables[0][0].tag, 9);
  ASSERT_EQ(t.floors.size(), 1u);
  EXPECT_EQ(t.floors[0].name, "tower");
  // The fixed floor views the second room table, so the data pointer is compared as well as the
  // size.
  EXPECT_EQ(t.floors[0].rooms.data(), t.room_tables[1].data());
  EXPECT_EQ(t.floors[0].rooms.size(), 2u);
  EXPECT_EQ(t.floors[0].feet[0].values[7], 8);
  EXPECT_EQ(t.floor_counts.size(), 1u);
  EXPECT_EQ(t.door_name, "door0");
  EXPECT_EQ(t.gate_name, "door1");
  // The first two door texts are the door and the gate, and the other ten are animations, so
  // animation 9 is text 11.
  EXPECT_EQ(t.door_animations[9], "door11");
  EXPECT_EQ(t.clut_lists[4], (std::vector<std::string_view>{"CLT_a", "CLT_b"}));
  EXPECT_EQ(t.fog_sets[1].blocks[3][8], 138u);
  EXPECT_EQ(t.default_fog, &t.fog_sets[1]);
  EXPECT_EQ(t.fog_choices[0].sets[0], &t.fog_sets[1]);
  EXPECT_EQ(t.fog_choices[0].sets[1], &t.fog_sets[0]);
  EXPECT_EQ(t.tex_clut[0][0].first, 0);
  EXPECT_EQ(t.tex_clut[0][0].second, 1);
  // The 120 bytes are 5 x 12 pairs. Row 4, column 11 is pair 59, so its second byte is byte 119.
  EXPECT_EQ(t.tex_clut[4][11].second, 119);
}

TEST(DungeonTable, BadBlobsStopWithTheirMessages) {
  const std::string context(kContext);
  struct Case {
    const char* name;
    std::function<void(DungeonBlob&)> change;
    std::string stop;
  } cases[] = {
      {"a rotation of 4", [](DungeonBlob& b) { b.pieces[0].variants[0].rotation = 4; }, "dungeon: rotation 4"},
      {"a gimmick kind of 8", [](DungeonBlob& b) { b.gimmicks[5].kind = 8; }, "dungeon: gim 8"},
      {"a room size of 3", [](DungeonBlob& b) { b.room_tables = {{{}, {.size = 3}}}; }, "dungeon: room size 3"},
      {"a piece index equal to the piece count", [](DungeonBlob& b) { b.piece_tables[2][5] = 1; },
       "index 1 out of range for a list of 1"},
      {"the first bad piece index, table by table",
       [](DungeonBlob& b) {
         // Table 3 is changed first, but table 1 comes earlier in the file, so its 7 is the index
         // reported.
         b.piece_tables[3][0] = 9;
         b.piece_tables[1][9] = 7;
       },
       "index 7 out of range for a list of 1"},
      {"a fixed floor naming a missing foot table",
       [](DungeonBlob& b) {
         b.room_tables = {{}};
         b.foot_tables = {{}};
         b.floors = {{.room_table = 0, .foot_table = 2}};
       },
       "index 2 out of range for a list of 1"},
      {"a fixed floor naming a missing room table", [](DungeonBlob& b) { b.floors = {{.room_table = 0}}; },
       "index 0 out of range for a list of 0"},
      {"a default fog past the sets", [](DungeonBlob& b) { b.default_fog = 1; },
       "index 1 out of range for a list of 1"},
      {"no fog sets at all", [](DungeonBlob& b) { b.fog_sets.clear(); }, "index 0 out of range for a list of 0"},
      {"a fog choice with a bad third index",
       [](DungeonBlob& b) {
         // This makes two sets, so indexes 1 and 0 are good and the third one fails. A choice has
         // to have each of its three indexes checked.
         b.fog_sets.push_back({});
         b.fog_choices = {{.sets = {1, 0, 3}}};
       },
       "index 3 out of range for a list of 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DungeonBlob b;
    c.change(b);
    EXPECT_EQ(stop_of(b.bytes()), c.stop);
  }

  // A file that ends inside the forty indexes is short, whatever the indexes it holds.
  DungeonBlob bad_index;
  // Index 5 is bad as well, since there is one piece. All forty indexes have to be read before the
  // first is resolved, or this error would hide the short file.
  bad_index.piece_tables[0][0] = 5;
  auto cut = bad_index.bytes();
  // The volume, the piece count, and the one piece: "room", its value, one variant.
  const std::size_t indexes_at = 4 + 4 + (4 + 4) + 4 + 4 + (1 + 1 + 4);
  cut.resize(indexes_at + 8);
  EXPECT_EQ(stop_of(cut), fmt::format("{}: ends at {} of {} wanting 4 more", context, cut.size(), cut.size()));

  auto longer = DungeonBlob{}.bytes();
  // Bytes after the last member are an error too, which catches a reader and a file that disagree
  // on the layout.
  longer.push_back(0);
  EXPECT_EQ(stop_of(longer), context + ": 1 bytes left over");
  auto shorter = DungeonBlob{}.bytes();
  shorter.pop_back();
  EXPECT_EQ(stop_of(shorter),
            fmt::format("{}: ends at {} of {} wanting 1 more", context, shorter.size(), shorter.size()));
}

// Table t's entry i: first floor 20 t + i, other floors 100 + 20 t + i.
DungeonTypes numbered_types(SaveFlagRef::Kind kind) {
  DungeonTypes t;
  for (std::size_t table = 0; table < 3; ++table)
    for (std::size_t i = 0; i < 12; ++i)
      t.tables[12 * table + i] = static_cast<std::uint16_t>((100 + 20 * table + i) << 8 | (20 * table + i));
  t.codes = {{120, 3}, {66, 5}, {77, 9}};
  // Code 77 is in both lists with different types, so the result tells which list was searched.
  t.codes_after = {{77, 8}};
  t.save_flag.kind = kind;
  return t;
}

// Gives the pair that numbered_types() put at this place: entry(1, 10) is 30 for the first floor
// and 130 for the others.
DungeonTypePair entry(std::uint8_t table, std::uint8_t i) {
  return {static_cast<std::uint8_t>(20 * table + i), static_cast<std::uint8_t>(100 + 20 * table + i)};
}

// Code 0 is decided first, from table 0. A bit flag that is set comes next: the later codes are
// searched, and table 0 is used when none matches. Otherwise the usual codes are searched, then -1
// gives zeros, then kind 3 or a set byte flag takes table 2, and the rest take table 1.
TEST(DungeonTypes, DungeonTypeFollowsTheRules) {
  using Kind = SaveFlagRef::Kind;
  struct Case {
    const char* name;
    Kind save_flag;
    std::uint32_t field_type;
    std::int32_t code, kind;
    bool flag;
    DungeonTypePair want;
  } cases[] = {
      {"code 0 takes table 0", Kind::Byte, 4, 0, 3, true, entry(0, 4)},
      {"code 0 with a bit flag takes table 0", Kind::Bit, 4, 0, 0, false, entry(0, 4)},
      {"a found code has no high byte", Kind::Byte, 4, 66, 3, false, {5, 0}},
      {"a found code after a bit flag is set", Kind::Bit, 4, 77, 0, true, {8, 0}},
      {"codes are not searched once a bit flag is set", Kind::Bit, 4, 120, 0, true, entry(0, 4)},
      {"a byte flag never selects the later codes", Kind::Byte, 4, 77, 0, true, {9, 0}},
      {"code -1 without a pair", Kind::Byte, 4, -1, 3, true, {0, 0}},
      {"code -1 with a bit flag set", Kind::Bit, 4, -1, 0, true, entry(0, 4)},
      {"an unknown code takes table 1", Kind::Byte, 10, 5, 0, false, entry(1, 10)},
      {"kind 3 takes table 2", Kind::Byte, 10, 5, 3, false, entry(2, 10)},
      {"a byte flag takes table 2", Kind::Byte, 2, 5, 0, true, entry(2, 2)},
      {"a bit flag set without a later pair takes table 0", Kind::Bit, 2, 5, 0, true, entry(0, 2)},
      {"field type 11", Kind::Byte, 11, 5, 0, false, entry(1, 11)},
      {"field types above 11", Kind::Byte, 200, 5, 0, false, entry(1, 11)},
      {"a negative field type read unsigned", Kind::Byte, static_cast<std::uint32_t>(-1), 5, 0, false, entry(1, 11)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(numbered_types(c.save_flag).dungeon_type(c.field_type, c.code, c.kind, c.flag), c.want);
  }
}

TEST(DungeonTypes, FlagSetReadsTheSaveBlock) {
  using Kind = SaveFlagRef::Kind;
  SaveData save = SaveData::zeroed();
  // The block is 36228 bytes long, so 36220 is the last offset at which eight bytes fit. Bits 6
  // and 63 are set for the cases below.
  save.set_u64(36220, std::uint64_t{1} << 6 | std::uint64_t{1} << 63);
  save.set_u8(36227, 0x80);  // also bit 63 of the last word
  save.set_u8(100, 0);
  struct Case {
    const char* name;
    SaveFlagRef ref;
    bool want;
    const char* death;
  } cases[] = {
      {"a bit at the last whole word", {Kind::Bit, 36220, 6}, true, nullptr},
      {"the bit number is taken modulo 64", {Kind::Bit, 36220, 70}, true, nullptr},
      {"a negative bit number", {Kind::Bit, 36220, -1}, true, nullptr},
      {"a clear bit", {Kind::Bit, 36220, 5}, false, nullptr},
      {"a byte at the last offset", {Kind::Byte, 36227, 0}, true, nullptr},
      {"a clear byte", {Kind::Byte, 100, 0}, false, nullptr},
      {"a word past the block", {Kind::Bit, 36221, 0}, false, "8 bytes at offset 36221 run past its 36228 bytes"},
      {"a byte past the block", {Kind::Byte, 36228, 0}, false, "1 bytes at offset 36228 run past its 36228 bytes"},
      {"a negative offset read unsigned", {Kind::Byte, -1, 0}, false, "1 bytes at offset 4294967295 run past"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DungeonTypes t;
    t.save_flag = c.ref;
    if (c.death != nullptr)
      EXPECT_DEATH((void)t.flag_set(save), c.death);
    else
      EXPECT_EQ(t.flag_set(save), c.want);
  }
}

TEST(DungeonTable, FloorCountsAndFixedFloors) {
  DungeonBlob b;
  // Code 7 is listed twice, and the first row decides. A code of -1 is an ordinary key here, and
  // dungeon 8 has no row and gets the default of 5.
  b.floor_counts = {{7, 2}, {7, 9}, {-1, 4}};
  b.default_floor_count = 5;
  b.room_tables = {{}, {{}}};
  b.foot_tables = {{}};
  b.floors = {{.dungeon = 3, .floor = 1, .name = "first", .room_table = 1},
              {.dungeon = 3, .floor = 1, .name = "second"},
              {.dungeon = 3, .floor = 2, .name = "third"}};
  const DecodedDungeon l = load(b.bytes());
  const DungeonTable& t = l.table();
  EXPECT_EQ(t.floor_count(7), 2);
  EXPECT_EQ(t.floor_count(-1), 4);
  EXPECT_EQ(t.floor_count(8), 5);
  ASSERT_NE(t.find_entry(3, 1), nullptr);
  EXPECT_EQ(t.find_entry(3, 1)->name, "first");
  EXPECT_EQ(t.find_entry(3, 1)->rooms.size(), 1u);
  EXPECT_EQ(t.find_entry(3, 2)->name, "third");
  // The dungeon comes before the floor: the entries for dungeon 3, floor 1 are not found with the
  // numbers swapped.
  EXPECT_EQ(t.find_entry(1, 3), nullptr);
}

// Types 8 and 9 use the third set of the choice and take the floor as the block number. The other
// types tested use the first set with the type itself as the block, or the second set with the
// type less 4.
TEST(DungeonTable, FogBlocksBySetAndType) {
  DungeonBlob b;
  b.fog_sets = {numbered_fog(0), numbered_fog(1), numbered_fog(2), numbered_fog(3)};
  b.default_fog = 3;
  // sets[0] is set 2, sets[1] set 0, sets[2] set 1; the second choice of the same types
  // is never taken.
  b.fog_choices = {{.clut_type = 1, .tex_type = 2, .sets = {2, 0, 1}}, {.clut_type = 1, .tex_type = 2, .sets = {3, 3, 3}}};
  const DecodedDungeon l = load(b.bytes());
  const DungeonTable& t = l.table();
  struct Case {
    const char* name;
    std::uint8_t type, clut, tex;
    std::uint32_t floor;
    std::optional<std::uint32_t> block_value;  // value 0 of the block, none for no block
    std::size_t set;
    std::uint32_t set_block;
  } cases[] = {
      {"type 9 on floor 4 has no block", 9, 1, 2, 4, std::nullopt, 1, 4},
      {"type 9 on floor 3", 9, 1, 2, 3, 130, 1, 3},
      {"type 8 on floor 0", 8, 1, 2, 0, 100, 1, 0},
      {"type 2 from the first set", 2, 1, 2, 7, 220, 2, 2},
      {"type 7 is block 3 of the second set", 7, 1, 2, 0, 30, 0, 3},
      {"type 12 has no block", 12, 1, 2, 0, std::nullopt, 0, 8},
      {"no choice takes the default set's first block", 7, 2, 1, 2, 300, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FogBlock* block = t.fog_block(c.type, c.clut, c.tex, c.floor);
    if (c.block_value) {
      ASSERT_NE(block, nullptr);
      EXPECT_EQ((*block)[0], *c.block_value);
    } else {
      EXPECT_EQ(block, nullptr);
    }
    const FogSetChoice set = t.fog_set(c.type, c.clut, c.tex, c.floor);
    EXPECT_EQ(set.set, &t.fog_sets[c.set]);
    EXPECT_EQ(set.block, c.set_block);
  }
}

TEST(DungeonTable, FogColoursDivideAsTheConsole) {
  FogBlock block{};
  // Values 6, 7 and 8 of a block are the colour, stored as float bits and divided by 255. Bits are
  // compared because a test with a tolerance would not see the last one differ.
  block[6] = bits(255.0f);
  block[7] = bits(51.0f);
  block[8] = 0;
  // 51 / 255 rounds up to 0x3E4CCCCD on the host; the console truncates.
  EXPECT_EQ(fog_colour(block), (std::array<std::uint32_t, 3>{0x3F800000, 0x3E4CCCCC, 0}));
}

TEST(DungeonTable, PackRgb24SaturatesAndMasks) {
  const std::uint32_t nan = 0x7FC00000, inf = 0x7F800000;
  struct Case {
    const char* name;
    std::uint32_t r, g, b, want;
  } cases[] = {
      {"red and green masked, blue unmasked", bits(300.0f), bits(-1.0f), bits(256.0f), 0x100FF2C},
      {"fractions truncate toward zero", bits(0.99f), bits(-0.5f), bits(1.5f), 0x10000},
      {"not-a-number is 0", nan, nan | 0x80000000, nan, 0},
      {"beyond the range saturates", bits(3e9f), bits(-3e9f), bits(3e9f), 0xFFFF00FF},
      {"a negative blue beyond the range", 0, 0, bits(-3e9f), 0},
      {"infinities saturate", inf, inf | 0x80000000, bits(-65537.0f), 0xFFFF00FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pack_rgb24(c.r, c.g, c.b), c.want);
  }
}

TEST(DungeonTable, PieceTablesResolveOrNameTheBadIndex) {
  const std::vector<RoomPiece> pieces(3);
  const std::array<std::uint32_t, 10> good = {0, 1, 2, 0, 1, 2, 0, 1, 2, 2};
  auto table = resolve_piece_table(good, pieces);
  ASSERT_TRUE(table);
  EXPECT_EQ((*table)[9], &pieces[2]);
  // Indexes 3 and 4 are both too large for three pieces. The first one met is named and no table
  // is returned.
  const std::array<std::uint32_t, 10> bad = {0, 1, 2, 3, 4, 0, 0, 0, 0, 0};
  EXPECT_EQ(resolve_piece_table(bad, pieces).error(), "index 3 out of range for a list of 3");
}

TEST(DungeonTable, TheStoreServesTheVolumesDungeonGroup) {
  // Two volumes whose type tables differ in entry 2 of each table.
  auto blob = [](std::uint16_t base) {
    DungeonBlob b;
    // The low byte is the table number and the high byte marks the volume, 1 or 2. A pair of 0x02
    // and 0x01 therefore came from table 2 of the first volume.
    for (std::uint16_t table = 0; table < 3; ++table) b.type_tables[12 * table + 2] = base + table;
    return b;
  };
  const auto dir = test::scratch_dir("dungeon_store");
  store::set_disc(Volume::from_index(0), test::write_container(dir / "sal", Volume::from_index(0),
                                                               {{"TOVEL/TABLES/dungeon.bin", blob(0x0100).bytes()}}));
  store::set_disc(Volume::from_index(1), test::write_container(dir / "gle", Volume::from_index(1),
                                                               {{"TOVEL/TABLES/dungeon.bin", blob(0x0200).bytes()}}));
  const DungeonTable& gleamrot = store::dungeon(Volume::from_index(1));
  // Both ways of asking have to give the same object, so that references handed out by one stay
  // good for the other.
  EXPECT_EQ(store::dungeon_checked(Volume::from_index(1)).value(), &gleamrot);

  AreaTable area;
  // The event area supplies the dungeon kind that picks the table: kind 3 leads to table 2, while
  // another kind or no event area leads to table 1.
  area.event_areas = {{.code = 'X', .dungeon_kind = 3}, {.code = 'Y', .dungeon_kind = 1}};
  struct Case {
    const char* name;
    std::int32_t volume_num;
    std::uint32_t code;
    DungeonTypePair want;
  } cases[] = {
      {"volume 2's rules, code 0: table 0", 2, 0, {0x00, 0x02}},
      {"an event area of dungeon kind 3: table 2", 2, 'X', {0x02, 0x02}},
      {"an event area of another kind: table 1", 2, 'Y', {0x01, 0x02}},
      {"a code without an event area: table 1", 2, 'Z', {0x01, 0x02}},
      {"a volume number past 4 takes volume 1's rules", 7, 0, {0x00, 0x01}},
      {"volume number 0 takes volume 1's rules", 0, 'X', {0x02, 0x01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    area.volume_num = c.volume_num;
    AreaInfo info;
    info.code = c.code;
    // The blobs fill entry 2 of each table with known values, so the field type has to be 2.
    info.field_type = 2;
    EXPECT_EQ(area.dungeon_type_of(info, false), c.want);
  }
  area.volume_num = 2;
  // The area refers to the store's own rules and holds no copy, so the table has to stay loaded
  // while the area is used.
  EXPECT_EQ(&area.dungeon_types(), &gleamrot.types);
  // The discs outlive this test in the store, so they are removed to keep later tests from finding
  // them.
  store::set_disc(Volume::from_index(0), std::nullopt);
  store::set_disc(Volume::from_index(1), std::nullopt);
}

TEST(DungeonTable, ABadGroupStopsTheProcess) {
  DungeonBlob b;
  // Rotation 9 is above the allowed 0 to 3, so the container can be read but its group cannot be
  // decoded.
  b.pieces[0].variants[0].rotation = 9;
  const auto disc = test::write_container(test::scratch_dir("dungeon_bad"), Volume::from_index(2),
                                          {{"TOVEL/TABLES/dungeon.bin", b.bytes()}});
  store::set_disc(Volume::from_index(2), disc);
  EXPECT_EQ(store::dungeon_checked(Volume::from_index(2)).error(), "dungeon: rotation 9");
  // The checked call above returns the message as a value, while this one ends the process with
  // the same text. EXPECT_DEATH runs it in a child process, so the test goes on to clear the disc.
  EXPECT_DEATH((void)store::dungeon(Volume::from_index(2)), "dungeon: rotation 9");
  store::set_disc(Volume::from_index(2), std::nullopt);
}

}  // namespace
}  // namespace tovel
