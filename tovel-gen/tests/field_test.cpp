// The field placement over fixture executables: the whole blob against the table store's
// own writer and reader, the generator's constants decoded from hand-assembled code, the
// names the routines form, the backgrounds, and the mesh routines run in the emulator.
#include "tovel/gen/placement/field.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <fmt/format.h>

#include "field_blob.h"
#include "field_fixture.h"
#include "mips_encoder.h"
#include "tovel/data/fatal.h"
#include "tovel/data/field.h"
#include "tovel/data/table_reader.h"
#include "tovel/gen/codescan.h"

namespace tovel {
namespace {

using namespace test::mips;
using test::FieldGlobals;
namespace fc = test::field_code;

// A fixture that does not load ends the run through fatal instead of returning an error, so every
// error text the tests compare comes from the generator and not from a broken fixture.
Program load(const FieldGlobals& g) {
  auto p = Program::load(test::field_executable(g));
  if (!p) tovel::fatal(p.error());
  return std::move(*p);
}

// Builds and loads a new program on each call and leaves g as it was, so a test may load g again
// afterwards to look up an address.
field::Result<field::Blob> generate(const FieldGlobals& g) { return field::generate(load(g)); }

// A run that succeeds gives the text "no failure", so the comparison fails with a readable
// difference and error() is not read from a result that holds a blob.
std::string failure(const FieldGlobals& g) {
  auto out = generate(g);
  return out ? std::string("no failure") : out.error();
}

// The message, where "0x{:08x}" in the expected one stands for the address of the row or
// the array it names, which `where` reads from the fixture's program.
using Where = std::function<std::uint32_t(const Program&)>;
// Compares a message as it stands, or fills in one address first. The address comes from a second
// load of g, so this relies on the fixture laying out the same globals the same way each time.
void expect_message(const std::string& got, const std::string& expected, const FieldGlobals& g, const Where& where) {
  if (expected.find("0x{:08x}") == std::string::npos) {
    EXPECT_EQ(got, expected);
    return;
  }
  // The assertion returns from this function before the next line calls `where`; calling an empty
  // std::function would throw.
  ASSERT_TRUE(where) << "a message with an address needs where it is";
  // The expected text is only known at run time, so it needs fmt::runtime to get past the
  // compile-time check of format strings.
  EXPECT_EQ(got, fmt::format(fmt::runtime(expected), where(load(g))));
}

// Where the k-th pair of a table of (pointer, count) pairs points, plus `offset` bytes.
Where pointed(const char* table, std::uint32_t k, std::uint32_t offset = 0) {
  // Captures by value because the lambda is called long after pointed has returned. The table name
  // is kept as a bare pointer, so pass a string literal or something that lives as long.
  return [=](const Program& p) {
    const Symbol* s = p.symbol(table);
    if (!s) return std::uint32_t{0};
    // A pair takes eight bytes with the pointer first: for k = 2 the pointer is read at 16 bytes
    // past the symbol.
    auto pointer = p.read_u32(s->value + 8 * k);
    // A missing symbol or an unreadable pointer gives 0, without the offset, so the test fails on
    // the address in the message and does not stop here.
    return pointer ? *pointer + offset : 0;
  };
}
// Bytes from one row to the next: seven fields of four bytes for an object row, and thirteen (a
// name, six texts, six values) for a background row. Added to a table's pointer they give the
// address of its second row.
constexpr std::uint32_t kObjectRow = 28, kBackgroundRow = 52;

// The fixture's table through the store's blob writer.
std::vector<std::uint8_t> expected_blob(const FieldGlobals& g) {
  // What the generator copies from the executable is taken from g, while most of what it decodes
  // from code is written out as literals below. A fixture change to a table carries over by
  // itself; a change to the fixture's code needs the literals changed too.
  test::FieldBlob b;
  b.volume_num = g.volume_num;
  for (int k = 0; k < 11; ++k) {
    b.fieldqrs[k] = g.fieldqrs[k];
    b.fieldqrs2[k] = g.fieldqrs2[k];
    b.base_mesh_names[k] = g.base_mesh[k];
    b.small_mesh_names[k] = g.small_mesh[k];
    // Dereferenced without a check: the fixture has to hold a name in each of the eleven slots. A
    // NULL here is an error for the generator, not an empty entry.
    b.backqrs[k] = *g.backqrs[k];
    b.backqrs2[k] = g.backqrs2[k];
    b.bg_mat_names[k] = g.bg_mat[k];
    b.bg_mat_names2[k] = g.bg_mat2[k];
    // One loop fills both background tables. The pairs hold pointers, so the rows go into b itself
    // and not into a copy of its tables.
    for (const auto& [from, to] : {std::pair{&g.bgtbl, &b.bgtbl}, std::pair{&g.bgtbl2, &b.bgtbl2}})
      for (const auto& r : (*from)[k]) {
        test::BgRowSpec row{.name = r.first};
        for (int i = 0; i < 6; ++i) {
          row.texts[i] = *r.names[i];
          row.values[i] = static_cast<std::int32_t>(r.values[i]);
        }
        (*to)[k].push_back(row);
      }
  }
  // Arrays in order of first use: 0 (Enter), 1 (Lake), 2 (Tree from type 5).
  b.object_tables.clear();
  // The casts to u8 keep the low byte only, so this is right just for rows the generator accepts:
  // types 0-3 and rotflags up to 255. Each row must have its name, since r.second is dereferenced.
  for (const auto& rows : g.arrays) {
    auto& table = b.object_tables.emplace_back();
    for (const auto& r : rows)
      table.push_back({r.first, *r.second, static_cast<std::uint8_t>(r.type), static_cast<std::int32_t>(r.size_a),
                       static_cast<std::int32_t>(r.size_b), static_cast<std::uint8_t>(r.rotflag),
                       static_cast<std::int32_t>(r.value)});
  }
  // The first half of each pair is the number of an array in g.arrays. It can serve as the blob's
  // table number only while the fixture lists its arrays in the order the generator first meets
  // them.
  for (int t = 0; t < 6; ++t)
    for (int k = 0; k < 11; ++k) b.sets[t].indices[k] = static_cast<std::int32_t>(g.tables[t][k].first);
  // The draws are the generator's own constant, so the blob comparison covers how they are
  // written; FixedSectionsHaveTheirSizes pins a few of the values themselves.
  for (int k = 0; k < 11; ++k) b.field_words[k] = field::kInitDraws[k];
  const field::Constants& c = field::expected_constants();
  b.no_entrance = c.no_entrance;
  b.lake_fields = c.lake_fields;
  b.tree_rows = c.tree_rows;
  // The blob writer and the generator's record use these names differently. This divide is what
  // the record calls counts: 1: 20, 2: 30, 3: 35, 4: 35.
  b.divide = {20, 30, 35, 35};
  // These triples are the record's divide, as its debug form further down shows.
  b.percent = {{7, 1, 2}, {7, 3, 3}, {7, 4, 2}, {1, 4, 6}};
  // Raw bits of the floats 0.8, 0.9 and 1.0, which the record calls percent.
  b.hills = {0x3F4CCCCD, 0x3F666666, 0x3F800000};
  // The record's three hills, (3, 1), (5, 1) and (8, 1), laid end to end.
  b.large_hill = {3, 1, 5, 1, 8, 1};
  // The record's large_hill (10, 20) followed by its small_hill (10, 10).
  b.small_hill = {10, 20, 10, 10};
  b.effqrs = {g.effect, "ANM_LAKE"};
  b.dist_sqrt = 1;
  // Four lists of cells, each cell a slot number and two signed offsets from the centre. 0x77 - 21
  // is a slot byte of 0x77 with the centre 21 taken off, which gives 98.
  b.mesh_offsets = {{{{1, 0, -1}, {3, 1, 0}},
                     {{2, 2, 1}},
                     {{0, 0, -1}},
                     {{0, -1, -1}, {5, 0x77 - 21, 0x77 - 21}}}};
  for (const auto& n : g.aurora) b.aurora.push_back(*n);
  return b.bytes();
}

// Checks the blob twice: against bytes put together without the generator, then through the
// store's reader. The first catches a wrong value, the second a layout the reader takes
// differently.
TEST(FieldPlacement, BlobMatchesTheStoresWriterAndReadsBackWhole) {
  const FieldGlobals g = test::field_fixture();
  auto blob = generate(g);
  ASSERT_TRUE(blob) << blob.error();
  EXPECT_EQ(*blob, expected_blob(g));

  store::TableReader r("field", *blob);
  const FieldTable table = FieldTable::read(r);
  EXPECT_FALSE(r.stopped()) << r.stop().value_or("");
  // Not having stopped is not enough, because bytes could be left over; the position has to be the
  // blob's end.
  EXPECT_EQ(r.position(), blob->size());
  EXPECT_EQ(table.object_tables.size(), 3u);
  // Compares addresses: the entry for type 4 points into this table's own object_tables, so the
  // entries are good only while the table lives.
  EXPECT_EQ(table.lake_objects.tables[4], &table.object_tables[1]);
}

// Pins sizes and a few sampled values, so a changed row length or a shifted entry shows up here by
// itself and not only as a difference somewhere in the whole blob.
TEST(FieldPlacement, FixedSectionsHaveTheirSizes) {
  field::Blob constants;
  field::push_constants(constants, field::expected_constants());
  EXPECT_EQ(constants.size(), 236u);
  std::size_t draws = 0;
  // Two bytes for each draw: 220 bytes make 110 draws over the eleven rows.
  for (const auto& row : field::kInitDraws) draws += 2 * row.size();
  EXPECT_EQ(draws, 220u);
  EXPECT_EQ(field::kInitDraws[5][3], 721);
  EXPECT_EQ(field::kInitDraws[6][4], 1621);
  EXPECT_EQ(field::kInitDraws[0][9], 112);
}

// Each case spoils one thing in an otherwise good fixture and expects the exact message. The
// limits are hit from just outside: type 4 where 3 is the highest, rotflag 256 where 255 still
// fits, and a size of 0x80000000, which reads as -2147483648 when signed.
TEST(FieldPlacement, TablesAndRowsFailWithTheirMessages) {
  struct Case {
    const char* what;
    std::function<void(FieldGlobals&)> change;
    std::string message;
    Where where = {};
  };
  // Array 0 is the one EnterObjTABLE's first pair points at.
  const std::vector<Case> cases = {
      {"twelve fieldqrs", [](FieldGlobals& g) { g.fieldqrs.push_back("X"); }, "fieldqrs has 12 entries"},
      {"array with two counts",
       [](FieldGlobals& g) { g.tables[3][2] = {0, 3}; },
       "SubObjTABLE[2]: 0x{:08x} read with 2 and 3 rows", pointed("SubObjTABLE", 2)},
      {"negative count", [](FieldGlobals& g) { g.tables[2][0] = {0, -1}; }, "KeyObjTABLE[0]: -1 rows"},
      {"type 4", [](FieldGlobals& g) { g.arrays[0][1].type = 4; }, "the object row at 0x{:08x}: type 4 is not 0-3",
       pointed("EnterObjTABLE", 0, kObjectRow)},
      {"rotflag 256", [](FieldGlobals& g) { g.arrays[0][0].rotflag = 256; },
       "the object row at 0x{:08x}: rotflag 256 does not fit a u8", pointed("EnterObjTABLE", 0)},
      {"negative size", [](FieldGlobals& g) { g.arrays[0][0].size_b = 0x80000000; },
       "the object row at 0x{:08x}: size -2147483648", pointed("EnterObjTABLE", 0)},
      {"null name", [](FieldGlobals& g) { g.arrays[0][0].second.reset(); }, "the object row at 0x{:08x}: a NULL name",
       pointed("EnterObjTABLE", 0)},
      {"null mesh name", [](FieldGlobals& g) { g.small_mesh[1] = {"a"}; g.missing = {"SmallMeshName"}; },
       "no symbol SmallMeshName"},
      {"no volumeNum", [](FieldGlobals& g) { g.missing = {"volumeNum"}; }, "no symbol volumeNum"},
      {"no distance routine", [](FieldGlobals& g) { g.missing = {"qrGetDist__FPfPf"}; }, "no symbol qrGetDist__FPfPf"},
  };
  // The case with two counts points SubObjTABLE's pair 2 at array 0 with three rows, after other
  // pairs have read that array with two. An array is written once and shared, so it can have only
  // one length. Cases that spoil an array's second row expect the address 28 bytes further on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each case, so no change reaches the next one.
    FieldGlobals g = test::field_fixture();
    c.change(g);
    expect_message(failure(g), c.message, g, c.where);
  }
}

// Covers the input that is odd but accepted: an overlong name, one array used by several types, an
// array with no rows and a NULL where a name is optional.
TEST(FieldPlacement, SharedArraysAndOptionalNames) {
  FieldGlobals g = test::field_fixture();
  // A name of 70 bytes is cut to 64; the Key table's types 0-10 share array 0 with Enter.
  g.arrays[0][0].second = std::string(70, 'n');
  auto blob = generate(g);
  ASSERT_TRUE(blob) << blob.error();
  store::TableReader r("field", *blob);
  const FieldTable table = FieldTable::read(r);
  // Must hold before the checks below index into the table, since a reader that stopped may have
  // left it short.
  ASSERT_FALSE(r.stopped());
  EXPECT_EQ(table.object_tables[0][0].name, std::string(64, 'n'));
  // Address equality, not equal contents: Key type 7 and Enter type 0 have to refer to the very
  // same array.
  EXPECT_EQ(table.key_objects.tables[7], table.enter_objects.tables[0]);
  // An array without rows still takes its number; dropping it would shift the numbers of the
  // arrays after it.
  EXPECT_TRUE(table.object_tables[1].empty());
  // A NULL in fieldqrs reads back as no value, while a NULL name in an object row makes generation
  // fail.
  EXPECT_FALSE(table.fieldqrs[4].has_value());
  // Type 3 is the highest that is accepted.
  EXPECT_EQ(table.object_tables[0][0].object_type, 3);
  EXPECT_EQ(table.object_tables[0][0].code, 255);
}

// The flag is set by a single-precision square root in the distance routine, whatever its
// registers. One in the delay slot of the return counts as well, since it runs before the caller
// goes on.
TEST(FieldPlacement, DistanceFlagTakesSqrtOfAnyRegisters) {
  struct Case {
    std::vector<std::uint32_t> words;
    bool root;
  };
  // The words written out by hand have 17, the floating-point unit, in the top six bits, then the
  // format, 16 for single and 17 for double, and the operation in the low six: 2 is mul, 4 sqrt
  // and 5 abs. The last case therefore differs from a match in its format alone.
  const std::vector<Case> cases = {
      {{sqrt_s(0, 0), jr(kRa), nop()}, true},
      {{jr(kRa), sqrt_s(31, 12)}, true},
      {{sqrt_s(5, 7) + (1u << 16), jr(kRa), nop()}, true},  // ft is not looked at
      {{(17u << 26) | (16u << 21) | 2, (17u << 26) | (16u << 21) | 5, jr(kRa), nop()}, false},  // mul.s, abs.s
      {{(17u << 26) | (17u << 21) | 4, jr(kRa), nop()}, false},  // sqrt.d
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    FieldGlobals g = test::field_fixture();
    g.dist = [&](const test::FieldAddresses&) { return c.words; };
    auto blob = generate(g);
    // A routine without the square root is no error: the blob is still made and only the flag
    // changes.
    ASSERT_TRUE(blob) << blob.error();
    store::TableReader r("field", *blob);
    EXPECT_EQ(FieldTable::read(r).dist_sqrt, c.root);
  }
}

// ---- WORLD::Generate ----

field::GeneratorCallees callees() {
  // The addresses the fixture's calls jump to, given directly so that decode works on bare words
  // without a program. They are matched to the fields by position, so the order has to follow the
  // struct.
  return {fc::kSetDungeonEnter, fc::kSetLake, fc::kInitQuad, fc::kSetBaseObject, fc::kSetTreeObject, fc::kMakeHill};
}

// Treats the words as code that starts at fc::kGenerate. Tests can edit single instructions this
// way without building an executable.
field::Result<field::Constants> decode(std::vector<std::uint32_t> words) {
  return field::world_constants(field::code_from_words(std::move(words), fc::kGenerate, std::nullopt), callees());
}

// Gives the first match at or after `from`. When the word is gone it stops the run, so a changed
// fixture cannot lead a test to edit some other instruction. Once a match is overwritten, the same
// search finds the next copy, which is how the percentage case below removes three.
std::size_t find(const std::vector<std::uint32_t>& words, std::uint32_t w, std::size_t from = 0) {
  for (std::size_t i = from; i < words.size(); ++i)
    if (words[i] == w) return i;
  tovel::fatal("fixture word not found");
}

// Decodes along both paths, from bare words with given callees and from a loaded program, and
// expects the same record from each.
TEST(FieldConstants, FixtureDecodesToTheExpectedRecord) {
  auto c = decode(test::generate_code());
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(*c, field::expected_constants());
  EXPECT_TRUE(field::check_constants(*c));
  auto through = field::world_constants(load(test::field_fixture()));
  ASSERT_TRUE(through) << through.error();
  EXPECT_EQ(*through, *c);
}

TEST(FieldConstants, MutationsFailOrChangeTheRecord) {
  const std::vector<std::uint32_t> base = test::generate_code();
  // The instruction that loads 9, one of the lake fields. The case that uses it blanks the
  // following word too.
  const std::size_t lake_li = find(base, addiu(kT0, kZero, 9));
  // The second half of a lui and ori pair; the lui is the word before, so a case that changes the
  // constant rewrites both.
  const std::size_t magic = find(base, ori(kAt, kAt, 0x5556));
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint32_t>&)> change;
    std::string message;  // empty: decodes, and the check names both records
  };
  // Each edit replaces words in place and none changes the length, so the two positions found
  // above hold for every case. To lose the middle hill, its 5 is loaded into another register: the
  // list then reads None in the middle while its neighbours keep their places. The size case
  // starts its search at the first MakeHill call, because the same load may also occur earlier.
  const std::vector<Case> cases = {
      {"lake value missing", [&](auto& w) { w[lake_li] = nop(); w[lake_li + 1] = nop(); }, ""},
      {"magic 0x66666667", [&](auto& w) { w[magic - 1] = lui(kAt, 0x6666); w[magic] = ori(kAt, kAt, 0x6667); },
       "magic 0x66666667"},
      {"no lake call", [&](auto& w) { w[find(w, jal(fc::kSetLake))] = nop(); }, "SetLake calls: found 0, expected 1"},
      {"two dungeon calls", [&](auto& w) { w[0] = jal(fc::kSetDungeonEnter); }, "SetDungeonEnter calls: found 2, expected 1"},
      {"no InitQuad", [&](auto& w) { w[find(w, jal(fc::kInitQuad))] = nop(); }, "no InitQuad call"},
      {"one MakeHill", [&](auto& w) { w[find(w, jal(fc::kMakeHill))] = nop(); }, "1 MakeHill calls, expected 2"},
      {"third MakeHill without counter", [&](auto& w) { w[w.size() - 2] = jal(fc::kMakeHill); },
       "a MakeHill loop without its counter"},
      {"count from unknown register", [&](auto& w) { w[find(w, sw(kV0, 8, 17))] = sw(kT9, 8, 17); },
       "count at +8 from an unknown register"},
      {"counts run off", [&](auto& w) { w[find(w, lw(kV1, 16, 17))] = nop(); }, "the counts run off Generate's end"},
      {"no percentage", [&](auto& w) { w[find(w, mtc1(kAt, 20))] = nop(); w[find(w, mtc1(kAt, 20))] = nop(); w[find(w, mtc1(kAt, 20))] = nop(); },
       "no `object` percentage"},
      {"ground 1 hill missing", [&](auto& w) { w[find(w, addiu(18, kZero, 5))] = addiu(kT1, kZero, 5); },
       "hills by ground: [Some((3, 1)), None, Some((8, 1))]"},
      {"size missing", [&](auto& w) { w[find(w, addiu(kA0, kZero, 10), find(w, jal(fc::kMakeHill)))] = nop(); }, "a MakeHill call without its size"},
      {"no small hill", [&](auto& w) { w[find(w, addiu(18, 18, -1))] = addiu(19, 19, -1); }, "no small hill size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint32_t> words = base;
    c.change(words);
    auto got = decode(words);
    if (!c.message.empty()) {
      // A case that decodes against expectation compares as "decoded", which shows in the failure
      // text.
      EXPECT_EQ(got ? "decoded" : got.error(), c.message);
      continue;
    }
    ASSERT_TRUE(got) << got.error();
    // Only the lake case has an empty message, so the list can be fixed here: 10, 2, 3, 9, 8
    // without the 9.
    EXPECT_EQ(got->lake_fields, (std::vector<std::int32_t>{10, 2, 3, 8}));
    // A lost lake value still decodes into a well-formed record. It is the comparison with the
    // expected record that turns it down, and its message prints both in debug form.
    auto checked = field::check_constants(*got);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), fmt::format("WORLD::Generate says {}, the generator expects {}", field::debug(*got),
                                           field::debug(field::expected_constants())));
  }
}

