#pragma once
// A few MIPS instructions encoded by hand, for test programs that the emulator and the
// code scanners run over: enough to load addresses, store words and return.
//
//   using namespace tovel::test::mips;
//   std::vector<std::uint32_t> code = {lui(kV0, 0x0030), addiu(kV0, kV0, 0x1234), jr(kRa), nop()};
#include <cstdint>
#include <vector>

namespace tovel::test::mips {

inline constexpr std::uint32_t kZero = 0, kAt = 1, kV0 = 2, kV1 = 3, kA0 = 4, kA1 = 5, kSp = 29, kRa = 31;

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
constexpr std::uint32_t nop() { return 0; }

// The high half that lui loads for an address that addiu then completes: addiu adds its
// immediate sign-extended, so a low half of 0x8000 or more borrows one from the high.
constexpr std::uint32_t hi(std::uint32_t address) { return ((address + 0x8000) >> 16) & 0xFFFF; }
constexpr std::int32_t lo(std::uint32_t address) { return static_cast<std::int16_t>(address & 0xFFFF); }

// lui rt, hi(address); addiu rt, rt, lo(address).
inline void load_address(std::vector<std::uint32_t>& code, std::uint32_t rt, std::uint32_t address) {
  code.push_back(lui(rt, hi(address)));
  code.push_back(addiu(rt, rt, lo(address)));
}

}  // namespace tovel::test::mips
