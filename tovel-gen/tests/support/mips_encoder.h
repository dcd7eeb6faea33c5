#pragma once
// A few MIPS instructions encoded by hand, for test programs that the emulator and the
// code scanners run over: enough to load addresses, store words and return.
//
//   using namespace tovel::test::mips;
//   std::vector<std::uint32_t> code = {lui(kV0, 0x0030), addiu(kV0, kV0, 0x1234), jr(kRa), nop()};
#include <cstdint>
#include <vector>

namespace tovel::test::mips {

inline constexpr std::uint32_t kZero = 0, kAt = 1, kV0 = 2, kV1 = 3, kA0 = 4, kA1 = 5, kA2 = 6, kA3 = 7, kT0 = 8,
                               kT1 = 9, kT2 = 10, kT3 = 11, kT4 = 12, kT5 = 13, kT6 = 14, kT7 = 15, kS0 = 16,
                               kS1 = 17, kS2 = 18, kS3 = 19, kT9 = 25, kGp = 28, kSp = 29, kFp = 30, kRa = 31;

constexpr std::uint32_t itype(std::uint32_t op, std::uint32_t rs, std::uint32_t rt, std::uint32_t imm) {
  return (op << 26) | ((rs & 31) << 21) | ((rt & 31) << 16) | (imm & 0xFFFF);
}
constexpr std::uint32_t lui(std::uint32_t rt, std::uint32_t hi) { return itype(15, 0, rt, hi); }
constexpr std::uint32_t addiu(std::uint32_t rt, std::uint32_t rs, std::int32_t imm) {
  return itype(9, rs, rt, static_cast<std::uint32_t>(imm));
}
constexpr std::uint32_t ori(std::uint32_t rt, std::uint32_t rs, std::uint32_t imm) { return itype(13, rs, rt, imm); }
constexpr std::uint32_t sw(std::uint32_t rt, std::int32_t offset, std::uint32_t base) {
  return itype(43, base, rt, static_cast<std::uint32_t>(offset));
}
constexpr std::uint32_t lw(std::uint32_t rt, std::int32_t offset, std::uint32_t base) {
  return itype(35, base, rt, static_cast<std::uint32_t>(offset));
}
constexpr std::uint32_t jr(std::uint32_t rs) { return ((rs & 31) << 21) | 8; }
constexpr std::uint32_t jal(std::uint32_t target) { return (3u << 26) | ((target >> 2) & 0x03FFFFFF); }
constexpr std::uint32_t j(std::uint32_t target) { return (2u << 26) | ((target >> 2) & 0x03FFFFFF); }
constexpr std::uint32_t nop() { return 0; }

// Any load or store by its opcode (lb 32 … sd 63, lq 30, sq 31, lwc1 49, swc1 57), and the
// named ones the fixtures use most.
constexpr std::uint32_t mem(std::uint32_t op, std::uint32_t rt, std::int32_t offset, std::uint32_t base) {
  return itype(op, base, rt, static_cast<std::uint32_t>(offset));
}
constexpr std::uint32_t lb(std::uint32_t rt, std::int32_t o, std::uint32_t b) { return mem(32, rt, o, b); }
constexpr std::uint32_t lh(std::uint32_t rt, std::int32_t o, std::uint32_t b) { return mem(33, rt, o, b); }
constexpr std::uint32_t lbu(std::uint32_t rt, std::int32_t o, std::uint32_t b) { return mem(36, rt, o, b); }
constexpr std::uint32_t lhu(std::uint32_t rt, std::int32_t o, std::uint32_t b) { return mem(37, rt, o, b); }
constexpr std::uint32_t sb(std::uint32_t rt, std::int32_t o, std::uint32_t b) { return mem(40, rt, o, b); }
constexpr std::uint32_t sh(std::uint32_t rt, std::int32_t o, std::uint32_t b) { return mem(41, rt, o, b); }
constexpr std::uint32_t ld(std::uint32_t rt, std::int32_t o, std::uint32_t b) { return mem(55, rt, o, b); }
constexpr std::uint32_t sd(std::uint32_t rt, std::int32_t o, std::uint32_t b) { return mem(63, rt, o, b); }
constexpr std::uint32_t lq(std::uint32_t rt, std::int32_t o, std::uint32_t b) { return mem(30, rt, o, b); }
constexpr std::uint32_t sq(std::uint32_t rt, std::int32_t o, std::uint32_t b) { return mem(31, rt, o, b); }
constexpr std::uint32_t lwc1(std::uint32_t ft, std::int32_t o, std::uint32_t b) { return mem(49, ft, o, b); }
constexpr std::uint32_t swc1(std::uint32_t ft, std::int32_t o, std::uint32_t b) { return mem(57, ft, o, b); }

constexpr std::uint32_t andi(std::uint32_t rt, std::uint32_t rs, std::uint32_t imm) { return itype(12, rs, rt, imm); }
constexpr std::uint32_t sltiu(std::uint32_t rt, std::uint32_t rs, std::int32_t imm) {
  return itype(11, rs, rt, static_cast<std::uint32_t>(imm));
}
// Branches take their offset in instructions from the delay slot.
constexpr std::uint32_t beq(std::uint32_t rs, std::uint32_t rt, std::int32_t offset) {
  return itype(4, rs, rt, static_cast<std::uint32_t>(offset));
}
constexpr std::uint32_t bne(std::uint32_t rs, std::uint32_t rt, std::int32_t offset) {
  return itype(5, rs, rt, static_cast<std::uint32_t>(offset));
}
constexpr std::uint32_t b(std::int32_t offset) { return beq(kZero, kZero, offset); }

constexpr std::uint32_t rtype(std::uint32_t rs, std::uint32_t rt, std::uint32_t rd, std::uint32_t sa,
                              std::uint32_t funct) {
  return ((rs & 31) << 21) | ((rt & 31) << 16) | ((rd & 31) << 11) | ((sa & 31) << 6) | (funct & 63);
}
constexpr std::uint32_t addu(std::uint32_t rd, std::uint32_t rs, std::uint32_t rt) { return rtype(rs, rt, rd, 0, 33); }
constexpr std::uint32_t daddu(std::uint32_t rd, std::uint32_t rs, std::uint32_t rt) { return rtype(rs, rt, rd, 0, 45); }
constexpr std::uint32_t sll(std::uint32_t rd, std::uint32_t rt, std::uint32_t sa) { return rtype(0, rt, rd, sa, 0); }
constexpr std::uint32_t sra(std::uint32_t rd, std::uint32_t rt, std::uint32_t sa) { return rtype(0, rt, rd, sa, 3); }
constexpr std::uint32_t dsll32(std::uint32_t rd, std::uint32_t rt, std::uint32_t sa) { return rtype(0, rt, rd, sa, 60); }
constexpr std::uint32_t jalr(std::uint32_t rd, std::uint32_t rs) { return rtype(rs, 0, rd, 0, 9); }
// mtc1 rt, fs and sqrt.s fd, fs of the single-precision unit, as the assembler writes them.
constexpr std::uint32_t mtc1(std::uint32_t rt, std::uint32_t fs) {
  return (17u << 26) | (4u << 21) | ((rt & 31) << 16) | ((fs & 31) << 11);
}
constexpr std::uint32_t sqrt_s(std::uint32_t fd, std::uint32_t fs) {
  return (17u << 26) | (16u << 21) | ((fs & 31) << 11) | ((fd & 31) << 6) | 4;
}

// The high half that lui loads for an address that addiu then completes: addiu adds its
// immediate sign-extended, so a low half of 0x8000 or more borrows one from the high.
constexpr std::uint32_t hi(std::uint32_t address) { return ((address + 0x8000) >> 16) & 0xFFFF; }
constexpr std::int32_t lo(std::uint32_t address) { return static_cast<std::int16_t>(address & 0xFFFF); }

// The words as the little-endian bytes of a section.
inline std::vector<std::uint8_t> code_bytes(const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t w : words)
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
  return out;
}

// lui rt, hi(address); addiu rt, rt, lo(address).
inline void load_address(std::vector<std::uint32_t>& code, std::uint32_t rt, std::uint32_t address) {
  code.push_back(lui(rt, hi(address)));
  code.push_back(addiu(rt, rt, lo(address)));
}

}  // namespace tovel::test::mips