// The form is pinned to the letter because check_constants puts it in its message. The percent
// values print as the decimal of their float bits: 0x3F800000 appears as 1065353216.
TEST(FieldConstants, DebugFormOfTheExpectedRecord) {
  EXPECT_EQ(field::debug(field::expected_constants()),
            "Constants { no_entrance: [113, 112, 111, 110, 109, 82, 81, 80, 79, 78, 57, 56, 55, 54, 53, 42, 41, 40, "
            "39, 28], lake_fields: [10, 2, 3, 9, 8], tree_rows: [1], counts: {1: 20, 2: 30, 3: 35, 4: 35}, divide: "
            "[(7, 1, 2), (7, 3, 3), (7, 4, 2), (1, 4, 6)], percent: [1061997773, 1063675494, 1065353216], hills: "
            "[(3, 1), (5, 1), (8, 1)], large_hill: (10, 20), small_hill: (10, 10) }");
}

TEST(FieldConstants, ReturnPointSkipsZeroWords) {
  // beq to the zero word right after the delay slot does not count; to the next word it does.
  const std::uint32_t call = jal(fc::kSetDungeonEnter);
  const auto entries = [&](std::int32_t offset) {
    // The call is word 2, its delay slot word 3, then a zero word 4 and the first nonzero word 5.
    // A branch counts from the word after itself, so the beq at word 1 lands on word 2 + offset: 2
    // gives word 4 and 3 gives word 5.
    std::vector<std::uint32_t> w = {addiu(kT0, kZero, 5), beq(kA1, kT0, offset), call, nop(), nop(), jr(kRa), nop()};
    auto code = field::code_from_words(w, 0x1000, std::nullopt);
    std::vector<std::int32_t> out;
    // Looks only at the two words before the call and keeps the constants of branches that land on
    // word 5.
    for (const auto& b : field::branches(code, 0, 2))
      if (b.kind == 0 && b.target == 0x1000 + 4 * 5) out.push_back(b.constant);
    return out;
  };
  EXPECT_TRUE(entries(2).empty());                         // targets the zero word
  EXPECT_EQ(entries(3), (std::vector<std::int32_t>{5}));  // the first nonzero word
}

