// The dungeon blob's first sections over the floor fixture with its globals: what follows
// the rooms, and each global the head cannot do without; then the whole blob of a fixture
// volume 1, byte for byte, which the table store reads back with nothing left over.
#include "tovel/gen/placement/dungeon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "dungeon_fixture.h"
#include "dungeon_volume.h"
#include "fresh_thread.h"
#include "tovel/data/bytes.h"
#include "tovel/data/dungeon.h"
#include "tovel/data/overlay.h"
#include "tovel/data/table_reader.h"
#include "tovel/gen/placement/dungeon_gimmicks.h"
#include "tovel/gen/placement/dungeon_rooms.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using test::FloorFixture;

// Compares the dungeon blob with bytes put together from the fixtures, first its head alone and
// then the whole of it for a fixture volume 1. head() and the first tests load a FloorFixture and
// call dungeon::push_head directly. The later tests build two programs, a main executable and its
// gcmn overlay, put them into the cache with insert_volume() and run dungeon::generate or
// make_tables on the same fresh thread. expected_blob() writes the expected bytes section by
// section, so a change to the blob's layout has to be made there as well.
FloorFixture with_globals() {
  FloorFixture f = FloorFixture::standard();
  // Four different bytes, so a wrong byte order would show in the blob.
  f.volume_num = 0x01020304;
  for (std::size_t t = 0; t < 2; ++t)
    for (std::size_t k = 0; k < 10; ++k) f.dungeon_names[t][k] = fmt::format("dungeon {} {}", t, k);
  f.dungeon_names[1][3] = "\xe9lan";  // a Latin-1 byte
  // 22 words are 88 bytes, the size push_head requires of dungeonData.
  for (std::uint32_t k = 0; k < 22; ++k) f.dungeon_data[k] = 0xD0000000u + k;
  return f;
}

// Passes on the error of loading or of writing as it is, so a case compares one message whichever
// step failed.
dungeon::Result<placement::Blob> head(FloorFixture f) {
  auto p = Program::load(f.executable());
  if (!p) return std::unexpected(p.error());
  placement::Blob blob;
  if (auto pushed = dungeon::push_head(*p, blob); !pushed) return std::unexpected(pushed.error());
  return blob;
}

TEST(DungeonHead, WritesTheSevenSectionsInOrder) {
  FloorFixture f = with_globals();
  auto p = Program::load(f.executable());
  ASSERT_TRUE(p) << p.error();
  placement::Blob blob;
  auto pushed = dungeon::push_head(*p, blob);
  ASSERT_TRUE(pushed) << pushed.error();

  placement::Blob expected;
  placement::push_u32(expected, 0x01020304);
  // The rooms and gimmicks are produced by their own writers here, so this test is about which
  // sections follow one another; the bytes inside those two have tests of their own.
  auto rooms = dungeon::floor_rooms(*p);
  ASSERT_TRUE(rooms);
  ASSERT_TRUE(dungeon::push_rooms(*rooms, expected));
  for (const std::string& n : f.initialisers) placement::push_bytes(expected, n);
  // The one Latin-1 name must arrive as UTF-8: the byte 0xE9 becomes 0xC3 0xA9, which also makes
  // the stored name a byte longer.
  for (std::size_t t = 0; t < 2; ++t)
    for (std::size_t k = 0; k < 10; ++k)
      placement::push_bytes(expected, t == 1 && k == 3 ? std::string("\xc3\xa9lan") : f.dungeon_names[t][k]);
  dungeon::push_gimmicks(expected);
  for (std::uint32_t w : f.dungeon_data) placement::push_u32(expected, w);
  EXPECT_EQ(blob, expected);
}

