#include "tovel/gen/xfer.h"

#include <algorithm>
#include <array>

#include "tovel/gen/codescan.h"

namespace tovel::xfer {

namespace {

constexpr std::uint64_t bits(std::initializer_list<unsigned> opcodes) {
  std::uint64_t m = 0;
  for (unsigned op : opcodes) m |= std::uint64_t{1} << op;
  return m;
}

// addiu, ori, daddiu and every load and store whose base register plus offset can finish
// an address.
constexpr std::uint64_t kForming =
    bits({9, 13, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 49, 54, 55, 57, 62, 63});
// Loads into a general register: what was there is gone.
constexpr std::uint64_t kLoads = bits({26, 27, 30, 32, 33, 34, 35, 36, 37, 38, 39, 55});
// Arithmetic that writes rt from rs: gone unless it adds to itself, where the code keeps
// reusing the bare upper half (addiu t0, t0, lo).
constexpr std::uint64_t kArith = bits({9, 13, 25});

constexpr std::uint32_t kGp = 28;
constexpr std::uint32_t kOpSpecial = 0;
constexpr std::uint32_t kOpOri = 13;

}  // namespace

std::optional<std::uint32_t> BuiltAddresses::at(std::size_t index) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), index,
                             [](const BuiltAddress& e, std::size_t i) { return e.index < i; });
  if (it == entries_.end() || it->index != index) return std::nullopt;
  return it->address;
}

BuiltAddresses built_addresses(std::span<const std::uint32_t> words, std::optional<std::uint32_t> gp) {
  BuiltAddresses out;
  // The upper half each register holds, valid where its bit in `held` is set.
  std::array<std::uint32_t, 32> upper{};
  std::uint32_t held = 0;
  const bool use_gp = gp && *gp != 0;
  const std::uint32_t gp_value = gp.value_or(0);

  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint32_t w = words[i];
    const std::uint32_t op = mips::opcode(w);
    const std::uint64_t opbit = std::uint64_t{1} << op;
    if (opbit & kForming) {
      const std::uint32_t rs = mips::rs(w), rt = mips::rt(w);
      if (use_gp && rs == kGp) {
        out.entries_.push_back({i, gp_value + static_cast<std::uint32_t>(mips::simm(w))});
      } else if (held & (1u << rs)) {
        const std::uint32_t a =
            op == kOpOri ? (upper[rs] | mips::imm(w)) : upper[rs] + static_cast<std::uint32_t>(mips::simm(w));
        out.entries_.push_back({i, a});
      }
      if ((opbit & kLoads) || ((opbit & kArith) && rt != rs)) held &= ~(1u << rt);
    } else if (op == mips::kOpLui) {
      const std::uint32_t rt = mips::rt(w);
      upper[rt] = mips::imm(w) << 16;
      held |= 1u << rt;
    } else if (op == kOpSpecial) {
      // jr and jalr keep what they name: jalr's link register is the caller's business.
      if ((w & 0x3E) != 8) held &= ~(1u << ((w >> 11) & 31));
    }
  }
  return out;
}

}  // namespace tovel::xfer
