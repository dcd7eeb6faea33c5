/*
 * Builds R5900 instruction words as compile-time constants and stores them in a Machine's RAM, so
 * that a test can run them through Machine::call. The named helpers fill in the fields of two
 * general encoders, r_type and i_type, apart from the jumps, which pack their own target. Their
 * arguments are register numbers, for which the enum gives names.
 */
#pragma once
// Instruction words for the hand-written test routines.
#include <cstdint>
#include <vector>

#include "tovel/eemu/machine.h"

namespace tovel::eemu::asm_ {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

// Where the hand-written routines and their data are placed.
constexpr u32 kCode = 0x00100000;
constexpr u32 kData = 0x00200000;

// The fields are not masked, so an argument wider than its field would spill into the next one.
constexpr u32 r_type(u32 op, u32 rs, u32 rt, u32 rd, u32 sa, u32 funct) {
  return (op << 26) | (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
}
constexpr u32 i_type(u32 op, u32 rs, u32 rt, std::int32_t imm) {
  // The mask keeps a negative immediate out of the upper fields: -4 is stored as 0xFFFC.
  return (op << 26) | (rs << 21) | (rt << 16) | (static_cast<u32>(imm) & 0xFFFF);
}
constexpr u32 special(u32 rs, u32 rt, u32 rd, u32 funct, u32 sa = 0) { return r_type(0, rs, rt, rd, sa, funct); }
constexpr u32 mmi(u32 rs, u32 rt, u32 rd, u32 funct, u32 sa = 0) { return r_type(0x1C, rs, rt, rd, sa, funct); }

constexpr u32 kNop = 0;
constexpr u32 jr(u32 rs) { return special(rs, 0, 0, 0x08); }
constexpr u32 jalr(u32 rs, u32 rd = 31) { return special(rs, 0, rd, 0x09); }
// The target is stored as a word index, so its low two bits are lost: j(0x00100000) is 0x08040000.
constexpr u32 j(u32 target) { return (2u << 26) | ((target >> 2) & 0x03FFFFFF); }
constexpr u32 jal(u32 target) { return (3u << 26) | ((target >> 2) & 0x03FFFFFF); }
constexpr u32 addiu(u32 rt, u32 rs, std::int32_t imm) { return i_type(0x09, rs, rt, imm); }
constexpr u32 lui(u32 rt, u32 imm) { return i_type(0x0F, 0, rt, static_cast<std::int32_t>(imm)); }
constexpr u32 ori(u32 rt, u32 rs, u32 imm) { return i_type(0x0D, rs, rt, static_cast<std::int32_t>(imm)); }
constexpr u32 lw(u32 rt, std::int32_t off, u32 base) { return i_type(0x23, base, rt, off); }
constexpr u32 sw(u32 rt, std::int32_t off, u32 base) { return i_type(0x2B, base, rt, off); }
constexpr u32 sd(u32 rt, std::int32_t off, u32 base) { return i_type(0x3F, base, rt, off); }
constexpr u32 lq(u32 rt, std::int32_t off, u32 base) { return i_type(0x1E, base, rt, off); }
constexpr u32 sq(u32 rt, std::int32_t off, u32 base) { return i_type(0x1F, base, rt, off); }
constexpr u32 lwc1(u32 ft, std::int32_t off, u32 base) { return i_type(0x31, base, ft, off); }
constexpr u32 swc1(u32 ft, std::int32_t off, u32 base) { return i_type(0x39, base, ft, off); }
constexpr u32 lqc2(u32 ft, std::int32_t off, u32 base) { return i_type(0x36, base, ft, off); }
constexpr u32 sqc2(u32 ft, std::int32_t off, u32 base) { return i_type(0x3E, base, ft, off); }
// Branch distances count instructions from the delay slot: 3 lands four words after the branch
// itself.
constexpr u32 beq(u32 rs, u32 rt, std::int32_t words) { return i_type(0x04, rs, rt, words); }
constexpr u32 bne(u32 rs, u32 rt, std::int32_t words) { return i_type(0x05, rs, rt, words); }
constexpr u32 beql(u32 rs, u32 rt, std::int32_t words) { return i_type(0x14, rs, rt, words); }
// The arguments follow the order of the bit fields, so the destination fd comes third, in the
// place r_type calls sa.
constexpr u32 cop1_s(u32 ft, u32 fs, u32 fd, u32 funct) { return r_type(0x11, 0x10, ft, fs, fd, funct); }
constexpr u32 mfc1(u32 rt, u32 fs) { return r_type(0x11, 0x00, rt, fs, 0, 0); }
constexpr u32 cfc1(u32 rt, u32 fs) { return r_type(0x11, 0x02, rt, fs, 0, 0); }

// Registers by their usual names.
enum : u32 { zero = 0, at = 1, v0 = 2, v1 = 3, a0 = 4, a1 = 5, a2 = 6, a3 = 7, t0 = 8, t1 = 9, t2 = 10,
             t3 = 11, t4 = 12, t5 = 13, s0 = 16, s1 = 17, gp = 28, sp = 29, ra = 31 };

// Writes `code` at `at_addr` and returns that address.
inline u32 place(Machine& m, u32 at_addr, const std::vector<u32>& code) {
  // The write result is dropped, so a routine placed beyond the RAM would go unnoticed here.
  for (std::size_t i = 0; i < code.size(); ++i) (void)m.write_u32(at_addr + static_cast<u32>(4 * i), code[i]);
  return at_addr;
}

}  // namespace tovel::eemu::asm_