TEST(DungeonHead, EachGlobalItNeeds) {
  struct Case {
    const char* what;
    std::function<void(FloorFixture&)> change;
    std::string error;
  };
  // 84 and 92 bytes are one word less and one word more than the 88 required. The last case breaks
  // both the rooms and the gimmicks and expects the rooms' message, which fixes the order in which
  // they are read.
  const std::vector<Case> cases = {
      {"no volumeNum", [](auto& f) { f.missing = {"volumeNum"}; }, "no symbol volumeNum"},
      {"no DungeonName2", [](auto& f) { f.missing = {"DungeonName2"}; }, "no symbol DungeonName2"},
      {"no SetAllGim", [](auto& f) { f.missing = {"SetAllGim__7DUNGEONFi"}; }, "no symbol SetAllGim__7DUNGEONFi"},
      {"no dungeonData", [](auto& f) { f.missing = {"dungeonData"}; }, "no symbol dungeonData"},
      {"84 bytes", [](auto& f) { f.dungeon_size = 84; }, "dungeonData is 84 bytes, the port's type 88"},
      {"92 bytes", [](auto& f) { f.dungeon_size = 92; }, "dungeonData is 92 bytes, the port's type 88"},
      {"rooms come before the gimmicks", [](auto& f) { f.switches = 3; f.gimmicks.clear(); },
       "MakeFloor: 3 room-table jump tables, expected 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FloorFixture f = with_globals();
    c.change(f);
    auto blob = head(f);
    ASSERT_FALSE(blob);
    EXPECT_EQ(blob.error(), c.error);
  }
}

// The fixture volume's programs in this thread's cache, as volume 1's.
void insert_volume(test::DungeonPrograms& programs) {
  auto main = Program::load(programs.executable);
  ASSERT_TRUE(main) << main.error();
  // The overlay is applied to this same program below, so it is held by a shared pointer and stays
  // usable after the cache has its own reference.
  auto shared = std::make_shared<const Program>(std::move(*main));
  volume::insert({shared, std::nullopt, 0});
  auto overlay = OverlayModule::parse(programs.overlay);
  ASSERT_TRUE(overlay) << overlay.error().display();
  // The second entry is the main program with the overlay laid over it, filed under the overlay's
  // name. Both entries use index 0, which stands for volume 1.
  volume::insert({std::make_shared<const Program>(shared->with_overlay("gcmn", std::move(*overlay))), "gcmn", 0});
}

using test::on_fresh_thread;

// What the fixture volume's blob holds, written out section by section from the fixture.
placement::Blob expected_blob(test::DungeonVolume& d, const test::DungeonImage& image,
                              const std::array<std::uint8_t, 120>& colours) {
  using placement::push_bytes;
  using placement::push_u32;
  placement::Blob b;
  // The volume number, where the blob begins.
  push_u32(b, 1);
  // Rooms in the order the cases reach them: table 0's cases 0 and 1, the shared room of
  // case 2, then 3 and 4; rotations 0, pi/2, pi, -pi/2 are codes 0 to 3.
  const std::array<std::size_t, 6> order = {0, 1, 5, 3, 4, 2};
  const char* names[] = {"sroom_infoA", "sroom_infoB", "sroom_infoC", "sroom_info4", "sroom_infoE0", "sroom_infoE4"};
  push_u32(b, 6);
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& room = d.floor.rooms[order[i]];
    push_bytes(b, names[i]);
    push_u32(b, d.floor.info[order[i]]);
    push_u32(b, static_cast<std::uint32_t>(room.rows.size()));
    for (const auto& row : room.rows) {
      le::put8(b, static_cast<std::uint8_t>(row.exit_mask));
      const std::uint32_t rotations[] = {0, 0x3FC90FDBu, 0x40490FDBu, 0xBFC90FDBu};
      // The position in the array is the code: 0x40490FDB is found at index 2 and written as 2. A
      // value outside the array would come out as 4, so the fixture has to keep to these four.
      le::put8(b, static_cast<std::uint8_t>(std::ranges::find(rotations, row.rotation) - rotations));
      push_u32(b, static_cast<std::uint32_t>(row.parts.size()));
      for (const std::string& p : row.parts) push_bytes(b, p);
    }
  }
  // The inverse of the order above, from fixture room to written room. Both lists read the same
  // because only 2 and 5 change places.
  const std::array<std::uint32_t, 6> index_of_source = {0, 1, 5, 3, 4, 2};
  for (const auto& layout : d.floor.uses)
    for (std::size_t room : layout) push_u32(b, index_of_source[room]);
  for (const std::string& n : d.floor.initialisers) push_bytes(b, n);
  for (std::size_t t = 0; t < 2; ++t)
    for (std::size_t k = 0; k < 10; ++k) push_bytes(b, t == 1 && k == 3 ? std::string("\xc3\xa9lan") : d.floor.dungeon_names[t][k]);
  // Name, prefix flag and kind, written out in full so that the result of push_gimmicks is
  // compared with values that do not come from it.
  for (auto [name, prefix, kind] : {std::tuple{"OBJ_0ppi", 1, 0}, {"OBJ_0ppm", 1, 1}, {"OBJ_0ppg", 0, 2},
                                    {"OBJ_o_fountain_l0_", 0, 3}, {"OBJ_0ps0", 1, 4}, {"OBJ_0ps1", 1, 5},
                                    {"OBJ_0ps2", 1, 6}, {"OBJ_0ps3", 1, 7}}) {
    push_bytes(b, name);
    le::put8(b, static_cast<std::uint8_t>(prefix));
    le::put8(b, static_cast<std::uint8_t>(kind));
  }
  for (std::uint32_t w : d.floor.dungeon_data) push_u32(b, w);

  // Dungeon types, with the flag a bit of the word at 0x48: bit 56.
  for (std::uint16_t e : {0x002, 0x001, 0x003, 0x003, 0x208, 0x001, 0x001, 0x000, 0x003, 0x002, 0x000, 0x000,
                          0x002, 0x001, 0x003, 0x003, 0x208, 0x001, 0x001, 0x000, 0x003, 0x002, 0x000, 0x004,
                          0x006, 0x005, 0x007, 0x007, 0x609, 0x005, 0x005, 0x004, 0x007, 0x006, 0x004, 0x004})
    le::put16(b, e);
  // Two lists in the same form: a count of six, then for each pair a 4-byte code and a 1-byte
  // type. The codes agree between the lists and the types differ.
  for (const auto& pairs : {std::vector<std::pair<std::uint32_t, std::uint8_t>>{{120, 3}, {66, 5}, {91, 7}, {16, 7}, {18, 4}, {21, 6}},
                            {{120, 3}, {66, 1}, {91, 3}, {16, 3}, {18, 0}, {21, 2}}}) {
    push_u32(b, 6);
    for (auto [code, type] : pairs) {
      push_u32(b, code);
      le::put8(b, type);
    }
  }
  le::put8(b, 1);
  push_u32(b, 0x48);
  push_u32(b, 56);

  // Edited dungeons: two room runs, two second runs, three rows (the third shares the first's).
  push_u32(b, 2);
  // A record has 19 words, but words 5 and 9 are written as single bytes, so it takes 17 * 4 + 2 =
  // 70 bytes in the blob.
  for (const auto& run : d.room_runs) {
    push_u32(b, static_cast<std::uint32_t>(run.size()));
    for (const auto& r : run)
      for (std::size_t i = 0; i < 19; ++i)
        i == 5 || i == 9 ? le::put8(b, static_cast<std::uint8_t>(r[i])) : push_u32(b, r[i]);
  }
  push_u32(b, 2);
  // Unlike the room runs, these records are written as whole words throughout.
  for (const auto& run : d.second_runs) {
    push_u32(b, static_cast<std::uint32_t>(run.size()));
    for (const auto& r : run)
      for (std::uint32_t w : r) push_u32(b, w);
  }
  push_u32(b, 3);
  // The second room run has no symbol, so its name is made from the prefix `rooms_` and its
  // address in the built image.
  const std::string other = fmt::format("rooms_{:08x}", image.addresses.at("room run 1"));
  // A row is two keys, the name of its room run, and two indices, one into the room runs and one
  // into the second runs. The two are equal in all three rows, hence the same number twice.
  for (auto [k1, k2, name, run] : {std::tuple{1u, 2u, std::string("roomsA"), 0u}, {3u, 4u, other, 1u}, {5u, 6u, std::string("roomsA"), 0u}}) {
    push_u32(b, k1);
    push_u32(b, k2);
    push_bytes(b, name);
    push_u32(b, run);
    push_u32(b, run);
  }

  // The default floor count, then the number of entries in the floor count list and the two words
  // of its single entry.
  push_u32(b, 10);
  push_u32(b, 1);
  push_u32(b, 125);
  push_u32(b, 15);

  // Names are stored without the star that marks a prefix search. The star has to be in the
  // routine, as the `no door star` case below shows.
  push_bytes(b, "OBJ_door");
  push_bytes(b, "OBJ_gate");
  for (int t = 0; t < 10; ++t) push_bytes(b, fmt::format("ANM_door{}", t));

  // Each list has its own count, so the lists may differ in length.
  for (const auto& list : d.cluts) {
    push_u32(b, static_cast<std::uint32_t>(list.size()));
    for (const std::string& n : list) push_bytes(b, n);
  }

  // Fog: the five tables in address order, the default first; two blocks.
  push_u32(b, 5);
  // Table 2 is the one without a symbol, so its address comes from the image under a label and its
  // name is built from that address. The words are 1000 * k + i, so a word shows which table it
  // came from.
  for (std::uint32_t k = 0; k < 5; ++k) {
    const std::uint32_t at = image.addresses.at(k == 2 ? std::string("fog table 2") : d.fog_names[k]);
    push_bytes(b, k == 2 ? fmt::format("fog_{:08x}", at) : d.fog_names[k]);
    push_u32(b, at);
    for (std::uint32_t i = 0; i < 36; ++i) push_u32(b, 1000 * k + i);
  }
  // The index of the default table, followed by the number of blocks.
  push_u32(b, 0);
  push_u32(b, 2);
  // The last three numbers are indices into the five tables above. Both blocks share table 1, and
  // the second uses the default table 0 for its get_bg.
  for (auto [clut, tex, plain, minus4, bg] : {std::tuple{1, 0, 1, 2, 3}, {2, 7, 1, 4, 0}}) {
    le::put8(b, static_cast<std::uint8_t>(clut));
    le::put8(b, static_cast<std::uint8_t>(tex));
    for (int i : {plain, minus4, bg}) push_u32(b, static_cast<std::uint32_t>(i));
  }
  // The colours close the blob with no count in front, since their number is fixed: 5 * 12 pairs
  // of bytes.
  b.insert(b.end(), colours.begin(), colours.end());
  return b;
}

