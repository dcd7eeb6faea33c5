#pragma once
// The final boss names every look it asks for by one 32-bit effect code: byte 0 the kind
// (0 to 20), byte 1 the variant, byte 2 the sub-variant, byte 3 zero. The battle sends a
// code with command 22 and the effect engine's final-boss module turns it into the
// records to build through `effect_rows`, which lives here beside the boss code that
// picks the codes.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace tovel::battle::zenthra {

// The final boss's effect data is keyed by the console addresses of its fourteen tables,
// in index order 0 to 6: a record lies at key + row × 56, a member at key + row × 32.
inline constexpr std::array<std::uint32_t, 7> kRecordTables{0x5F0DB0u, 0x5F13D0u, 0x5F0B30u, 0x5F0620u,
                                                            0x5F0910u, 0x5EF060u, 0x5EF9F0u};
inline constexpr std::array<std::uint32_t, 7> kMemberTables{0x5F14E0u, 0x5F1440u, 0x5F0D30u, 0x5F07B0u,
                                                            0x5F0AD0u, 0x5EF6F0u, 0x5EFD00u};
inline constexpr std::uint32_t kRecordBytes = 56, kMemberBytes = 32;

// What a code builds: its main record and up to three members, one sub-element each.
struct EffectRows {
  std::array<std::uint8_t, 3> members{};
  std::uint8_t member_count = 0;
  std::uint8_t record_row = 0, record_table = 0, member_table = 0;
  // Handed to the started effect unchanged.
  std::uint8_t flag = 0;

  std::span<const std::uint8_t> member_rows() const { return {members.data(), member_count}; }
  bool operator==(const EffectRows&) const = default;
};

constexpr std::uint32_t effect_code(std::uint8_t kind, std::uint8_t variant = 0, std::uint8_t sub = 0) {
  return kind | static_cast<std::uint32_t>(variant) << 8 | static_cast<std::uint32_t>(sub) << 16;
}
// The codes the fights build from a selector.
constexpr std::uint32_t selector_code(std::uint32_t selector, std::uint8_t kind) { return selector * 256u + kind; }

// The catalogue; none for a code it has no row for (a kind past 20, a variant past kind
// 18's 3, 19's 16 or 20's 4, or a nonzero top byte). Rows built from the variant or
// sub-variant (v + 7, s + 28) wrap at 256 and are the effect engine's to check.
std::optional<EffectRows> effect_rows(std::uint32_t code);

}  // namespace tovel::battle::zenthra
