// The area placement over fixture executables: the blob byte for byte against the table
// store's own blob writer and reader, the decoder of qrGetEventAreaInfo__Fi, and each way
// the executable can fail it.
#include "tovel/gen/placement/area.h"

#include <gtest/gtest.h>

#include <thread>

#include "area_fixture.h"
#include "elf_builder.h"
#include "fresh_thread.h"
#include "mips_encoder.h"
#include "placement_builder.h"
#include "tovel/data/area.h"
#include "tovel/data/table_reader.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using namespace test::mips;
using test::AreaGlobals;

using test::on_fresh_thread;

// Volume 1's main executable made of the globals, in a fresh thread's cache, and the
// generator's answer for it.
placement::GeneratorResult generate(const AreaGlobals& g) {
  placement::GeneratorResult out;
  // The ASSERT inside leaves only the lambda, so after a failed load the caller gets the default
  // result. The program must be in the volume cache before area::generate runs, because that call
  // receives nothing but the index 0.
  on_fresh_thread([&] {
    auto p = Program::load(test::area_executable(g));
    ASSERT_TRUE(p) << p.error();
    volume::insert({std::make_shared<const Program>(std::move(*p)), std::nullopt, 0});
    out = area::generate(0);
  });
  return out;
}

// Makes every word tell its origin: seed 3 gives 300 to 310, so a word from the wrong row or
// column shows up in a comparison.
std::array<std::uint32_t, 11> keyword_words(std::uint32_t seed) {
  std::array<std::uint32_t, 11> w{};
  for (std::uint32_t i = 0; i < 11; ++i) w[i] = seed * 100 + i;
  return w;
}

// Numbers the 17 words by area in the same way; area 7 holds 7000 to 7016.
AreaGlobals::EventArea event_area(std::uint32_t first, std::array<std::optional<std::string>, 3> names) {
  AreaGlobals::EventArea e{first, std::move(names), {}};
  for (std::uint32_t i = 0; i < 17; ++i) e.words[i] = first * 1000 + i;
  return e;
}

// Every list has a row; word_b2 has a null name, word_c3 100 bytes (two rows and a tail),
// word_a4 a row too short to count, and a name with Latin-1 bytes.
AreaGlobals fixture() {
  AreaGlobals g;
  // Each keyword row takes its own seed, so no two rows of the fixture share a word.
  std::uint32_t seed = 1;
  for (int digit = 1; digit <= 4; ++digit)
    for (char letter : {'a', 'b', 'c'})
      g.list(letter, digit).push_back({fmt::format("{}{} word", letter, digit), keyword_words(seed++)});
  // expected_blob writes this null name as an empty word; the row itself still counts.
  g.list('b', 2)[0].name.reset();
  g.list('c', 3).push_back({"second", keyword_words(seed++)});
  // Lists and tails share the index 3 * (digit - 1) + letter, so 3 * 2 + 2 is word_c3. A row is a
  // name pointer and 11 words, 48 bytes; two rows and this tail of 4 make the 100 bytes.
  g.tails[3 * 2 + 2] = 4;
  g.list('a', 4).clear();
  // Index 9 is word_a4. Its 40 bytes are less than one 48-byte row, so the list must come out
  // empty.
  g.tails[3 * 3 + 0] = 40;
  g.list('a', 1)[0].name = "Caf\xe9";
  // 22 words are 88 bytes, the 11 rows of 8 bytes that the generator accepts.
  for (std::uint32_t i = 0; i < 22; ++i) g.dungeon_data[i] = 0x10000 + i;
  g.event_areas = {event_area(1, {"Hidden", "Forbidden", "Holy Ground"}), event_area(2, {std::nullopt, std::nullopt, std::nullopt}),
                   event_area(3, {std::nullopt, "Only", std::nullopt})};
  // These rows are meant to be found through the code of qrGetEventAreaInfo__Fi, unlike
  // event_areas, which eventAreaInfo lists. Their first values, 7 and 8, keep the two groups
  // apart.
  g.code_areas = {event_area(7, {"Coded", "Event", "Area"}), event_area(8, {"Second", std::nullopt, "Case"})};
  g.volume_num = 1;
  return g;
}