// The hand-assembled routine's colour settings: clutType from its table by w, texType g + 1.
std::array<std::uint8_t, 120> table_colours() {
  std::array<std::uint8_t, 120> out{};
  for (std::uint8_t g = 0; g < 5; ++g)
    for (std::uint8_t w = 0; w < 12; ++w) {
      // The pair for g and w starts at byte 2 * (12 * g + w). For g = 4 and w = 11 that is 118, so
      // the last pair fills bytes 118 and 119.
      out[2 * (12 * g + w)] = test::tex_clut_table()[w];
      out[2 * (12 * g + w) + 1] = static_cast<std::uint8_t>(g + 1);
    }
  return out;
}

TEST(DungeonGenerate, WritesTheWholeBlobOfAFixtureVolume) {
  test::DungeonVolume d = test::DungeonVolume::standard();
  test::DungeonPrograms programs = test::dungeon_programs(d);
  // The program cache belongs to a thread, so a new one starts without the programs of other
  // tests. The insertion and the call to generate have to share that thread.
  on_fresh_thread([&] {
    insert_volume(programs);
    const auto blob = dungeon::generate(0);
    ASSERT_TRUE(blob) << blob.error();
    // Success and having a blob are separate: the result can hold no blob without being an error,
    // so both are checked before the bytes are used.
    ASSERT_TRUE(*blob);
    const placement::Blob& bytes = **blob;
    EXPECT_EQ(bytes, expected_blob(d, programs.image, table_colours()));
    // The comparison above does not stop the test when it fails, so the size is required before
    // the first word is read.
    ASSERT_GE(bytes.size(), 124u);
    EXPECT_EQ(le::u32(bytes.data()), 1u);

    store::TableReader r(".murk//Saltwhirl's dungeon", bytes);
    const DungeonTable table = DungeonTable::read(r);
    // No stop and a position at the very end together mean that the reader accepted the blob and
    // used up all of it.
    EXPECT_EQ(r.stop(), std::nullopt);
    EXPECT_EQ(r.position(), bytes.size());
    EXPECT_EQ(table.door_name, "OBJ_door");
    EXPECT_EQ(table.default_floor_count, 10);
    EXPECT_EQ(table.floor_counts.size(), 1u);
    EXPECT_EQ(table.fog_sets.size(), 5u);
    // The last pair of the colours, which is also the end of the blob, so a shift anywhere before
    // it would be likely to show here.
    EXPECT_EQ(table.tex_clut[4][11].first, test::tex_clut_table()[11]);
    EXPECT_EQ(table.tex_clut[4][11].second, 5);
  });
}

