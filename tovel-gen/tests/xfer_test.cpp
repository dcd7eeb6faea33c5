// The addresses a run of code builds: each example and edge case as one row.
#include "tovel/gen/xfer.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include <fmt/format.h>

#include "mips_encoder.h"

namespace tovel {
namespace {

using namespace test::mips;
using xfer::BuiltAddress;
using BuiltList = std::vector<BuiltAddress>;

// Each row gives a run of words, a gp value and the pairs expected back, where a pair holds the
// index of a word in the run and the address that word forms. The result is compared as an ordered
// list, so a row has to list its pairs by rising index.
TEST(Xfer, BuildsTheAddressesTheCodeForms) {
  constexpr std::uint32_t kHi = 0x0046;  // upper half 0x00460000
  // Only loads and stores off r28 see this value: with offset -8 the address is 0x00500000 - 8 =
  // 0x004FFFF8, and the lui to r28 in the same row has no say.
  constexpr std::uint32_t kGpValue = 0x00500000;
  struct Case {
    const char* name;
    std::vector<std::uint32_t> code;
    // Empty and 0 both mean that r28 gets no fixed value; it then forms addresses only after a
    // lui, like other registers.
    std::optional<std::uint32_t> gp;
    BuiltList want;
  } cases[] = {
      {"an empty run", {}, std::nullopt, {}},
      {"addiu into another register keeps the source's half",
       {lui(kA0, kHi), addiu(kA1, kA0, 0x10), addiu(kV0, kA1, 4), addiu(kV0, kA0, 0x20)}, std::nullopt,
       {{1, 0x00460010}, {3, 0x00460020}}},
      {"lw through its own base forgets it", {lui(kT0, kHi), lw(kT0, 8, kT0), lw(kV0, 8, kT0)}, std::nullopt,
       {{1, 0x00460008}}},
      {"ori ors and keeps its own half", {lui(kAt, kHi), ori(kAt, kAt, 0x8000), ori(kV0, kAt, 4)}, std::nullopt,
       {{1, 0x00468000}, {2, 0x00460004}}},
      {"addiu to itself keeps the bare half", {lui(kT0, kHi), addiu(kT0, kT0, 0x10), addiu(kV0, kT0, 0x20)},
       std::nullopt, {{1, 0x00460010}, {2, 0x00460020}}},
      {"a gp load whatever the table holds", {lui(kGp, 0x0010), lw(kA0, -8, kGp)}, kGpValue, {{1, 0x004FFFF8}}},
      {"no lui in the run", {addiu(kA0, kA1, 4), lw(kV0, 0, kT0), sw(kV0, 0, kT0)}, std::nullopt, {}},
      {"a gp of 0 is an ordinary register", {lui(kGp, kHi), lw(kA0, 4, kGp)}, 0u, {{1, 0x00460004}}},
      {"a gp of 0 without lui", {lw(kA0, 4, kGp)}, 0u, {}},
      {"no gp and no lui to r28", {lw(kA0, 4, kGp)}, std::nullopt, {}},
      {"no gp but a lui to r28", {lui(kGp, kHi), lw(kA0, 4, kGp)}, std::nullopt, {{1, 0x00460004}}},
      {"stores keep both halves", {lui(kT0, kHi), lui(kA0, 0x0047), sw(kA0, 4, kT0), sw(kT0, 8, kA0), sb(kA0, 1, kT0)},
       std::nullopt, {{2, 0x00460004}, {3, 0x00470008}, {4, 0x00460001}}},
      {"addu forgets its destination", {lui(kT0, kHi), addu(kT0, kA0, kA1), lw(kV0, 0, kT0)}, std::nullopt, {}},
      {"jalr keeps its link register", {lui(kRa, kHi), jalr(kRa, kT9), lw(kV0, 0, kRa)}, std::nullopt,
       {{2, 0x00460000}}},
      {"jr keeps what it names", {lui(kT9, kHi), jr(kT9), addiu(kV0, kT9, 4)}, std::nullopt, {{2, 0x00460004}}},
      {"andi changes nothing", {lui(kT0, kHi), andi(kT0, kT0, 0xFF), lw(kV0, 4, kT0)}, std::nullopt,
       {{2, 0x00460004}}},
      {"a negative immediate lowers the address", {lui(kT0, kHi), addiu(kV0, kT0, -32)}, std::nullopt,
       {{1, 0x0045FFE0}}},
      {"ori of 0x8000 adds", {lui(kT0, kHi), ori(kV0, kT0, 0x8000)}, std::nullopt, {{1, 0x00468000}}},
      {"addiu of 0x8000 subtracts", {lui(kT0, kHi), addiu(kV0, kT0, -0x8000)}, std::nullopt, {{1, 0x00458000}}},
      {"a later lui replaces the half", {lui(kT0, kHi), lui(kT0, 0x0048), lw(kV0, 0, kT0)}, std::nullopt,
       {{2, 0x00480000}}},
      {"sums wrap at 32 bits", {lui(kT0, 0xFFFF), addiu(kV0, kT0, 0x7FFF), lw(kV0, 0x10, kGp)}, 0xFFFFFFF8u,
       {{1, 0xFFFF7FFF}, {2, 0x00000008}}},
      {"branches, calls and other writes change nothing",
       {lui(kT0, kHi), beq(kA0, kZero, 4), jal(0x00100000), sltiu(kT0, kT0, 5), lw(kV0, 4, kT0)}, std::nullopt,
       {{4, 0x00460004}}},
      {"every width of load and store forms",
       {lui(kT0, kHi), lb(kV0, 1, kT0), lh(kV0, 2, kT0), lbu(kV0, 3, kT0), lhu(kV0, 4, kT0), sh(kV0, 5, kT0),
        ld(kV0, 6, kT0), sd(kV0, 7, kT0), lq(kV0, 8, kT0), sq(kV0, 9, kT0), lwc1(0, 10, kT0), swc1(0, 11, kT0),
        mem(25, kV1, 12, kT0), mem(39, kV0, 13, kT0), mem(54, 0, 14, kT0), mem(62, 0, 15, kT0)},
       std::nullopt,
       {{1, 0x00460001}, {2, 0x00460002}, {3, 0x00460003}, {4, 0x00460004}, {5, 0x00460005}, {6, 0x00460006},
        {7, 0x00460007}, {8, 0x00460008}, {9, 0x00460009}, {10, 0x0046000A}, {11, 0x0046000B}, {12, 0x0046000C},
        {13, 0x0046000D}, {14, 0x0046000E}, {15, 0x0046000F}}},
      {"a load into the base register forgets it, a float load does not",
       {lui(kT0, kHi), lwc1(kT0, 4, kT0), lb(kT0, 8, kT0), lw(kV0, 0, kT0)}, std::nullopt,
       {{1, 0x00460004}, {2, 0x00460008}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto built = xfer::built_addresses(c.code, c.gp);
    EXPECT_EQ(BuiltList(built.begin(), built.end()), c.want);
    // Lookup by index has to agree with iteration over the same result.
    for (const BuiltAddress& e : c.want) EXPECT_EQ(built.at(e.index), e.address);
    // The bound is inclusive on purpose: the index one past the last word must also give no
    // address, and for the empty run that makes index 0 the one lookup tried.
    for (std::size_t i = 0; i <= c.code.size(); ++i)
      if (std::none_of(c.want.begin(), c.want.end(), [&](const BuiltAddress& e) { return e.index == i; })) {
        EXPECT_EQ(built.at(i), std::nullopt) << i;
      }
  }
}

// The scan's rules read one at a time, with a map per register, over random code: the
// scan, which folds them into arithmetic, must agree word for word.
std::map<std::size_t, std::uint32_t> reference(const std::vector<std::uint32_t>& words, std::optional<std::uint32_t> gp) {
  // Major opcodes that form an address from rs and the immediate: 9 is addiu, 13 ori, 25 daddiu,
  // the others loads and stores.
  const std::set<std::uint32_t> forming = {9,  13, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36, 37, 38,
                                           39, 40, 41, 42, 43, 44, 45, 46, 49, 54, 55, 57, 62, 63};
  // The loads that overwrite general register rt. Opcode 49, lwc1, is left out because its rt
  // names a float register, so the general register of that number keeps its half.
  const std::set<std::uint32_t> loads = {26, 27, 30, 32, 33, 34, 35, 36, 37, 38, 39, 55};
  // Holds the half last set by lui for each register; a missing key means that no half is known,
  // which differs from a half of 0.
  std::map<std::uint32_t, std::uint32_t> upper;
  std::map<std::size_t, std::uint32_t> out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint32_t w = words[i], op = w >> 26, rs = (w >> 21) & 31, rt = (w >> 16) & 31;
    // Sign extension in unsigned arithmetic lets one addition go both ways: 0xFFF8 becomes
    // 0xFFFFFFF8, and adding that lowers the address by 8, wrapping at 32 bits.
    const auto simm = static_cast<std::uint32_t>(static_cast<std::int16_t>(w & 0xFFFF));
    if (forming.contains(op)) {
      // A nonzero gp wins over a half recorded for r28, so this test must come before the lookup.
      if (gp && *gp != 0 && rs == 28) {
        out[i] = *gp + simm;
      } else if (upper.contains(rs)) {
        // ori takes its immediate without sign: over 0x00460000, 0x8000 gives 0x00468000 with ori
        // but 0x00458000 with addiu.
        out[i] = op == 13 ? (upper[rs] | (w & 0xFFFF)) : upper[rs] + simm;
      }
      // Forgetting comes after forming, because lw t0, 8(t0) still reads the old base. A load
      // drops rt even when it is the base, while addiu or ori onto its own register keeps the bare
      // half. Stores only read rt, so they drop nothing.
      if (loads.contains(op) || ((op == 9 || op == 13 || op == 25) && rt != rs)) upper.erase(rt);
    } else if (op == 15) {
      upper[rt] = (w & 0xFFFF) << 16;
    } else if (op == 0 && (w & 0x3E) != 8) {
      // Masking the low bit lets functions 8 and 9, jr and jalr, share one test; other register
      // operations forget rd, bits 11 to 15.
      upper.erase((w >> 11) & 31);
    }
  }
  return out;
}

TEST(Xfer, AgreesWithTheRulesOverRandomCode) {
  // The fixed seed makes a failure repeatable. The generator runs on across the three gp settings,
  // so each gets different words.
  std::mt19937 rng(21);
  // Opcodes weighted towards the ones the scan acts on, registers from a few, so that
  // pairs meet often.
  const std::uint32_t ops[] = {15, 15, 9, 13, 25, 35, 43, 32, 39, 30, 31, 49, 57, 54, 62, 55, 63, 0, 0, 12, 4, 3, 26, 46};
  for (const std::optional<std::uint32_t> gp : {std::optional<std::uint32_t>{}, std::optional<std::uint32_t>{0u},
                                                std::optional<std::uint32_t>{0x00500000u}}) {
    SCOPED_TRACE(gp ? fmt::format("gp 0x{:08x}", *gp) : std::string("no gp"));
    std::vector<std::uint32_t> words(20000);
    for (auto& w : words) {
      // Registers 26 to 31 take in both r28 and r31, so the gp rule and ordinary halves are both
      // exercised.
      const std::uint32_t op = ops[rng() % std::size(ops)], rs = 26 + rng() % 6, rt = 26 + rng() % 6;
      w = (op << 26) | (rs << 21) | (rt << 16) | (rng() & 0xFFFF);
      // For opcode 0 the low six bits are replaced by jr or jalr half the time and by addu
      // otherwise. rd keeps its random bits and ranges over all 32 registers, so most addu words
      // leave the six registers in play alone.
      if (op == 0) w = (w & ~0x3Fu) | (rng() % 2 ? 8 + rng() % 2 : 33);
    }
    const auto built = xfer::built_addresses(words, gp);
    std::map<std::size_t, std::uint32_t> got;
    for (const BuiltAddress& e : built) got[e.index] = e.address;
    EXPECT_EQ(got, reference(words, gp));
    // Guards against agreement over next to nothing: more than a tenth of the 20000 words must
    // form an address.
    EXPECT_GT(got.size(), 2000u);
  }
}

}  // namespace
}  // namespace tovel
