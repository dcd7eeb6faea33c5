// The combat group's readers on small images: Vorrakh's act tables, the mobble lists
// behind Zenthra's globals and code, the pattern scripts' ends under each operand table,
// the cinema lookup run in the emulator, and the ride's search finder's answers.
#include <gtest/gtest.h>

#include <thread>

#include "manifest_programs.h"
#include "memory_image.h"
#include "mips_encoder.h"
#include "tovel/gen/combat_readers.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/seams.h"

namespace tovel {
namespace {

using Words = std::vector<std::uint32_t>;

using test::put_words;

std::vector<std::int64_t> ints(const Value& v) {
  std::vector<std::int64_t> out;
  // Narrowing from Int128 lets whole lists be compared with plain int64 vectors; a word of
  // 0xffffffff shows up in them as -1.
  for (const Value& i : v.as_list()) out.push_back(static_cast<std::int64_t>(i.as_int()));
  return out;
}

TEST(ReadersCombat, VorrakhsTablesEndOneWordPastTheirMinusOne) {
  test::MemoryImage m(0x005eb000, 0x2000);
  const std::uint32_t tables[3] = {0x005ec000, 0x005ec100, 0x005ec200};
  for (std::uint32_t t = 0; t < 3; ++t) m.put32(0x005eb598 + 4 * t, tables[t]);
  put_words(m, tables[0], {5, 0xffffffff, 6, 7});
  // The first word already ends this table, and the word after it is taken whatever its value, so
  // the result is two -1s and the 3 is left out.
  put_words(m, tables[1], {0xffffffff, 0xffffffff, 3});
  // With no -1 among the first 256 words the reader stops at 256, so the -1 in the next place is
  // not taken.
  Words long_table(256, 9);
  long_table.push_back(0xffffffff);
  put_words(m, tables[2], long_table);
  auto v = manifest::read_vorrakh_acts()(m.handle());
  ASSERT_TRUE(v) << v.error();
  ASSERT_EQ(v->as_list().size(), 3u);
  EXPECT_EQ(ints(v->as_list()[0]), (std::vector<std::int64_t>{5, -1, 6}));
  EXPECT_EQ(ints(v->as_list()[1]), (std::vector<std::int64_t>{-1, -1}));
  EXPECT_EQ(v->as_list()[2].as_list().size(), 256u);

  // A -1 as the 256th word still takes the word after it.
  m.put32(tables[2] + 4 * 255, 0xffffffff);
  // The limit of 256 holds for the search for the -1 and not for the word behind it, so this table
  // gives 257 words.
  m.put32(tables[2] + 4 * 256, 77);
  auto late = manifest::read_vorrakh_acts()(m.handle());
  ASSERT_TRUE(late) << late.error();
  ASSERT_EQ(late->as_list()[2].as_list().size(), 257u);
  EXPECT_EQ(late->as_list()[2].as_list()[256], Value::integer(77));

  m.put32(0x005eb598 + 4, 0x00100000);
  auto unread = manifest::read_vorrakh_acts()(m.handle());
  ASSERT_FALSE(unread);
  EXPECT_EQ(unread.error(), "0x00100000 is not mapped");
}

constexpr std::uint32_t kMobbleBase = 0x004e0000, kMobbleCode = 0x004e3570, kMobbleGp = 0x004e8000;
constexpr std::uint32_t kReadersCombatLists = 0x004e9000, kUnmapped = 0x00100000;

// Up to 17 pointers at P: `lists` to five halfwords each, then the word `after`.
void mobble_pointers(test::MemoryImage& m, std::uint32_t p, std::uint32_t lists, std::uint32_t after) {
  for (std::uint32_t k = 0; k < lists; ++k) {
    // The lists stand 16 bytes apart and use ten of them. The term from p would keep the lists of
    // pointer tables at different 0x100 steps apart; for 0x004ea000 it is 0.
    const std::uint32_t at = kReadersCombatLists + 0x10 * k + (p & 0xf00);
    // List k holds k, k + 1, -1, k + 3, k + 4, so list 1 is 1, 2, -1, 4, 5. The -1 in the middle
    // is there to show that it does not end a list.
    for (std::uint32_t h = 0; h < 5; ++h) m.put16(at + 2 * h, static_cast<std::uint16_t>(h == 2 ? -1 : k + h));
    m.put32(p + 4 * k, at);
  }
  // With 16 lists this is the seventeenth place, and an unmapped address there would make the read
  // fail if the reader followed it.
  m.put32(p + 4 * lists, after);
}

TEST(ReadersCombat, MobbleListsFollowTheGlobalOfZenthrasCode) {
  struct Case {
    const char* name;
    std::uint32_t lists;  // non-zero pointers at P
    std::uint32_t after;  // the word after them
    bool loads, gp;
    std::size_t want;
    const char* error;
  } cases[] = {
      {"sixteen pointers, the seventeenth never read", 16, kUnmapped, true, true, 16, nullptr},
      {"the first 0 ends them", 2, 0, true, true, 2, nullptr},
      {"none at all", 0, 0, true, true, 0, nullptr},
      {"no load through $gp", 1, 0, false, true, 0, "0x004e3570 reads no small global"},
      {"no gp", 1, 0, true, false, 0, "no gp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::MemoryImage m(kMobbleBase, 0xc000);
    if (c.gp) m.gp(kMobbleGp);
    Words code(40, test::mips::nop());
    // The same offset from $sp reads a stack slot and not a global, so the reader has to check the
    // base register and not just the opcode.
    code[30] = c.loads ? test::mips::lw(test::mips::kV0, -0x30, test::mips::kGp) : test::mips::lw(test::mips::kV0, -0x30, test::mips::kSp);
    code[31] = test::mips::jr(test::mips::kRa);
    put_words(m, kMobbleCode, code);
    // The address $gp - 0x30 is 0x004e7fd0, the global whose value is the address of the pointer
    // table.
    m.put32(kMobbleGp - 0x30, 0x004ea000);
    mobble_pointers(m, 0x004ea000, c.lists, c.after);
    auto v = manifest::read_mobble_lists()(m.handle());
    if (c.error) {
      ASSERT_FALSE(v);
      EXPECT_EQ(v.error(), c.error);
      continue;
    }
    ASSERT_TRUE(v) << v.error();
    ASSERT_EQ(v->as_list().size(), c.want);
    if (c.want > 1) {
      EXPECT_EQ(ints(v->as_list()[1]), (std::vector<std::int64_t>{1, 2, -1, 4, 5}));
    }
  }
}

TEST(ReadersCombat, MobbleSetsStopAtTheirFirstNull) {
  test::MemoryImage m(kMobbleBase, 0xc000);
  mobble_pointers(m, 0x004ea000, 3, 0);
  // Following the third pointer would fail the read. A count of 3 gives one set because the 0 in
  // the second place ends the walk first; a count of 1 ends it before the 0 is reached.
  put_words(m, 0x004eb000, {0x004ea000, 0, kUnmapped});
  struct Case {
    std::uint32_t n;
    std::size_t sets;
  } cases[] = {{3, 1}, {1, 1}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    auto v = manifest::read_mobble_list_sets(m.handle(), 0x004eb000, c.n);
    ASSERT_TRUE(v) << v.error();
    ASSERT_EQ(v->as_list().size(), c.sets);
    if (c.sets) {
      EXPECT_EQ(v->as_list()[0].as_list().size(), 3u);
    }
  }
}

TEST(ReadersCombat, TheThirdLevelNeedsExactlyFourAddresses) {
  constexpr std::uint32_t kStep = 0x004e5d20, kSets = 0x004eb000;
  struct Case {
    const char* name;
    std::vector<std::uint32_t> pairs;  // addresses loaded by lui/addiu, after one from $gp
    bool after_return;                 // one more pair after jr $ra
    std::size_t want;
  } cases[] = {
      {"three addresses", {0x004e9000, kSets}, false, 0},
      {"four: the sets from the third to the fourth", {0x004e9000, kSets, kSets + 8}, false, 2},
      {"four, the last pair after the return", {0x004e9000, kSets}, true, 0},
      {"five addresses", {0x004e9000, kSets, kSets + 8, kSets + 12}, false, 0},
      // The fourth below the third: a signed gap of -8 gives no sets, not 2^30 of them.
      {"four in the other order", {0x004e9000, kSets + 8, kSets}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::MemoryImage m(kMobbleBase, 0xc000);
    m.gp(kMobbleGp);
    mobble_pointers(m, 0x004ea000, 2, 0);
    // Three pointers come before the 0, so a result of two shows that the gap between the third
    // and fourth address sets the count: 8 bytes are two pointers.
    put_words(m, kSets, {0x004ea000, 0x004ea000, 0x004ea000, 0});
    // The address $gp - 0x28 counts as the first of the four, so two pairs make three addresses
    // and three pairs make four.
    Words code{test::mips::addiu(test::mips::kA0, test::mips::kGp, -0x28)};
    std::uint32_t reg = test::mips::kA1;
    for (std::uint32_t a : c.pairs) test::mips::load_address(code, reg++, a);
    code.push_back(test::mips::jr(test::mips::kRa));
    code.push_back(test::mips::nop());
    // This pair would be the fourth address if the reader went on behind the return; the expected
    // 0 shows that it stops there.
    if (c.after_return) test::mips::load_address(code, reg, kSets + 8);
    put_words(m, kStep, code);
    auto v = manifest::read_mobble_lists_3()(m.handle());
    // A wrong number of addresses is not an error: the read succeeds with an empty list.
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(v->as_list().size(), c.want);
  }
  // Without $gp the first address cannot be worked out, and here the read does fail.
  test::MemoryImage no_gp(kMobbleBase, 0xc000);
  auto v = manifest::read_mobble_lists_3()(no_gp.handle());
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error(), "no gp");
}

// The pattern scripts under the operand tables the group declares for them.
TEST(ReadersCombat, ScriptsCloseAtTheMinusOneWhereAnOpcodeStands) {
  std::thread([] {
    test::insert_manifest_programs(Volume::from_index(0));
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    const Group& combat = *manifest::find_group(**groups, "combat");
    // A custom field is stood for by the layout of its result, so the test can apply that layout
    // to its own image without running the custom reader.
    const auto layout = [&](std::string_view field) -> const Layout& {
      for (const GroupField& f : combat.fields)
        if (f.name == field) return f.layout.is<form::Custom>() ? *f.layout.as<form::Custom>()->result : f.layout;
      ADD_FAILURE() << field;
      return combat.fields[0].layout;
    };
    struct Case {
      const char* field;  // operand table A, B, C, D or E
      // In the first row 10 takes the -1 behind it as its operand, 3 takes none, and the -1 at
      // index 3 stands where an opcode is due: that closes the script at 4 rows, and the 8 is left
      // out. An opcode the table lacks takes no operand, so 7, -1 closes after 2.
      std::vector<std::int32_t> words;
      std::size_t rows;
    } cases[] = {
        {"duskel_normal", {10, -1, 3, -1, 8}, 4},       // A: 10's operand is a -1
        {"veyla_normal", {9, -1, -1, 5, -1, 8}, 5},     // A: 9 takes two
        {"duskel_normal", {-1, 5}, 1},                  // a first row of -1
        {"duskel_normal", {7, -1, 3, -1}, 2},           // 7 is no opcode of A
        {"ulvareth_normal", {7, -1, 3, -1}, 2},         // nor of B
        {"ulvareth_b_normal", {7, -1, 3, -1}, 2},       // nor of C
        {"ulvareth_c_first", {7, -1, 3, -1}, 2},        // nor of D
        {"ulvareth_killer_acts", {7, -1, 3, -1}, 4},    // E: 7 takes one
        {"ulvareth_normal", {15, -1, 11, -1, -1, -1}, 6},  // B: 15 takes one, 11 two
        {"ulvareth_c_first", {18, -1, -1}, 3},          // D: 18 takes one
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.field);
      test::MemoryImage m(0x00200000, 0x1000);
      for (std::size_t i = 0; i < c.words.size(); ++i)
        m.put32(0x00200000 + 4 * static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(c.words[i]));
      // Read twice: the operand count starts at 0 on each read.
      for (int read = 0; read < 2; ++read) {
        auto v = layout::read(layout(c.field), m.handle(), 0x00200000);
        ASSERT_TRUE(v) << v.error();
        EXPECT_EQ(v->as_list().size(), c.rows);
        EXPECT_EQ(v->as_list().back(), Value::integer(-1));
      }
    }
  }).join();
}

constexpr std::uint32_t kCinemaBase = 0x0046a000, kSkill = 0x0046a9b0, kNext = 0x0046a9d0;
constexpr std::uint32_t kLookup = 0x0046aa00, kCinemaGp = 0x0046b000, kNames = 0x0046b800;

struct CinemaImage {
  bool skill_symbol = true;
  bool next_named = false;
  bool calls = true;
  bool gp = true;
  bool reads_game = true;
  bool loops = false;
};

// The skill function, the nameless one after it calling the lookup, and a lookup that
// names skill 5 in even fields and skill 6 in every field, both with one record.
test::MemoryImage cinema_image(const CinemaImage& c) {
  test::MemoryImage m(kCinemaBase, 0x2000);
  if (c.gp) m.gp(kCinemaGp);
  put_words(m, kSkill, {test::mips::jr(test::mips::kRa), test::mips::nop()});
  // The symbol ends at 0x0046a9c8, and the function after it starts at the next multiple of 16,
  // 0x0046a9d0.
  if (c.skill_symbol) m.symbol("OnCinemaMode__Fi", kSkill, 0x18, true);
  if (c.next_named) m.symbol("OnCinemaModeSkill__Fii", kNext, 8, true);
  // The lookup has no symbol in this image, so the reader gets its address from this call.
  put_words(m, kNext, {c.calls ? test::mips::jal(kLookup) : test::mips::nop(), test::mips::nop(), test::mips::jr(test::mips::kRa), test::mips::nop()});
  // Branches count from the instruction after them: the beq at 2 goes to 12, where the record's
  // address is loaded, and the bnes at 4 and 8 go to 16, which returns 0. Skill 6 thus gets the
  // record at once, while skill 5 first tests bit 0 of the game's word at 0x24, so odd fields get
  // 0. The load of $t1 at 3 is in a delay slot and runs either way. With loops set, the branch at
  // 10 goes to itself.
  Words l{c.reads_game ? test::mips::lw(test::mips::kV1, 0x10, test::mips::kGp) : test::mips::nop(),
          test::mips::addiu(test::mips::kT0, test::mips::kZero, 6),
          test::mips::beq(test::mips::kA0, test::mips::kT0, 9),
          test::mips::addiu(test::mips::kT1, test::mips::kZero, 5),
          test::mips::bne(test::mips::kA0, test::mips::kT1, 11),
          test::mips::nop(),
          test::mips::lw(test::mips::kV1, 0x24, test::mips::kV1),
          test::mips::andi(test::mips::kV1, test::mips::kV1, 1),
          test::mips::bne(test::mips::kV1, test::mips::kZero, 7),
          test::mips::nop(),
          c.loops ? test::mips::b(-1) : test::mips::nop(),
          test::mips::nop()};
  // The branch distances above count on this being exactly two instructions.
  test::mips::load_address(l, test::mips::kV0, kNames);  // 12, 13
  l.insert(l.end(), {test::mips::jr(test::mips::kRa), test::mips::nop(),                                       // 14, 15
                     test::mips::jr(test::mips::kRa), test::mips::addu(test::mips::kV0, test::mips::kZero, test::mips::kZero)});  // 16, 17
  put_words(m, kLookup, l);
  // The record is the text's address, a 0 and a 3; they come back as the last three values of a
  // row, the 0 as none.
  m.put32(kNames, m.text("CINEMA.QRS"));
  m.put32(kNames + 4, 0);
  m.put32(kNames + 8, 3);
  return m;
}

TEST(ReadersCombat, TheCinemaLookupNamesSkillsByField) {
  auto v = manifest::read_cinema_skill_rows()(cinema_image({}).handle());
  ASSERT_TRUE(v) << v.error();
  std::vector<std::pair<std::int64_t, std::int64_t>> got;
  for (const Value& row : v->as_list()) {
    const Value::List& r = row.as_list();
    got.emplace_back(static_cast<std::int64_t>(r[0].as_int()), static_cast<std::int64_t>(r[1].as_int()));
    EXPECT_EQ(r[2], Value::text("CINEMA.QRS"));
    EXPECT_TRUE(r[3].is_none());
    EXPECT_EQ(r[4], Value::integer(3));
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> want;
  // Rows go by field first and then by skill: field 0 gives (0, 5) and (0, 6), field 1 just (1,
  // 6), and the 32 fields give 48 rows.
  for (std::int64_t f = 0; f < 32; ++f) {
    if (f % 2 == 0) want.emplace_back(f, 5);
    want.emplace_back(f, 6);
  }
  EXPECT_EQ(got, want);

  // A following function with a name of its own is not a failure: the read succeeds and gives no
  // rows.
  auto before = manifest::read_cinema_skill_rows()(cinema_image({.next_named = true}).handle());
  ASSERT_TRUE(before) << before.error();
  EXPECT_EQ(*before, Value::list({}));
}

TEST(ReadersCombat, TheCinemaReaderSaysWhatItMissed) {
  struct Case {
    const char* name;
    CinemaImage image;
    const char* error;
  } cases[] = {
      {"no function", {.skill_symbol = false}, "no function starts at 0x0046a9b0"},
      {"no call", {.calls = false}, "0x0046a9d0 calls nothing"},
      {"no gp", {.gp = false}, "no $gp"},
      {"no game", {.reads_game = false}, "0x0046aa00 reads no game"},
      {"a lookup that never returns", {.loops = true}, "0x0046aa00(5): Limit { limit: 10000, pc: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = manifest::read_cinema_skill_rows()(cinema_image(c.image).handle());
    ASSERT_FALSE(v);
    // The limit's text goes on with the place where the emulator stopped, so just the start is
    // compared.
    EXPECT_TRUE(v.error().starts_with(c.error)) << v.error();
  }
}

TEST(ReadersCombat, TheRidesSearchComesFromItsFinder) {
  std::thread([] {
    test::MemoryImage m(0x0061d000, 0x1000);
    // This is the one non-zero word in the image, so finding it in the result shows that the
    // ranges are read at the answer's second address, 0x0061d1a8.
    m.put32(0x0061d1a8, 0x3f800000);
    const ProgramHandle gle = m.handle(1);
    const auto ranges = manifest::read_ride_seek(Layout::rows_fixed(form::Float{}, 1), &manifest::RideSeekTables::ranges);
    struct Case {
      const char* name;
      // One address is refused for the constructor tables and four for the line tables, although
      // the ranges use just the second; with six the read succeeds. Volume index 0 is refused even
      // with a full answer.
      std::optional<seam::Answer> answer;  // none: no finder
      std::uint8_t volume;
      const char* error;
    } cases[] = {
        {"Saltwhirl", seam::Answer{1, 2, 3, 4, 5, 6}, 0, "Saltwhirl's ride has no search"},
        {"no finder", std::nullopt, 1, "GLE: the ride's search finder is not ported yet"},
        {"one table", seam::Answer{0x0061d180}, 1, "the ride's search: too few constructor tables (0x0061d180)"},
        {"four tables", seam::Answer{0x0061d180, 0x0061d1a8, 1, 2}, 1,
         "the ride's search: too few line tables (0x0061d180, 0x0061d1a8, 0x00000001, 0x00000002)"},
        {"all six", seam::Answer{0x0061d180, 0x0061d1a8, 1, 2, 3, 4}, 1, nullptr},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Each case replaces the finder of the case before it; installing an empty function takes it
      // away, which is how the case without a finder is made.
      if (c.answer)
        seam::install(std::string(manifest::kRideSeekSeam),
                      [a = *c.answer](std::uint8_t) -> std::expected<seam::Answer, std::string> { return a; });
      else
        seam::install(std::string(manifest::kRideSeekSeam), {});
      ProgramHandle h = gle;
      h.volume = c.volume;
      auto v = ranges(h);
      if (c.error) {
        ASSERT_FALSE(v);
        EXPECT_EQ(v.error(), c.error);
      } else {
        ASSERT_TRUE(v) << v.error();
        // The float comes back as its raw 32 bits in an integer, not as 1.0.
        EXPECT_EQ(*v, Value::list({Value::integer(0x3f800000)}));
      }
    }
    seam::install(std::string(manifest::kRideSeekSeam), {});
  }).join();
}

}  // namespace
}  // namespace tovel
