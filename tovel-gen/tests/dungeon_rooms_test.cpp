// The dungeon decoders' shared routines and the rooms and floor layouts of MakeFloor, over
// hand-assembled executables: each case table changes one thing the console's code can
// hold and checks what the decoder makes of it.
#include "tovel/gen/placement/dungeon_rooms.h"

#include <gtest/gtest.h>

#include "dungeon_fixture.h"
#include "elf_builder.h"
#include "mips_encoder.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/elf.h"

namespace tovel {
namespace {

using namespace test::mips;
using test::FloorFixture;
using Call = FloorFixture::Call;

// Runs the decoders of MakeFloor and MakeRoom, and the small helpers they share, over executables
// built from a FloorFixture or from a bare symbol list. A test takes the standard fixture, changes
// one part of it, and passes it through load() or decode() to dungeon::floor_rooms. The result
// gives the distinct rooms and, for each of four tables of ten cases, an index into them, which
// push_rooms then writes. Structural faults surface while decoding, but a row's exit mask and
// rotation are checked only when the rooms are written.
Program load(FloorFixture& f) {
  auto p = Program::load(f.executable());
  if (!p) ADD_FAILURE() << p.error();
  return std::move(*p);
}

// Takes the fixture by value, so building the executable does not change the caller's copy. Tests
// that read f.info or f.initialiser_table afterwards call load() on their own fixture instead.
dungeon::Result<dungeon::FloorRooms> decode(FloorFixture f) {
  Program p = load(f);
  return dungeon::floor_rooms(p);
}

TEST(DungeonRooms, TakesEveryRoomOnceInTheOrderTheCasesReachThem) {
  FloorFixture f = FloorFixture::standard();
  Program p = load(f);
  auto rooms = dungeon::floor_rooms(p);
  ASSERT_TRUE(rooms) << rooms.error();
  // Cases 0, 1 of table 0 reach rooms 0 and 1, case 2 the shared room 5, then 3 and 4.
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"sroom_infoA", 0}, {"sroom_infoB", 1}, {"sroom_infoC", 5}, {"sroom_info4", 3}, {"sroom_infoE0", 4}, {"sroom_infoE4", 2}};
  ASSERT_EQ(rooms->rooms.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& room = rooms->rooms[i];
    // The second member of a pair is the room's place in the fixture, which differs from its place
    // in the decoded list: decoded room 2 is fixture room 5.
    const auto& source = f.rooms[expected[i].second];
    EXPECT_EQ(room.name, expected[i].first);
    EXPECT_EQ(room.info, f.info[expected[i].second]);
    ASSERT_EQ(room.rows.size(), source.rows.size());
    for (std::size_t k = 0; k < room.rows.size(); ++k) {
      EXPECT_EQ(room.rows[k].parts, source.rows[k].parts);
      EXPECT_EQ(room.rows[k].exit_mask, source.rows[k].exit_mask);
      EXPECT_EQ(room.rows[k].rotation, source.rows[k].rotation);
    }
  }
  // Maps a fixture room to its decoded index. The order 0, 1, 5, 3, 4, 2 only exchanges 2 and 5,
  // so it is its own inverse and the same numbers serve both ways.
  const std::array<std::uint32_t, 6> index_of_source = {0, 1, 5, 3, 4, 2};
  for (std::size_t t = 0; t < 4; ++t)
    for (std::size_t c = 0; c < 10; ++c)
      EXPECT_EQ(rooms->layouts[t][c], index_of_source[f.uses[t][c]]) << t << " " << c;
  // Two tables reach the shared room, and both must hold the same index instead of a second copy.
  EXPECT_EQ(rooms->layouts[0][2], rooms->layouts[2][5]);
}

TEST(DungeonRooms, WritesRoomsThenTheFortyIndices) {
  FloorFixture f = FloorFixture::standard();
  auto rooms = decode(f);
  ASSERT_TRUE(rooms) << rooms.error();
  placement::Blob blob;
  ASSERT_TRUE(dungeon::push_rooms(*rooms, blob));
  // The first room: name, address, one row of mask 1, rotation code 0, one part name.
  placement::Blob head;
  placement::push_u32(head, 6);
  placement::push_bytes(head, "sroom_infoA");
  placement::push_u32(head, rooms->rooms[0].info);
  placement::push_u32(head, 1);
  le::put8(head, 1);
  le::put8(head, 0);
  placement::push_u32(head, 1);
  placement::push_bytes(head, "part0_0_0");
  // The last 160 bytes are the four tables of ten 4-byte indices. The size check comes first so
  // that the iterators below stay inside the blob.
  ASSERT_GE(blob.size(), head.size() + 160);
  EXPECT_EQ(placement::Blob(blob.begin(), blob.begin() + static_cast<long>(head.size())), head);
  placement::Blob tail;
  for (const auto& layout : rooms->layouts)
    for (std::uint32_t i : layout) placement::push_u32(tail, i);
  EXPECT_EQ(placement::Blob(blob.end() - 160, blob.end()), tail);
}