// A branch is reported when it compares $a1 with a constant loaded by the word before it or with
// $zero. The operands may come in either order, and $a2 does not count.
TEST(FieldConstants, BranchKinds) {
  struct Case {
    std::vector<std::uint32_t> words;
    std::vector<field::Branch> expected;
  };
  // The third number tells the forms apart: 0 for beq with a loaded constant, 1 for bne, 2 for beq
  // with $zero, whose constant is 0. Targets are the branch's address plus 4 plus four times the
  // offset: a bne at 0x1004 with offset 3 goes to 0x1014. A target before the first word, 0x0FFC
  // in the third case, is still reported.
  const std::vector<Case> cases = {
      {{addiu(kT0, kZero, 5), bne(kT0, kA1, 3)}, {{0, 5, 1, 0x1000 + 4 + 4 + 12}}},
      {{addiu(kT0, kZero, 5), beq(kT1, kA2, 3)}, {}},
      {{beq(kA1, kZero, -2)}, {{0, 0, 2, 0x1000 + 4 - 8}}},
      {{addiu(kT0, kZero, -3), beq(kA1, kT0, 1)}, {{0, -3, 0, 0x1000 + 4 + 4 + 4}}},
      {{addiu(kT0, kZero, 5)}, {}},  // the branch would lie past the range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.size());
    auto code = field::code_from_words(c.words, 0x1000, std::nullopt);
    EXPECT_EQ(field::branches(code, 0, c.words.size()), c.expected);
  }
}