// The main executable compiled from C: its routine's sections and symbols beside the
// fixture's gcmn, or none when the cross compiler built nothing.
std::optional<std::pair<std::vector<test::MainSection>, std::vector<test::ImageSymbol>>> compiled_main() {
#ifdef TOVEL_MIPS_PROGRAMS
  std::ifstream in(std::string(TOVEL_MIPS_PROGRAMS) + "/texclut.elf", std::ios::binary);
  // An absent file, a load failure or a program without a `main` section gives the same empty
  // result, and the caller decides whether that is a failure or a skip.
  if (!in) return std::nullopt;
  auto program = Program::load(test::Bytes(std::istreambuf_iterator<char>(in), {}));
  if (!program) return std::nullopt;
  std::vector<test::MainSection> sections;
  const auto index = program->section_index("main");
  if (!index) return std::nullopt;
  const auto bytes = program->section_bytes(*index);
  sections.push_back({"main", program->sections()[*index].address, test::Bytes(bytes->begin(), bytes->end())});
  std::vector<test::ImageSymbol> symbols;
  for (const Symbol& s : program->symbols())
    if (s.type == 1 || s.type == 2) symbols.push_back({s.name, s.value, s.size, s.type == 2});
  return std::pair{std::move(sections), std::move(symbols)};
#else
  return std::nullopt;
#endif
}