TEST(DungeonRooms, CountsTheTenCaseSwitches) {
  // None, one too few and one too many: the decoder wants exactly four and reports the number it
  // found.
  for (std::size_t switches : {0u, 3u, 5u}) {
    SCOPED_TRACE(switches);
    FloorFixture f = FloorFixture::standard();
    f.switches = switches;
    auto rooms = decode(f);
    ASSERT_FALSE(rooms);
    EXPECT_EQ(rooms.error(), fmt::format("MakeFloor: {} room-table jump tables, expected 4", switches));
  }
}

TEST(DungeonRooms, ReadsEachCaseBody) {
  struct Case {
    const char* what;
    // Builds the words of one case from the room's data and the address the case is expected to
    // call.
    std::function<std::vector<std::uint32_t>(Call, std::uint32_t)> body;
    std::string error;  // empty: the room has three rows
  };
  const std::vector<Case> cases = {
      {"count in the delay slot from $zero",
       [](Call c, std::uint32_t mr) {
         // A MIPS delay slot executes before the called routine's first instruction, so a count
         // set there still reaches the call and has to be read.
         return std::vector{lui(kA3, hi(c.info)), addiu(kA3, kA3, lo(c.info)), jal(mr), addiu(kT0, kZero, 3)};
       },
       ""},
      {"count in the delay slot from $s1",
       [](Call c, std::uint32_t mr) {
         // Register 17 is $s1. In the delay slot this form is accepted as a count of 3, while the
         // same instruction placed before the call is refused further down.
         return std::vector{lui(kA3, hi(c.info)), addiu(kA3, kA3, lo(c.info)), jal(mr), addiu(kT0, 17, 3)};
       },
       ""},
      {"count before the call, table in the delay slot",
       [](Call c, std::uint32_t mr) {
         // The upper half of $a3 is set before the jump and the lower half in the delay slot, so
         // the address is complete only once the slot has been read.
         return std::vector{addiu(kT0, kZero, 3), lui(kA3, hi(c.info)), jal(mr), addiu(kA3, kA3, lo(c.info))};
       },
       ""},
      {"never sets $a3",
       [](Call, std::uint32_t mr) { return std::vector{addiu(kT0, kZero, 2), nop(), jal(mr), nop()}; },
       "MakeFloor: jump table 1 type 4 without its table or count"},
      {"count from $s1 before the call only",
       [](Call c, std::uint32_t mr) {
         return std::vector{lui(kA3, hi(c.info)), addiu(kA3, kA3, lo(c.info)), addiu(kT0, 17, 3), jal(mr), nop()};
       },
       "MakeFloor: jump table 1 type 4 without its table or count"},
      {"calls another routine",
       [](Call c, std::uint32_t mr) {
         // Everything is in place except the target, which is two words past the expected address.
         return std::vector{lui(kA3, hi(c.info)), addiu(kA3, kA3, lo(c.info)), jal(mr + 8), addiu(kT0, kZero, 3)};
       },
       "calls something else"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FloorFixture f = FloorFixture::standard();
    // Three rows, to match the count of 3 that the bodies load. Table 1's case 4 alone uses this
    // room and the special body, which is why the expected name is mroom_infoE0.
    f.rooms.push_back({{{{"a"}}, {{"b"}}, {{"c"}}}});
    f.uses[1][4] = f.rooms.size() - 1;
    f.body[{1, 4}] = c.body;
    auto rooms = decode(f);
    if (c.error.empty()) {
      ASSERT_TRUE(rooms) << rooms.error();
      // Looked up through the layout, because the room's place in the list depends on the order of
      // discovery.
      const auto& room = rooms->rooms[rooms->layouts[1][4]];
      EXPECT_EQ(room.name, "mroom_infoE0");
      EXPECT_EQ(room.rows.size(), 3u);
    } else {
      ASSERT_FALSE(rooms);
      // Searches for a part of the message, since the last case gives only its closing words.
      EXPECT_NE(rooms.error().find(c.error), std::string::npos) << rooms.error();
    }
  }
}

TEST(DungeonRooms, ACaseOutsideTheRoutineRunsOffTheEnd) {
  // Each function gets the start of the routine and returns the address placed in the jump table.
  const std::vector<std::pair<const char*, std::function<std::uint32_t(std::uint32_t)>>> targets = {
      {"one word before the start", [](std::uint32_t start) { return start - 4; }},
      {"far past the end", [](std::uint32_t start) { return start + 0x10000; }},
  };
  for (const auto& [what, target] : targets) {
    SCOPED_TRACE(what);
    FloorFixture f = FloorFixture::standard();
    f.target[{2, 7}] = target;
    auto rooms = decode(f);
    ASSERT_FALSE(rooms);
    EXPECT_EQ(rooms.error(), "MakeFloor: a case runs off the end");
  }
  // MakeFloor ends at the last case's call, so its delay slot lies outside the routine.
  FloorFixture f = FloorFixture::standard();
  f.floor_trim = 3;
  auto rooms = decode(f);
  ASSERT_FALSE(rooms);
  EXPECT_EQ(rooms.error(), "MakeFloor: a case runs off the end");
}

TEST(DungeonRooms, RowsCheckMaskAndRotationAsTheyAreWritten) {
  struct Case {
    std::uint32_t mask, rotation;
    std::string error;
  };
  // Six exits make 63 the largest mask, so 0 and 64 are the nearest values outside the range. The
  // row with mask 64 also has a bad rotation, which shows that the mask is checked first.
  // 0x80000000 is -0.0, equal to zero as a float yet refused, so the rotation is compared by its
  // bits.
  const std::vector<Case> cases = {
      {63, 0x40490FDB, ""},
      {0, 0, "sroom_infoB[0]: exit mask 0x0 has bits the port does not name"},
      {64, 0x3F800000, "sroom_infoB[0]: exit mask 0x40 has bits the port does not name"},
      {1, 0x3F800000, "sroom_infoB[0]: rotation 0x3f800000"},
      {1, 0x80000000, "sroom_infoB[0]: rotation 0x80000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    FloorFixture f = FloorFixture::standard();
    f.rooms[1].rows[0].exit_mask = c.mask;
    f.rooms[1].rows[0].rotation = c.rotation;
    auto rooms = decode(f);
    // Decoding has to succeed even with the bad values, because the refusal belongs to push_rooms.
    ASSERT_TRUE(rooms) << rooms.error();
    placement::Blob blob;
    auto pushed = dungeon::push_rooms(*rooms, blob);
    EXPECT_EQ(pushed ? std::string() : pushed.error(), c.error);
  }
}

TEST(DungeonRooms, RotationCodes) {
  // The accepted patterns are 0, pi/2, pi and -pi/2 as single floats. 0x3FC90FDC is one unit above
  // pi/2 and is refused, so there is no tolerance.
  const std::vector<std::pair<std::uint32_t, int>> cases = {
      {0x00000000, 0}, {0x3FC90FDB, 1}, {0x40490FDB, 2}, {0xBFC90FDB, 3}, {0x80000000, -1}, {0x3FC90FDC, -1}};
  for (const auto& [bits, code] : cases) {
    SCOPED_TRACE(bits);
    auto r = dungeon::rotation_code(bits, "x");
    if (code < 0) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), fmt::format("x: rotation 0x{:08x}", bits));
    } else {
      // 9 is no rotation code, so an unexpected error cannot pass as a match.
      EXPECT_EQ(r.value_or(9), code);
    }
  }
}