// The same table through the store's blob writer.
test::AreaBlob expected_blob(const AreaGlobals& g) {
  test::AreaBlob blob;
  // Row order is part of the format under test: a1, b1, c1, then a2 and so on.
  for (int digit = 1; digit <= 4; ++digit)
    for (std::uint32_t letter = 0; letter < 3; ++letter)
      for (const auto& k : g.lists[3 * (digit - 1) + letter]) {
        std::string word;
        // Converts one byte at a time as unsigned char, so 0xE9 in the fixture's name arrives as
        // 0xE9 and not as a negative value.
        for (unsigned char c : k.name.value_or("")) word += placement::latin1_to_string(std::span(&c, 1));
        const auto& w = k.words;
        blob.keywords.push_back({word, letter, static_cast<std::uint8_t>(digit), std::int32_t(w[0]), std::int32_t(w[1]),
                                 std::int32_t(w[2]), std::int32_t(w[3]), std::int32_t(w[4]), std::int32_t(w[5]),
                                 std::int32_t(w[6]), std::int32_t(w[7]), std::int32_t(w[8]), std::int32_t(w[9]),
                                 std::int32_t(w[10])});
      }
  for (std::size_t i = 0; i < 22; ++i) blob.dungeon_data[i] = static_cast<std::int32_t>(g.dungeon_data[i]);
  // Words 0 to 10 fill single members and words 11 to 16 the array, which uses up all 17.
  const auto row = [](const AreaGlobals::EventArea& e) {
    const auto w = [&](std::size_t i) { return static_cast<std::int32_t>(e.words[i]); };
    test::EventAreaRow r{e.first, e.names, w(0), w(1), w(2), w(3), w(4), w(5), w(6), w(7), w(8), w(9), w(10), {}};
    for (std::size_t i = 0; i < 6; ++i) r.value_11_to_16[i] = w(11 + i);
    return r;
  };
  for (const auto& e : g.event_areas) blob.event_areas.push_back(row(e));
  for (const auto& e : g.code_areas) blob.code_areas.push_back(row(e));
  blob.volume_num = static_cast<std::int32_t>(g.volume_num);
  return blob;
}

TEST(Area, WritesTheTableTheStoreReads) {
  const AreaGlobals g = fixture();
  const auto made = generate(g);
  ASSERT_TRUE(made) << made.error();
  ASSERT_TRUE(*made);
  // Equal bytes prove agreement with the store's writer; the reader below then checks that the
  // store takes the same blob back.
  EXPECT_EQ(**made, expected_blob(g).bytes());

  store::TableReader r(".murk//Saltwhirl's area", **made);
  const AreaTable table = AreaTable::read(r);
  EXPECT_EQ(r.stop(), std::nullopt);
  // A position equal to the size means that the reader left no bytes over.
  EXPECT_EQ(r.position(), (*made)->size());
  // Twelve lists of one row, plus the second row of word_c3, minus the emptied word_a4.
  EXPECT_EQ(table.keywords.size(), 12u);
  EXPECT_EQ(table.event_areas.size(), 3u);
  EXPECT_EQ(table.code_areas.size(), 2u);
}

