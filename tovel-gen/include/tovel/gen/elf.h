/*
 * Compile-time constants for walking a 32-bit ELF image: codes to compare with header, symbol and
 * relocation fields, then record sizes for stepping through its tables.
 */
#pragma once
// The few ELF32 numbers the program model reads: section and segment types, symbol
// kinds and the MIPS relocation types of the console's executables.
#include <cstdint>

namespace tovel::elf {

inline constexpr std::uint16_t kMachineMips = 8;

inline constexpr std::uint32_t kPtLoad = 1;

inline constexpr std::uint32_t kShtNull = 0;
inline constexpr std::uint32_t kShtProgbits = 1;
inline constexpr std::uint32_t kShtSymtab = 2;
inline constexpr std::uint32_t kShtStrtab = 3;
// Takes up memory but no file bytes, so its contents are zeros.
inline constexpr std::uint32_t kShtNobits = 8;
inline constexpr std::uint32_t kShtRel = 9;
inline constexpr std::uint32_t kShtMipsReginfo = 0x70000006;

inline constexpr std::uint32_t kShfWrite = 1;
inline constexpr std::uint32_t kShfAlloc = 2;
inline constexpr std::uint32_t kShfExecinstr = 4;

inline constexpr std::uint16_t kShnUndef = 0;
// Indices from here up, kShnAbs and kShnCommon among them, are not section table entries.
inline constexpr std::uint16_t kShnLoreserve = 0xFF00;
inline constexpr std::uint16_t kShnAbs = 0xFFF1;
inline constexpr std::uint16_t kShnCommon = 0xFFF2;

inline constexpr std::uint8_t kSttNotype = 0;
inline constexpr std::uint8_t kSttObject = 1;
inline constexpr std::uint8_t kSttFunc = 2;
inline constexpr std::uint8_t kSttSection = 3;
inline constexpr std::uint8_t kSttFile = 4;

// The binding shares a byte with the kind, in the upper four bits: 0x12 is a global function.
inline constexpr std::uint8_t kStbLocal = 0;
inline constexpr std::uint8_t kStbGlobal = 1;

inline constexpr std::uint8_t kRMips32 = 2;
inline constexpr std::uint8_t kRMips26 = 4;
// The low half is sign-extended when added, so the high half rounds up: 0x0033fdb0 splits into
// 0x0034 and 0xfdb0.
inline constexpr std::uint8_t kRMipsHi16 = 5;
inline constexpr std::uint8_t kRMipsLo16 = 6;
inline constexpr std::uint8_t kRMipsGprel16 = 7;

inline constexpr std::uint32_t kEhdrSize = 52;
inline constexpr std::uint32_t kPhdrSize = 32;
inline constexpr std::uint32_t kShdrSize = 40;
inline constexpr std::uint32_t kSymSize = 16;
// Has no addend field; the addend sits in the word being relocated.
inline constexpr std::uint32_t kRelSize = 8;

}  // namespace tovel::elf
