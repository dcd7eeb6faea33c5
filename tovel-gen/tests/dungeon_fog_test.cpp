// The fog tables and blocks of constructors built from fogParam stores and type tests.
#include "tovel/gen/placement/dungeon_fog.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "dungeon_fixture.h"
#include "mips_encoder.h"
#include "tovel/data/bytes.h"

namespace tovel {
namespace {

using namespace test::mips;

// Assembles small MIPS routines word by word, decodes their fog settings and checks either the
// bytes written for them or the exact error. A routine is head(), which stores the default table,
// followed by blocks made of test_types() and three store() pieces, all strung together by join().
// fog_program() wraps the words in an executable whose data holds six tables. That program goes to
// dungeon::fog_blocks, and its result with the same program to dungeon::push_fog, so a failure
// case may stop at either step.
constexpr std::uint32_t kDungeonFogCode = test::FloorFixture::kCode, kDungeonFogData = test::FloorFixture::kData;
// Both the jal in store() and the GetBG__9WORLD_MANFv symbol in fog_program() take this address,
// so the call and the name it resolves to have to move together.
constexpr std::uint32_t kGetBg = kDungeonFogCode + 0x800;
// Six fog tables of 144 bytes; table k's words are 1000·k + i.
constexpr std::uint32_t table(std::uint32_t k) { return kDungeonFogData + 0x100 * k; }

// How $v0 gets the value stored at 0x148: the constant 2, the constant -4, or whatever the call to
// kGetBg leaves there. A decoded block has one table for each: plain, minus4 and get_bg.
enum class Slot { kPlain, kMinus4, kGetBg };

// $v0 first carries the table address to 0x144 and is then reused for the value at 0x148, so the
// first store has to come before the second value is made.
std::vector<std::uint32_t> store(std::uint32_t t, Slot slot) {
  std::vector<std::uint32_t> c;
  load_address(c, kV0, t);
  c.push_back(sw(kV0, 0x144, kS0));
  if (slot == Slot::kMinus4) c.push_back(addiu(kV0, kZero, -4));
  // The nop fills the jal's delay slot. Nothing sets $v0 afterwards, because a MIPS call returns
  // its result in that register.
  if (slot == Slot::kGetBg) c.insert(c.end(), {jal(kGetBg), nop()});
  if (slot == Slot::kPlain) c.push_back(addiu(kV0, kZero, 2));
  c.push_back(sw(kV0, 0x148, kS0));
  return c;
}

// lw $v1, 0x140($a0); li $v0, C; bne ...; lw $v1, 0x144($a0); li $v0, T or bne $v1, $zero.
std::vector<std::uint32_t> test_types(std::uint32_t clut, std::optional<std::uint32_t> tex) {
  // The load of 0x144 is word 4 of this sequence, after the first branch and its delay slot. The
  // error cases below rely on that position.
  std::vector<std::uint32_t> c = {lw(kV1, 0x140, kA0), addiu(kV0, kZero, static_cast<std::int32_t>(clut)),
                                  bne(kV1, kV0, 40), nop(), lw(kV1, 0x144, kA0)};
  // With a value the sequence is eight words, comparing $v1 with $v0. Without one it is seven,
  // comparing with $zero, and the decoder is expected to report texType 0.
  if (tex)
    c.insert(c.end(), {addiu(kV0, kZero, static_cast<std::int32_t>(*tex)), bne(kV1, kV0, 30)});
  else
    c.push_back(bne(kV1, kZero, 30));
  // Delay slot of the second branch, so the first store of the block is not executed as part of
  // the test.
  c.push_back(nop());
  return c;
}

std::vector<std::uint32_t> join(std::initializer_list<std::vector<std::uint32_t>> parts) {
  std::vector<std::uint32_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Turns a plain store into the default one: the last word goes, and the `addiu` before it becomes
// a store of $zero at 0x148. No type test stands before it.
std::vector<std::uint32_t> head() {
  auto c = store(table(0), Slot::kPlain);
  c.pop_back();
  c.back() = sw(kZero, 0x148, kS0);
  return c;
}

// Only tables 0 and 2 get symbols, so the others have to be named from their addresses. size_of_2
// changes the size listed for fogTwo without touching its data, and ret = false lets the routine
// end on the last word of code.
Program fog_program(std::vector<std::uint32_t> code, std::uint32_t size_of_2 = 144, bool ret = true) {
  if (ret) code.insert(code.end(), {jr(kRa), nop()});
  test::Bytes data(0x700, 0);
  // Each table fills 144 of its 0x100 bytes and the rest stay zero. Word 5 of table 3, for
  // example, is 3005 at data offset 0x314.
  for (std::uint32_t k = 0; k < 6; ++k)
    for (std::uint32_t i = 0; i < 36; ++i) le::store32(data.data() + 0x100 * k + 4 * i, 1000 * k + i);
  auto p = Program::load(test::routine_executable(
      "__ct__7DUNGEONFi", code, std::move(data),
      {{"GetBG__9WORLD_MANFv", kGetBg, 8, true}, {"fogDefault", table(0), 144, false}, {"fogTwo", table(2), size_of_2, false}}));
  if (!p) ADD_FAILURE() << p.error();
  return std::move(*p);
}

TEST(DungeonFog, BlocksAndTheirTables) {
  const auto block = [](std::uint32_t clut, std::optional<std::uint32_t> tex, std::uint32_t plain, std::uint32_t minus4,
                        std::uint32_t bg) {
    return join({test_types(clut, tex), store(table(plain), Slot::kPlain), store(table(minus4), Slot::kMinus4),
                 store(table(bg), Slot::kGetBg)});
  };
  struct Case {
    const char* what;
    std::vector<std::uint32_t> code;
    std::vector<dungeon::FogBlock> blocks;
  };
  const std::vector<Case> cases = {
      {"the default alone", head(), {}},
      {"a block with li texType", join({head(), block(3, 2, 1, 2, 3)}), {{3, 2, table(1), table(2), table(3)}}},
      {"a block with bne texType", join({head(), block(3, std::nullopt, 1, 2, 3)}),
       {{3, 0, table(1), table(2), table(3)}}},
      {"two blocks sharing a plain table", join({head(), block(1, 0, 4, 2, 3), block(2, 1, 4, 5, 0)}),
       {{1, 0, table(4), table(2), table(3)}, {2, 1, table(4), table(5), table(0)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Program p = fog_program(c.code);
    auto fog = dungeon::fog_blocks(p);
    ASSERT_TRUE(fog) << fog.error();
    EXPECT_EQ(fog->default_table, table(0));
    EXPECT_EQ(fog->blocks, c.blocks);
    placement::Blob blob;
    ASSERT_TRUE(dungeon::push_fog(p, *fog, blob));
    // The blob lists each table once in address order. For the two-block case the list 0, 4, 2, 3,
    // 4, 5, 0 becomes 0, 2, 3, 4, 5, which puts table 4 at index 3.
    std::vector<std::uint32_t> tables = {table(0)};
    for (const auto& b : c.blocks) tables.insert(tables.end(), {b.plain, b.minus4, b.get_bg});
    std::ranges::sort(tables);
    tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
    ASSERT_EQ(le::u32(blob.data()), tables.size());
    EXPECT_EQ(le::u32(blob.data() + 4), 10u);
    EXPECT_EQ(std::string(blob.begin() + 8, blob.begin() + 18), "fogDefault");
    EXPECT_EQ(le::u32(blob.data() + 18), table(0));
    // The first entry is a 4-byte name length at 4, ten name bytes at 8, the address at 18 and the
    // words from 22, so this is the last word of table 0.
    EXPECT_EQ(le::u32(blob.data() + 22 + 4 * 35), 35u);
    // Names differ in length, so the end of the list is found by walking it: length field, name,
    // address, 144 bytes of table.
    std::size_t at = 4;
    for (std::size_t k = 0; k < tables.size(); ++k) at += 4 + le::u32(blob.data() + at) + 4 + 144;
    // The default is written as an index into the list. It is 0 because table 0 has the lowest
    // address.
    EXPECT_EQ(le::u32(blob.data() + at), 0u);
    EXPECT_EQ(le::u32(blob.data() + at + 4), c.blocks.size());
    // After the default index and the block count, a block takes 14 bytes: clutType and texType as
    // one byte each, then three 4-byte table indices.
    EXPECT_EQ(blob.size(), at + 8 + 14 * c.blocks.size());
    if (c.blocks.size() == 2) {
      // Both blocks' plain tables are table 4, the list's fourth entry.
      EXPECT_EQ(le::u32(blob.data() + at + 10), 3u);
      // The second block begins at at + 22, 14 bytes after the first, and its plain index follows
      // the two type bytes.
      EXPECT_EQ(le::u32(blob.data() + at + 24), 3u);
      EXPECT_EQ(blob[at + 22], 2);
    }
  }
  // A table without a symbol is named from its address.
  const Program p = fog_program(join({head(), block(3, 2, 1, 2, 3)}));
  auto fog = dungeon::fog_blocks(p);
  ASSERT_TRUE(fog);
  placement::Blob blob;
  ASSERT_TRUE(dungeon::push_fog(p, *fog, blob));
  // Skips the table count and the whole first entry, whose name has ten letters. The name found
  // there is 12 bytes long: `fog_` and eight hex digits.
  const std::size_t second = 4 + 4 + 10 + 4 + 144;
  EXPECT_EQ(std::string(blob.begin() + second + 4, blob.begin() + second + 16), fmt::format("fog_{:08x}", table(1)));
}

TEST(DungeonFog, Failures) {
  const auto plain = [] { return store(table(1), Slot::kPlain); };
  const auto m4 = [] { return store(table(2), Slot::kMinus4); };
  const auto bg = [] { return store(table(3), Slot::kGetBg); };
  std::vector<std::uint32_t> wrong_index = head();
  wrong_index.back() = sw(kV0, 0x148, kS0);
  std::vector<std::uint32_t> last = head();
  // The store of 0x144 is now the final word. With ret = false nothing follows it, so there is no
  // next word to hold the default index.
  last.pop_back();
  std::vector<std::uint32_t> unread = head();
  unread[1] = nop();  // the low half never completes the address
  std::vector<std::uint32_t> beq_test = test_types(3, std::nullopt);
  // Word 5 is the texType branch in the short form of test_types(), the one comparing with $zero.
  beq_test[5] = beq(kV1, kZero, 30);
  std::vector<std::uint32_t> not_li = test_types(3, 1);
  not_li[1] = ori(kV0, kZero, 3);
  const auto at = [](std::size_t n) { return std::to_string(n); };
  // Positions in the messages count words from the start of the routine, so a block placed right
  // after head() begins at a.
  const std::size_t a = head().size();
  struct Case {
    const char* what;
    std::vector<std::uint32_t> code;
    std::string error;
    std::uint32_t size_of_2 = 144;
    bool ret = true;
  };
  const std::vector<Case> cases = {
      {"no fogParam store", {nop()}, "DUNGEON::DUNGEON: no fogParam store"},
      {"a default fogIndex from $v0", wrong_index, "DUNGEON::DUNGEON: the default fogIndex is not `sw $zero, 0x148($s0)`"},
      {"the default in the last word", last, "DUNGEON::DUNGEON: the default fogIndex is not `sw $zero, 0x148($s0)`", 144,
       false},
      {"an unread default", unread, "DUNGEON::DUNGEON: the default fogParam is unread"},
      {"tests 0x140, 0x144, 0x144",
       join({head(), test_types(1, 0), {lw(kV1, 0x144, kA0)}, plain(), m4(), bg()}),
       "DUNGEON::DUNGEON: the fog block's tests are not clutType, texType pairs"},
      {"0x140 alone", join({head(), {lw(kV1, 0x140, kA0), addiu(kV0, kZero, 1)}, plain(), m4(), bg()}),
       "DUNGEON::DUNGEON: the fog block's tests are not clutType, texType pairs"},
      {"a beq for texType", join({head(), beq_test, plain(), m4(), bg()}),
       "DUNGEON::DUNGEON: texType test at " + at(a + 4) + " not understood"},
      {"clutType without li", join({head(), not_li, plain(), m4(), bg()}),
       "DUNGEON::DUNGEON: clutType test at " + at(a) + " is not `li $v0, C`"},
      {"two plain stores", join({head(), test_types(1, 0), plain(), plain(), bg()}),
       "DUNGEON::DUNGEON: block at " + at(a) + " stores a table twice or unread"},
      {"no -4 store", join({head(), test_types(1, 0), plain(), bg()}), "DUNGEON::DUNGEON: block at " + at(a) + " lacks a table"},
      {"a 128-byte table", join({head(), test_types(1, 0), plain(), m4(), bg()}), "fogTwo: 128 bytes, expected 144", 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Program p = fog_program(c.code, c.size_of_2, c.ret);
    auto fog = dungeon::fog_blocks(p);
    placement::Blob blob;
    // Folds both steps into one result, so a case need not say whether decoding or writing refuses
    // it.
    auto pushed = fog ? dungeon::push_fog(p, *fog, blob) : dungeon::Result<void>(std::unexpected(fog.error()));
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error(), c.error);
  }
}

}  // namespace
}  // namespace tovel