// Each case spoils one thing in a fresh fixture. The missing list names volumeNum before word_c4,
// yet word_c4 is the expected error, so the keyword lists have to be looked up before volumeNum. A
// dungeonData of 95 bytes succeeds because 95 / 8 still gives 11 whole rows.
TEST(Area, FailsOnWhatTheExecutableLacks) {
  struct Case {
    const char* name;
    std::function<void(AreaGlobals&)> change;
    std::string error;  // empty: it succeeds
  } cases[] = {
      {"word_b3 missing", [](AreaGlobals& g) { g.missing = {"word_b3"}; }, "no symbol word_b3"},
      {"word_a1 missing", [](AreaGlobals& g) { g.missing = {"word_a1"}; }, "no symbol word_a1"},
      {"dungeonData missing", [](AreaGlobals& g) { g.missing = {"dungeonData"}; }, "no symbol dungeonData"},
      {"eventAreaInfoNum missing", [](AreaGlobals& g) { g.missing = {"eventAreaInfoNum"}; }, "no symbol eventAreaInfoNum"},
      {"eventAreaInfo missing", [](AreaGlobals& g) { g.missing = {"eventAreaInfo"}; }, "no symbol eventAreaInfo"},
      {"eventAreaInfo missing with no rows", [](AreaGlobals& g) { g.event_areas.clear(), g.missing = {"eventAreaInfo"}; },
       "no symbol eventAreaInfo"},
      {"qrGetEventAreaInfo__Fi missing", [](AreaGlobals& g) { g.missing = {"qrGetEventAreaInfo__Fi"}; },
       "no symbol qrGetEventAreaInfo__Fi"},
      {"volumeNum missing", [](AreaGlobals& g) { g.missing = {"volumeNum"}; }, "no symbol volumeNum"},
      {"the first missing symbol is named", [](AreaGlobals& g) { g.missing = {"volumeNum", "word_c4"}; },
       "no symbol word_c4"},
      {"dungeonData of 80 bytes", [](AreaGlobals& g) { g.dungeon_size = 80; }, "dungeonData has 10 rows, the port's type 11"},
      {"dungeonData of 96 bytes", [](AreaGlobals& g) { g.dungeon_size = 96; }, "dungeonData has 12 rows, the port's type 11"},
      {"dungeonData of 95 bytes", [](AreaGlobals& g) { g.dungeon_size = 95; }, ""},
      {"no listed event areas", [](AreaGlobals& g) { g.event_areas.clear(); }, ""},
      {"a code area outside the program",
       [](AreaGlobals& g) { g.code = test::event_area_switch({0x00700000}); }, "0x00700000 is not mapped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AreaGlobals g = fixture();
    c.change(g);
    const auto made = generate(g);
    if (c.error.empty()) {
      ASSERT_TRUE(made) << made.error();
      // The expected blob is built from the changed globals, so a case that clears the event areas
      // expects a blob without them.
      EXPECT_EQ(**made, expected_blob(g).bytes());
    } else {
      ASSERT_FALSE(made);
      EXPECT_EQ(made.error(), c.error);
    }
  }
}

// A function of that code whose symbol gives `size` bytes (the code's own when 0).
std::expected<std::vector<std::uint32_t>, std::string> targets(std::vector<std::uint32_t> code, std::uint32_t size = 0) {
  constexpr std::uint32_t kCode = 0x00100000;
  test::ElfBuilder elf;
  test::Bytes bytes;
  for (std::uint32_t w : code) le::put32(bytes, w);
  // Two zero words follow the code in the section but lie outside the symbol's default size.
  bytes.resize(bytes.size() + 8, 0);
  const auto main = elf.add_section("main", kCode, bytes);
  elf.add_segment({main});
  elf.add_symbol("qrGetEventAreaInfo__Fi", kCode, size ? size : static_cast<std::uint32_t>(code.size() * 4), main,
                 elf::kSttFunc);
  auto p = Program::load(elf.build());
  // A load error travels back in the result, so the calling test reports it under the name of its
  // case.
  if (!p) return std::unexpected(p.error());
  return area::event_area_targets(*p);
}

// Together the cases fix the decoder's rule: a li into v1 arms it, and the next addiu from a
// register with a known upper half yields one address and disarms it. The low half is signed, so
// 0x0040 in the upper half with -16 gives 0x00400000 - 16 = 0x003FFFF0.
TEST(Area, DecodesTheRowsTheSwitchHandsOut) {
  using Targets = std::vector<std::uint32_t>;
  struct Case {
    const char* name;
    std::vector<std::uint32_t> code;
    Targets want;
    // Zero leaves the symbol as long as the code; only the two size cases set it.
    std::uint32_t size = 0;
  } cases[] = {
      {"the sign-extended low half", {addiu(kV1, kZero, 5), lui(kV0, 0x0040), addiu(kV0, kV0, -16)}, {0x003FFFF0}},
      {"a second addiu before the next li yields nothing",
       {addiu(kV1, kZero, 5), lui(kV0, 0x0040), addiu(kV0, kV0, 16), addiu(kV0, kV0, 32)}, {0x00400010}},
      {"no li v1 before the addiu", {lui(kV0, 0x0040), addiu(kV0, kV0, 16), jr(kRa), nop()}, {}},
      {"an addiu from a register without lui stays armed",
       {addiu(kV1, kZero, 1), addiu(kV0, kA0, 8), lui(kA1, 0x0041), addiu(kV0, kA1, 0x20)}, {0x00410020}},
      {"the upper half outlives branches and cases",
       {lui(kA1, 0x0042), addiu(kV1, kZero, 0), bne(kA0, kV1, 2), addiu(kV0, kA1, 0x10), addiu(kV1, kZero, 1),
        addiu(kV0, kA1, 0x64)},
       {0x00420010, 0x00420064}},
      {"li into another register does not arm", {addiu(kA0, kZero, 5), lui(kV0, 0x0040), addiu(kV0, kV0, 4)}, {}},
      {"addiu v1 from a register does not arm", {addiu(kV1, kA0, 5), lui(kV0, 0x0040), addiu(kV0, kV0, 4)}, {}},
      {"the compiled switch", test::event_area_switch({0x00300000, 0x0030FFF8, 0x00318000}),
       {0x00300000, 0x0030FFF8, 0x00318000}},
      // 30 bytes are seven words: the eighth, which would form the address, is not read.
      {"a size of 30 bytes", {nop(), nop(), nop(), nop(), nop(), addiu(kV1, kZero, 1), lui(kV0, 0x0040),
                              addiu(kV0, kV0, 4)},
       {}, 30},
      {"a size of 32 bytes", {nop(), nop(), nop(), nop(), nop(), addiu(kV1, kZero, 1), lui(kV0, 0x0040),
                              addiu(kV0, kV0, 4)},
       {0x00400004}, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = targets(c.code, c.size);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, c.want);
  }
}

}  // namespace
}  // namespace tovel
