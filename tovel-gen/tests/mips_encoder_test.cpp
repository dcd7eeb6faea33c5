// The fixtures' instruction encoder against the real assembler: the same list through
// mipsel-linux-gnu-as -march=r5900 gives the same words (the 64-bit ABI, so that ld and sd stay
// single instructions).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "mips_assembler.h"
#include "mips_encoder.h"

namespace tovel {
namespace {

using namespace test::mips;

// Checks the encoder helpers against the real assembler, one instruction per table row. The rows'
// texts are joined into one source and assembled in a single call, and the resulting words are
// compared by position with the words the helpers built. Row order is therefore the link between
// the two sides: a text that assembled to two words would shift the comparison of each later row.
TEST(MipsEncoder, AgreesWithTheAssembler) {
  TOVEL_NEED_ASSEMBLER();
  struct Case {
    const char* text;
    // Built by the encoder helper. Its branches count instructions from the delay slot, while the
    // text counts bytes from the branch itself: .+20 is 4 + 4 * 4, so the helper gets 4, and .-8
    // is 4 - 3 * 4, so it gets -3.
    std::uint32_t word;
  } cases[] = {
      {"lui $v0, 0x0046", lui(kV0, 0x0046)},
      {"addiu $a1, $a0, -16", addiu(kA1, kA0, -16)},
      {"ori $at, $at, 0x8000", ori(kAt, kAt, 0x8000)},
      {"lb $v0, 1($t0)", lb(kV0, 1, kT0)},
      {"lh $v0, -2($t0)", lh(kV0, -2, kT0)},
      {"lw $v0, 8($gp)", lw(kV0, 8, kGp)},
      {"lbu $v0, 3($t0)", lbu(kV0, 3, kT0)},
      {"lhu $v0, 4($t0)", lhu(kV0, 4, kT0)},
      {"ld $v0, 16($sp)", ld(kV0, 16, kSp)},
      {"lq $v0, 32($sp)", lq(kV0, 32, kSp)},
      {"sb $v0, 1($t0)", sb(kV0, 1, kT0)},
      {"sh $v0, 2($t0)", sh(kV0, 2, kT0)},
      {"sw $ra, 12($sp)", sw(kRa, 12, kSp)},
      {"sd $s0, 16($sp)", sd(kS0, 16, kSp)},
      {"sq $s0, 32($sp)", sq(kS0, 32, kSp)},
      {"lwc1 $f12, 4($a0)", lwc1(12, 4, kA0)},
      {"swc1 $f0, 8($a0)", swc1(0, 8, kA0)},
      {"andi $t0, $t0, 0xff", andi(kT0, kT0, 0xFF)},
      {"sltiu $v0, $a0, 12", sltiu(kV0, kA0, 12)},
      {"beq $a0, $zero, .+20", beq(kA0, kZero, 4)},
      {"bne $a0, $v1, .-8", bne(kA0, kV1, -3)},
      {"b .+16", b(3)},
      {"jal 0x00100040", jal(0x00100040)},
      {"j 0x00100080", j(0x00100080)},
      {"jr $ra", jr(kRa)},
      {"jalr $ra, $t9", jalr(kRa, kT9)},
      {"addu $v0, $a0, $a1", addu(kV0, kA0, kA1)},
      {"daddu $v0, $a0, $zero", daddu(kV0, kA0, kZero)},
      {"sll $v0, $a1, 2", sll(kV0, kA1, 2)},
      {"sra $v0, $a0, 3", sra(kV0, kA0, 3)},
      {"dsll32 $v0, $a0, 0", dsll32(kV0, kA0, 0)},
      {"mtc1 $a0, $f12", mtc1(kA0, 12)},
      {"sqrt.s $f0, $f12", sqrt_s(0, 12)},
      {"nop", nop()},
  };
  std::string source;
  for (const Case& c : cases) source += fmt::format("{}\n", c.text);
  std::string error;
  // Fewer words than rows end the test with the assembler's message, before the loops index words.
  const auto words = test::assemble(source, error);
  // The section is padded to its alignment with nops.
  ASSERT_GE(words.size(), std::size(cases)) << error;
  for (std::size_t i = std::size(cases); i < words.size(); ++i) EXPECT_EQ(words[i], 0u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    // Compared as eight hex digits, so a mismatch prints instruction words instead of decimal
    // numbers.
    EXPECT_EQ(fmt::format("{:08x}", cases[i].word), fmt::format("{:08x}", words[i]));
  }
}

}  // namespace
}  // namespace tovel