TEST(DungeonRooms, NamesFollowTableAndCase) {
  // Tables 2 and 3 both begin with lroom, and the `_2` at the end keeps the names of table 3 apart
  // from those of table 2.
  const std::vector<std::tuple<std::size_t, std::size_t, std::string>> cases = {
      {0, 0, "sroom_infoA"}, {0, 9, "sroom_infoX"}, {1, 3, "mroom_info4"},
      {2, 7, "lroom_infoE4"}, {3, 8, "lroom_infoX_2"}, {3, 6, "lroom_infoE2_2"}};
  for (const auto& [t, c, name] : cases) EXPECT_EQ(dungeon::room_name(t, c), name);
}

// The word matched is 0xDC000020 under the mask 0xFC00FFFF: opcode 55, a doubleword at 0x20.
TEST(DungeonRooms, RoomInitialiserIsTheAddressBeforeADoublewordAt0x20) {
  struct Case {
    std::size_t gap;  // words from the built address to the load
    bool found;
  };
  // The load may stand at most four words after the `addiu` that completes the address; at five
  // the address no longer counts.
  for (const Case& c : {Case{1, true}, Case{3, true}, Case{4, true}, Case{5, false}}) {
    SCOPED_TRACE(c.gap);
    FloorFixture f = FloorFixture::standard();
    f.make_room = [&](std::uint32_t table) {
      std::vector<std::uint32_t> w = {lui(kV0, hi(table)), addiu(kV0, kV0, lo(table))};
      // A store at 0x20 is not the word looked for.
      for (std::size_t k = 1; k < c.gap; ++k) w.push_back(k == 1 ? sd(kA0, 0x20, kS0) : ld(kA0, 0x28, kS0));
      w.push_back(ld(kA0, 0x20, kS0));
      w.push_back(jr(kRa));
      return w;
    };
    Program p = load(f);
    auto init = dungeon::room_initialiser(p);
    if (c.found) {
      EXPECT_EQ(init.value_or(0), f.initialiser_table);
    } else {
      ASSERT_FALSE(init);
      EXPECT_EQ(init.error(), "MakeRoom: no symroom initialiser");
    }
  }
}

