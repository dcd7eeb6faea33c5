#pragma once
// The code idioms the table readers look for in the console's MIPS code: instruction
// fields, calls, the lui/addiu pairs that build a table's address, and carrying a
// volume-1 address to the volume being read.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovel/gen/volume.h"

namespace tovel::mips {

inline constexpr std::uint32_t kJrRa = 0x03e00008;
inline constexpr std::uint32_t kOpJal = 3;
inline constexpr std::uint32_t kOpAddiu = 9;
inline constexpr std::uint32_t kOpLui = 15;
// The registers and opcodes the readers name, by their numbers in the instruction word.
inline constexpr std::uint32_t kAt = 1, kV0 = 2, kV1 = 3, kA0 = 4, kA1 = 5, kGp = 28;
inline constexpr std::uint32_t kOpSpecial = 0, kOpBeq = 4, kOpBne = 5, kOpAddi = 8, kOpSlti = 10, kOpSltiu = 11,
                               kOpLb = 0x20, kOpLw = 0x23, kOpLbu = 0x24;

constexpr std::uint32_t opcode(std::uint32_t w) { return w >> 26; }
constexpr std::uint32_t rs(std::uint32_t w) { return (w >> 21) & 31; }
constexpr std::uint32_t rt(std::uint32_t w) { return (w >> 16) & 31; }
constexpr std::uint32_t imm(std::uint32_t w) { return w & 0xFFFF; }
constexpr std::int32_t simm(std::uint32_t w) { return static_cast<std::int16_t>(w & 0xFFFF); }
constexpr bool is_jal(std::uint32_t w) { return opcode(w) == kOpJal; }
constexpr std::uint32_t jal_target(std::uint32_t pc, std::uint32_t w) {
  return ((pc + 4) & 0xF0000000u) | ((w & 0x03FFFFFFu) << 2);
}
// (hi << 16) + the sign-extended lo, when `lui` loads a register that `addiu` adds to.
constexpr std::optional<std::uint32_t> lui_addiu(std::uint32_t lui, std::uint32_t addiu) {
  if (opcode(lui) != kOpLui || opcode(addiu) != kOpAddiu || rt(lui) != rs(addiu)) return std::nullopt;
  return (imm(lui) << 16) + static_cast<std::uint32_t>(simm(addiu));
}

// Every (hi << 16) + lo of a lui rX, hi followed by an addiu rX, rX, lo among the
// indices [first, end), in index order (wrapping at 32 bits).
std::vector<std::uint32_t> lui_addiu_addresses(std::span<const std::uint32_t> words, std::size_t first,
                                               std::size_t end);

}  // namespace tovel::mips

namespace tovel::codescan {

// "{VOL}: find (Saltwhirl 0x{address:08x}) not found: give it a finder".
std::string not_found(std::uint8_t volume, std::uint32_t address);
// A volume-1 address of the handle's module carried to its volume, or the message above.
std::expected<std::uint32_t, std::string> carry(const ProgramHandle& h, std::uint32_t address);
// The symbol that starts exactly at the address, or "no function starts at 0x{:08x}".
std::expected<const Symbol*, std::string> function_at(const ProgramHandle& h, std::uint32_t address);
// `count` words from the address; the program's read error past a loaded segment.
std::expected<std::vector<std::uint32_t>, std::string> words(const ProgramHandle& h, std::uint32_t address,
                                                             std::uint32_t count);
// The targets of a function's calls to addresses where no named symbol starts, in order.
std::expected<std::vector<std::uint32_t>, std::string> unnamed_calls(const ProgramHandle& h, const Symbol& function);
// How far into a function the table scans look for the pair of words that builds an address.
inline constexpr std::uint32_t kPrologueWords = 64;
// The first kPrologueWords + 1 words of a function (the last one only completes a pair),
// zero past the end of the segment that holds it; the read error when not even the first
// word reads.
std::expected<std::vector<std::uint32_t>, std::string> prologue(const ProgramHandle& h, std::uint32_t function);
// The first table address a function builds within its first 64 words, up to jr ra, or
// "0x{function:08x} builds no table".
std::expected<std::uint32_t, std::string> first_table(const ProgramHandle& h, std::uint32_t function);
// What each of a jump table's `count` cases loads into $v0 with its first word
// (`li $v0, n`), `otherwise` for a case that begins otherwise; the read error of the
// table or of a case.
std::expected<std::vector<std::int32_t>, std::string> case_constants(const ProgramHandle& h, std::uint32_t table,
                                                                     std::uint32_t count, std::int32_t otherwise);

}  // namespace tovel::codescan
