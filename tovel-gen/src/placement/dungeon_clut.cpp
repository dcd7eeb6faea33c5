/*
 * Recovers five lists of `CLT_` names from the machine code of `SetClutList`. The code yields the
 * addresses of the name arrays and, separately, the constants that give their lengths; the two are
 * paired by position and the names read. `push_clut_lists` then writes each list behind its count.
 */
#include "tovel/gen/placement/dungeon_clut.h"

#include <optional>

#include <fmt/format.h>

namespace tovel::dungeon {

namespace {

bool is_clt(std::string_view name) { return name.size() >= 4 && name.starts_with("CLT_"); }

}  // namespace

// Looks at the first entry only. An unreadable pointer or name means "not a table" rather than an
// error, as many built addresses lead elsewhere.
bool is_clt_table(const Program& program, std::uint32_t address) {
  auto pointer = program.read_u32(address);
  return pointer && is_clt(read_name_or_empty(program, *pointer));
}

Result<ClutLists> set_clut_list(const Program& program) {
  auto code = function_code(program, "SetClutList__7DUNGEONFPc");
  if (!code) return std::unexpected(code.error());
  std::vector<std::uint32_t> arrays;
  for (const xfer::BuiltAddress& b : code->built)
    if (is_clt_table(program, b.address)) arrays.push_back(b.address);

  // addiu $s0..$s7, $zero, imm: the values of each register, registers in first-seen order.
  std::array<std::vector<std::uint32_t>, 8> values;
  std::vector<std::uint32_t> order;
  for (std::uint32_t w : code->words) {
    // The mask keeps the opcode, the source register and the top two bits of the target, which
    // limits it to $s0..$s7. For example 0x24110007 passes with r = 17 - 16 = 1 and the value 7.
    if ((w & 0xFFF80000u) != 0x24100000u) continue;
    const std::uint32_t r = ((w >> 16) & 31) - 16;
    if (values[r].empty()) order.push_back(r);
    values[r].push_back(w & 0xFFFF);
  }
  // The lengths are taken from the first register that is loaded exactly five times; its k-th
  // value belongs to the k-th array.
  std::optional<std::uint32_t> counts;
  for (std::uint32_t r : order)
    if (values[r].size() == 5) {
      counts = r;
      break;
    }
  if (arrays.size() != 5 || !counts)
    return std::unexpected(fmt::format("SetClutList: {} name arrays and {} counts, expected 5 of each",
                                       arrays.size(), counts ? 5 : 0));
  ClutLists lists;
  for (std::size_t k = 0; k < 5; ++k) {
    auto names = read_name_table(program, arrays[k], 0, values[*counts][k]);
    if (!names) return std::unexpected(names.error());
    // Checking each name catches a wrong pairing, where a length too large for its array would run
    // on into other pointers.
    for (const std::string& n : *names)
      if (!is_clt(n))
        return std::unexpected(
            fmt::format("SetClutList: the array at 0x{:08x} holds a name that is not a CLT_", arrays[k]));
    lists[k] = std::move(*names);
  }
  return lists;
}

void push_clut_lists(const ClutLists& lists, placement::Blob& blob) {
  for (const auto& list : lists) {
    placement::push_u32(blob, static_cast<std::uint32_t>(list.size()));
    for (const std::string& n : list) placement::push_bytes(blob, n);
  }
}

}  // namespace tovel::dungeon
