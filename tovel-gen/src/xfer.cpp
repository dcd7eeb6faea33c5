#include "tovel/gen/xfer.h"

#include <algorithm>
#include <array>

#include "tovel/data/fatal.h"
#include "tovel/gen/codescan.h"

namespace tovel::xfer {

namespace {

enum : std::uint8_t { kForm = 1, kLoad = 2, kArith = 4, kLui = 8, kSpecial = 16, kOri = 32 };

// What each opcode does to the scan: addiu, ori, daddiu and every load and store whose
// base register plus offset can finish an address; loads into a general register, after
// which what was there is gone; arithmetic that writes rt from rs, gone unless it adds to
// itself (addiu t0, t0, lo keeps the bare upper half the code goes on reusing).
constexpr std::array<std::uint8_t, 64> kOpcodes = [] {
  std::array<std::uint8_t, 64> t{};
  for (unsigned op : {9, 13, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 49, 54,
                      55, 57, 62, 63})
    t[op] |= kForm;
  for (unsigned op : {26, 27, 30, 32, 33, 34, 35, 36, 37, 38, 39, 55}) t[op] |= kLoad;
  for (unsigned op : {9, 13, 25}) t[op] |= kArith;
  t[13] |= kOri;
  t[mips::kOpLui] |= kLui;
  t[0] |= kSpecial;
  return t;
}();

using mips::kGp;

}  // namespace

std::optional<std::uint32_t> BuiltAddresses::at(std::size_t index) const {
  const BuiltAddress* it = std::lower_bound(begin(), end(), index,
                                            [](const BuiltAddress& e, std::size_t i) { return e.index < i; });
  if (it == end() || it->index != index) return std::nullopt;
  return it->address;
}

BuiltAddresses built_addresses(std::span<const std::uint32_t> words, std::optional<std::uint32_t> gp) {
  if (words.size() > (std::size_t{1} << 30)) fatal("built_addresses: a run longer than the address space");
  BuiltAddresses out;
  if (words.empty()) return out;
  out.entries_ = std::make_unique_for_overwrite<BuiltAddress[]>(words.size());
  BuiltAddress* slot = out.entries_.get();
  std::size_t n = 0;

  // The upper half each register holds, valid where its bit in `held` is set; entries 32
  // to 63 take the writes of words that load no upper half.
  std::array<std::uint32_t, 64> upper{};
  std::uint32_t held = 0;
  const std::uint32_t gp_on = gp && *gp != 0 ? 1 : 0;
  const std::uint32_t gp_value = gp.value_or(0);

  // Written as arithmetic on the word's flags, without branches: compiled code mixes its
  // kinds of instruction too freely for a predictor, and every word takes the same steps.
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint32_t w = words[i];
    const std::uint32_t f = kOpcodes[w >> 26];
    const std::uint32_t rs = mips::rs(w), rt = mips::rt(w), rd = (w >> 11) & 31;
    const std::uint32_t form = f & kForm;
    const std::uint32_t lo = static_cast<std::uint32_t>(mips::simm(w));
    const std::uint32_t ori = 0u - ((f / kOri) & 1);
    const std::uint32_t by_table = ((upper[rs] | mips::imm(w)) & ori) | ((upper[rs] + lo) & ~ori);
    const std::uint32_t by_gp = 0u - (gp_on & (rs == kGp ? 1u : 0u));
    slot[n] = {static_cast<std::uint32_t>(i), ((gp_value + lo) & by_gp) | (by_table & ~by_gp)};
    n += form & ((by_gp & 1) | ((held >> rs) & 1));

    // jr and jalr keep what they name: jalr's link register is the caller's business.
    const std::uint32_t forget_rt = form & (((f / kLoad) & 1) | ((f / kArith) & (rt != rs ? 1u : 0u)));
    const std::uint32_t forget_rd = ((f / kSpecial) & 1) & ((w & 0x3E) != 8 ? 1u : 0u);
    held &= ~((forget_rt << rt) | (forget_rd << rd));
    const std::uint32_t lui = (f / kLui) & 1;
    upper[rt | ((lui ^ 1) << 5)] = mips::imm(w) << 16;
    held |= lui << rt;
  }
  out.size_ = n;
  return out;
}

}  // namespace tovel::xfer