// A program of one function and a few data symbols for the shared routines.
Program small_program(const std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>>& symbols) {
  test::ElfBuilder elf;
  // 0x80 zero bytes at 0x00100000. The lookups here depend on symbols and sizes, not on
  // instructions, and the addresses asked for lie below 0x00100080.
  test::Bytes code(0x80, 0);
  const auto main = elf.add_section("main", 0x00100000, std::move(code));
  elf.add_segment({main});
  for (const auto& [name, value, size] : symbols) elf.add_symbol(name, value, size, main, elf::kSttFunc);
  auto p = Program::load(elf.build());
  if (!p) ADD_FAILURE() << p.error();
  return std::move(*p);
}

TEST(DungeonCode, FunctionCodeTakesTheSizeListedAtItsAddress) {
  // Named has size 0 but shares its address with Body, whose 0x40 bytes give 16 words. Odd has 11
  // bytes, of which the two whole words are kept.
  Program p = small_program({{"Named", 0x00100010, 0}, {"Body", 0x00100010, 0x40}, {"Odd", 0x00100060, 0x0B}});
  auto named = dungeon::function_code(p, "Named");
  ASSERT_TRUE(named) << named.error();
  EXPECT_EQ(named->words.size(), 16u);
  EXPECT_EQ(named->start, 0x00100010u);
  auto odd = dungeon::function_code(p, "Odd");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->words.size(), 2u);
  EXPECT_EQ(dungeon::function_code(p, "Missing").error(), "no symbol Missing");
}

TEST(DungeonCode, NameAtGivesIdentifiersOnly) {
  Program p = small_program({{"fogTable", 0x00100000, 0x20},
                             {"1st", 0x00100020, 4},
                             {"a.b", 0x00100024, 4},
                             {"\xc3\xa9t\xc3\xa9_2", 0x00100028, 4},
                             {"bad\xff", 0x0010002C, 4}});
  // 0x00100004 lies inside fogTable but is not its start, so it gets a made-up name, as 0x00100070
  // does, where no symbol begins. The names starting with a digit, holding a dot or ending in a
  // byte that is not UTF-8 are replaced too, while accented letters stay.
  const std::vector<std::pair<std::uint32_t, std::string>> cases = {
      {0x00100000, "fogTable"},      {0x00100004, "fog_00100004"}, {0x00100020, "fog_00100020"},
      {0x00100024, "fog_00100024"}, {0x00100028, "\xc3\xa9t\xc3\xa9_2"}, {0x0010002C, "fog_0010002c"},
      {0x00100070, "fog_00100070"}};
  for (const auto& [address, name] : cases) EXPECT_EQ(dungeon::name_at(p, address, "fog"), name) << address;
  for (const char* s : {"_x", "x9", "\xce\xb1\xce\xb2"}) EXPECT_TRUE(dungeon::is_identifier(s)) << s;
  // The last three are malformed UTF-8: an overlong zero, an encoded surrogate and a sequence cut
  // short.
  for (const char* s : {"", "9x", "a-b", "\xc0\x80", "\xed\xa0\x80", "\xe2\x82"})
    EXPECT_FALSE(dungeon::is_identifier(s)) << s;
}

TEST(DungeonCode, ExitMaskAndInternRun) {
  for (std::uint32_t v : {1u, 63u}) EXPECT_EQ(dungeon::exit_mask(v, "r").value_or(0), v);
  // The caller's label starts the message unchanged, and the mask is printed in hex without
  // padding.
  for (std::uint32_t v : {0u, 64u, 0xFFFFFFFFu})
    EXPECT_EQ(dungeon::exit_mask(v, "the room at 0x00000010").error(),
              fmt::format("the room at 0x00000010: exit mask 0x{:x} has bits the port does not name", v));
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  EXPECT_EQ(dungeon::intern_run(runs, 0x100, 3), 0u);
  EXPECT_EQ(dungeon::intern_run(runs, 0x200, 1), 1u);
  // A run is found again by its address alone: asking for 0x100 with count 5 returns index 0 and
  // leaves the recorded count at 3.
  EXPECT_EQ(dungeon::intern_run(runs, 0x100, 5), 0u);
  EXPECT_EQ(runs, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x100, 3}, {0x200, 1}}));
}

}  // namespace
}  // namespace tovel