// The object register is the one that $a0 is copied to near the start of the function. The copy is
// found at word 4 but not at word 16, and then the answer falls back to register 16, $s0.
TEST(FieldConstants, ObjectRegisterAndFloats) {
  std::vector<std::uint32_t> w(20, nop());
  w[4] = addu(17, kA0, kZero);
  EXPECT_EQ(field::this_register(field::code_from_words(w, 0, std::nullopt)), 17u);
  w[4] = nop();
  w[16] = addu(17, kA0, kZero);
  EXPECT_EQ(field::this_register(field::code_from_words(w, 0, std::nullopt)), 16u);

  struct Case {
    std::vector<std::uint32_t> words;
    std::optional<std::uint32_t> value;
  };
  // The value is the raw bits, put together from the lui's upper half and an optional ori: 0x3F4C
  // and 0xCCCD give 0x3F4CCCCD. The move to the float register may be the fourth word, as in the
  // second case, but not the fifth.
  const std::vector<Case> cases = {
      {{lui(kAt, 0x3F80), mtc1(kAt, 20)}, 0x3F800000},
      {{lui(kAt, 0x3F4C), ori(kAt, kAt, 0xCCCD), nop(), mtc1(kAt, 20)}, 0x3F4CCCCD},
      {{lui(kAt, 0x3F4C), mtc1(kAt, 12)}, std::nullopt},                      // another register
      {{ori(kAt, kAt, 1), mtc1(kAt, 20)}, std::nullopt},                      // no upper half
      {{lui(kAt, 0x3F4C), nop(), nop(), nop(), mtc1(kAt, 20)}, std::nullopt},  // too far
      {{lui(kAt, 0x3F4C)}, std::nullopt},                                      // the function ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.size());
    EXPECT_EQ(field::float_at(field::code_from_words(c.words, 0, std::nullopt), 20, 0), c.value);
  }
}