TEST(DungeonGenerate, RunsTheCompiledTexClutRoutine) {
  auto main = compiled_main();
  if (!main) {
    const char* ci = std::getenv("CI");
    // With CI set to true the absent program is a failure, so the test cannot drop out unnoticed
    // there; elsewhere it is skipped.
    if (ci && std::string_view(ci) == "true") FAIL() << "mipsel-linux-gnu-gcc built no texclut.elf";
    GTEST_SKIP() << "needs mipsel-linux-gnu-gcc (gcc-mipsel-linux-gnu) for texclut.elf";
  }
  test::DungeonVolume d = test::DungeonVolume::standard();
  // The compiled sections and symbols are handed over for the main executable, so
  // SetDungeonTexClut runs from compiled code while the rest of the volume is as in the test
  // above.
  test::DungeonPrograms programs = test::dungeon_programs(d, main->first, main->second);
  // The C routine's choices: its switch by the field texture set, and twice the game's
  // texture plus the set's low bit. 0x1FF is written as its low byte.
  const std::array<std::uint8_t, 12> cluts = {3, 7, 0xFF, 0xFF, 3, 2, 9, 27, 11, 29, 30, 31};
  std::array<std::uint8_t, 120> colours{};
  for (std::size_t g = 0; g < 5; ++g)
    for (std::size_t w = 0; w < 12; ++w) {
      colours[2 * (12 * g + w)] = cluts[w];
      // With g = 3 and w = 5 this is 2 * 3 + 1 = 7.
      colours[2 * (12 * g + w) + 1] = static_cast<std::uint8_t>(2 * g + (w & 1));
    }
  on_fresh_thread([&] {
    insert_volume(programs);
    const auto blob = dungeon::generate(0);
    ASSERT_TRUE(blob) << blob.error();
    ASSERT_TRUE(*blob);
    EXPECT_EQ(**blob, expected_blob(d, programs.image, colours));
  });
}