// ---- WORLD::Init, SetLake, backgrounds ----

TEST(FieldNames, EffectLakeAndAuroraCases) {
  struct Case {
    const char* what;
    std::function<void(FieldGlobals&)> change;
    std::string message;
  };
  // Makes an Init that keeps the object in $s0 and stores the effect's address through `base`.
  // With base 17 the store does not go through the object register and is not taken as effqrs.
  const auto init_with = [](std::uint32_t base) {
    return [base](const test::FieldAddresses& a) {
      std::vector<std::uint32_t> c = {daddu(kS0, kA0, kZero)};
      load_address(c, kV0, a.effect);
      c.push_back(sw(kV0, 0x6154, base));
      // The aurora is still loaded as it should be, so the effect's store is all that can fail.
      load_address(c, kV1, a.aurora);
      c.push_back(jr(kRa));
      c.push_back(nop());
      return c;
    };
  };
  // Makes a SetLake that does nothing but load the addresses of the given names. The names are
  // captured by value, since the routine is built after this lambda has returned.
  const auto lake_with = [](std::vector<std::string> names) {
    return [names](const test::FieldAddresses& a) {
      std::vector<std::uint32_t> c;
      for (const auto& n : names) load_address(c, kA1, a.names.at(n));
      c.push_back(jr(kRa));
      c.push_back(nop());
      return c;
    };
  };
  // Names are counted once however often they are loaded, and "ANM" without the underscore is not
  // an animation. The aurora's first name must begin with CMP_ and have aur in it: "CMP_light"
  // lacks the one and "XCMP_aur" the other.
  const std::vector<Case> cases = {
      {"store through another register", [&](FieldGlobals& g) { g.init = init_with(17); }, "WORLD::Init stores no effqrs"},
      {"the same ANM_ twice", [&](FieldGlobals& g) { g.set_lake = lake_with({"ANM_LAKE", "ANM", "ANM_LAKE"}); }, ""},
      {"two ANM_ names", [&](FieldGlobals& g) { g.set_lake = lake_with({"ANM_LAKE", "ANM_OTHER"}); },
       "SetLake's animations: found 2, expected 1"},
      {"ANM alone", [&](FieldGlobals& g) { g.set_lake = lake_with({"ANM"}); }, "SetLake's animations: found 0, expected 1"},
      {"a zero in the fourth slot", [](FieldGlobals& g) { g.aurora[3].reset(); }, "the aurora: a NULL name"},
      {"CMP_ without aur", [](FieldGlobals& g) { g.aurora[0] = "CMP_light"; }, "WORLD::Init names no aurora"},
      {"aur behind another prefix", [](FieldGlobals& g) { g.aurora[0] = "XCMP_aur"; }, "WORLD::Init names no aurora"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldGlobals g = test::field_fixture();
    c.change(g);
    if (c.message.empty()) {
      auto blob = generate(g);
      EXPECT_TRUE(blob) << blob.error();
    } else {
      EXPECT_EQ(failure(g), c.message);
    }
  }
}

// The two name lists must have the same length, so 11 against 10 fails. The NULL text sits in the
// last of the six places of BGTBL2's second row for pair 3, so the message's address is that
// pair's pointer plus 52.
TEST(FieldBackgrounds, Cases) {
  struct Case {
    const char* what;
    std::function<void(FieldGlobals&)> change;
    std::string message;
    Where where = {};
  };
  const std::vector<Case> cases = {
      {"null backqrs", [](FieldGlobals& g) { g.backqrs[6].reset(); }, "backqrs: a NULL name"},
      {"11 and 10", [](FieldGlobals& g) { g.backqrs2.pop_back(); }, "backqrs has 11 entries, backqrs2 10"},
      {"null sixth pointer", [](FieldGlobals& g) { g.bgtbl2[3][1].names[5].reset(); },
       "the background row at 0x{:08x}: a NULL name", pointed("BGTBL2", 3, kBackgroundRow)},
      {"null mat name", [](FieldGlobals& g) { g.missing = {"BgMatName2"}; }, "no symbol BgMatName2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldGlobals g = test::field_fixture();
    c.change(g);
    expect_message(failure(g), c.message, g, c.where);
  }
}

// ---- meshes ----

TEST(FieldMeshes, CellsDecodeFromSlots) {
  // The console's 32 MiB of main memory, indexed directly by address.
  std::vector<std::uint8_t> memory(32u << 20, 0);
  // Marks the slots as unfilled. Without it the zeros of the new buffer would read as cells, and
  // the result below holds only slots that were written.
  field::reset_mesh_sentinels(memory);
  const auto put16 = [&](std::uint32_t a, std::uint16_t v) { memory[a] = v & 0xFF; memory[a + 1] = v >> 8; };
  const auto put32 = [&](std::uint32_t a, std::uint32_t v) { for (int i = 0; i < 4; ++i) memory[a + i] = v >> (8 * i); };
  // An index slot holds 80 * row + column. With centre (20, 20), 1620 gives (0, 0), 1619 gives (0,
  // -1), kept as 0xFF, and 1700 gives (1, 0).
  put16(0x01101004 + 6 * 2, 1620);
  put16(0x01101004 + 6 * 0, 1619);
  // Slot 255 is the last one a byte can number. The slots are filled out of order, and the cells
  // still come back in slot order.
  put16(0x01101004 + 6 * 255, 1700);
  auto [index, point] = field::mesh_cells(memory, 20, 20);
  EXPECT_EQ(index, (std::vector<field::Cell>{{0, 0, 0xFF}, {2, 0, 0}, {255, 1, 0}}));
  EXPECT_TRUE(point.empty());
  // A point slot has the first coordinate in its low byte and the second in the next: 0x1516 is
  // (22, 21), and with the centre 21 taken off (1, 0).
  put32(0x01102000 + 4 * 7, 0x00001516);
  put32(0x01102000 + 4 * 1, 0x00001414);
  // Only the points are compared: the index slots written above are still there and would now be
  // read against centre 21.
  auto [index2, point2] = field::mesh_cells(memory, 21, 21);
  EXPECT_EQ(point2, (std::vector<field::Cell>{{1, 0xFF, 0xFF}, {7, 1, 0}}));
}

// Runs the mesh step alone, so nothing else in the fixture can fail first.
TEST(FieldMeshes, RoutinesRunInTheEmulator) {
  struct Case {
    const char* what;
    std::function<void(FieldGlobals&)> change;
    std::string message;
    std::array<std::size_t, 4> sizes{};
  };
  // Returns at once and writes no slot, so the four lists come out empty, which is accepted.
  const std::vector<std::uint32_t> empty = {jr(kRa), nop()};
  // A branch to itself: the run can end only at the emulator's instruction limit.
  const std::vector<std::uint32_t> spin = {b(-1), nop()};
  const std::vector<Case> cases = {
      {"the fixture", [](FieldGlobals&) {}, "", {2, 1, 1, 2}},
      {"nothing filled",
       [&](FieldGlobals& g) {
         g.set_mesh2 = [&](const test::FieldAddresses&) { return empty; };
         g.set_small_mesh = g.set_mesh2;
       },
       "", {0, 0, 0, 0}},
      {"a loop", [&](FieldGlobals& g) { g.set_mesh2 = [&](const test::FieldAddresses&) { return spin; }; },
       "SetMESH2: Limit { limit: 10000000, pc: "},
      {"no small mesh", [](FieldGlobals& g) { g.missing = {"SetSmallMESH__5FIELDFiiP7qrModel"}; },
       "no symbol SetSmallMESH__5FIELDFiiP7qrModel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldGlobals g = test::field_fixture();
    c.change(g);
    auto got = field::meshes(load(g));
    if (!c.message.empty()) {
      ASSERT_FALSE(got);
      // Compares the beginning only, since the limit's message goes on with the program counter.
      EXPECT_EQ(got.error().substr(0, c.message.size()), c.message);
      continue;
    }
    ASSERT_TRUE(got) << got.error();
    // Only the number of cells in each list; the cells themselves are in expected_blob.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ((*got)[i].size(), c.sizes[i]) << i;
  }
}

}  // namespace
}  // namespace tovel

namespace tovel {
namespace {

// A pair counts only when the addiu reads and writes the lui's own register. The low half is
// signed: 0x00320000 - 0x10 gives 0x0031FFF0.
TEST(LuiAddiuAddresses, PairsOfOneRegisterInTheRange) {
  using namespace test::mips;
  const std::vector<std::uint32_t> w = {
      lui(kT0, 0x0030), addiu(kT0, kT0, 0x10),   // 0x00300010
      lui(kT0, 0x0031), addiu(kT1, kT0, 0x10),   // another target register: none
      lui(kT1, 0x0032), addiu(kT1, kT1, -0x10),  // a negative low half borrows
      lui(kT1, 0xFFFF), addiu(kT1, kT1, 0x7FFF), // wraps at 32 bits
      lui(kT0, 0x0040)};                          // the pair would lie past the words
  EXPECT_EQ(mips::lui_addiu_addresses(w, 0, w.size()),
            (std::vector<std::uint32_t>{0x00300010, 0x0031FFF0, 0xFFFF7FFF}));
  // The pair at words 0 and 1 drops out because its lui lies before the range. The pair at words 4
  // and 5 still counts, although its addiu is at the range's end.
  EXPECT_EQ(mips::lui_addiu_addresses(w, 1, 5), (std::vector<std::uint32_t>{0x0031FFF0}));
}

}  // namespace
}  // namespace tovel