// A failure anywhere is one message behind the table's name, and no file is made.
TEST(DungeonGenerate, AFailureMakesNoTable) {
  // A case changes the volume before its programs are built. endless swaps in a main executable
  // whose routine loops instead, which a change to the volume does not express.
  struct Case {
    const char* what;
    std::function<void(test::DungeonVolume&)> change;
    std::string error;
    bool endless = false;
  };
  const std::vector<Case> cases = {
      {"three switches", [](auto& d) { d.floor.switches = 3; }, "dungeon: MakeFloor: 3 room-table jump tables, expected 4"},
      {"no door star", [](auto& d) { d.door = "OBJ_door"; },
       "dungeon: SetDoor doorname: \"OBJ_door\" is not an OBJ_ prefix search"},
      {"four CLT_ arrays", [](auto& d) { d.cluts[4] = {"TEX_x"}; },
       "dungeon: SetClutList: 4 name arrays and 5 counts, expected 5 of each"},
      {"84 bytes of dungeonData", [](auto& d) { d.floor.dungeon_size = 84; },
       "dungeon: dungeonData is 84 bytes, the port's type 88"},
      {"a routine that never returns", [](auto&) {}, "dungeon: SetDungeonTexClut: Limit { limit: 5000000, pc: ",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::DungeonVolume d = test::DungeonVolume::standard();
    c.change(d);
    // The endless routine: a branch to itself.
    const test::Bytes endless = {0xFF, 0xFF, 0x00, 0x10, 0, 0, 0, 0};
    // The endless bytes are the little-endian word 0x1000FFFF, a `beq $zero, $zero` with offset
    // -1, and a nop for its delay slot. The routine comes with its own symbols for worldman and
    // game, each four bytes in the zeroed .data section.
    test::DungeonPrograms programs =
        c.endless ? test::dungeon_programs(d, {{"main", 0x00100008, endless}, {".data", 0x00300000, test::Bytes(64, 0)}},
                                           {{"SetDungeonTexClut__9WORLD_MANFv", 0x00100008, 8, true},
                                            {"worldman", 0x00300000, 4, false},
                                            {"game", 0x00300004, 4, false}})
                  : test::dungeon_programs(d);
    on_fresh_thread([&] {
      insert_volume(programs);
      const placement::Placement only[] = {{"dungeon", &dungeon::generate, true}};
      // make_tables puts the table's name in front of the message: the switch count error that
      // push_head gives without a prefix reads `dungeon: MakeFloor: ...` here.
      const auto made = placement::make_tables(Volume::from_index(0), only);
      ASSERT_FALSE(made);
      // The run stops wherever the budget ends in the loop.
      if (c.endless)
        EXPECT_TRUE(made.error().starts_with(c.error)) << made.error();
      else
        EXPECT_EQ(made.error(), c.error);
    });
  }
}

}  // namespace
}  // namespace tovel
