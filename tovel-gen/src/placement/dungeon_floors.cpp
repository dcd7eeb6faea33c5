/*
 * Finds how many floors a dungeon gets by following constants through machine code. floor_count
 * looks at how Generate first fills $s0: a literal is the answer itself, while a load means the
 * count lives in a field, and constructor_count then looks for what the constructor stores. The
 * result is a default plus, at most, one count tied to a particular code. push_floor_count writes
 * the default, the number of exceptions and the exceptions.
 */
#include "tovel/gen/placement/dungeon_floors.h"

#include <array>
#include <optional>

namespace tovel::dungeon {

namespace {

constexpr std::uint32_t kS0 = 16;

std::int32_t signed16(std::uint32_t w) { return static_cast<std::int16_t>(w & 0xFFFF); }

// The constructor's stores of constants: the first is the default; a bne comparing with a
// known constant then names the code whose count the next known store sets.
Result<FloorCount> constructor_count(const Program& program) {
  auto code = function_code(program, "__ct__7DUNGEONFi");
  if (!code) return std::unexpected(code.error());
  std::array<std::optional<std::int32_t>, 32> known{};
  std::optional<std::int32_t> pending;
  bool seen = false;
  FloorCount out;
  // Walks the words in address order without following branches. For li 5, sw, li 7, bne, li 3,
  // sw, the first store makes 5 the default, the bne makes 7 pending, and the last store records 3
  // floors for code 7 and ends the walk.
  for (std::uint32_t w : code->words) {
    const std::uint32_t op = w >> 26, rs = (w >> 21) & 31, rt = (w >> 16) & 31, rd = (w >> 11) & 31;
    if (op == 9 && rs == 0) {
      known[rt] = signed16(w);
    } else if (op == 43) {
      // A store of an unknown register is passed over and leaves a pending code waiting for the
      // next known store.
      if (!known[rt]) continue;
      if (!seen) {
        out.floors = *known[rt];
        seen = true;
      } else if (pending) {
        out.by_code[*pending] = *known[rt];
        break;
      }
      pending.reset();
    } else if (op == 5) {
      if (!seen) continue;
      if (known[rt])
        pending = known[rt];
      else if (known[rs])
        pending = known[rs];
    } else if (op == 0) {
      // Register-form instructions overwrite rd, so its constant is forgotten; jr and jalr are
      // exempt. The branch below does the same for rt after immediates and loads, including an
      // addiu whose source is not $zero.
      if ((w & 0x3E) != 8) known[rd].reset();
    } else if ((op >= 8 && op <= 15) || (op >= 32 && op <= 39) || op == 55) {
      known[rt].reset();
    }
  }
  if (!seen) return std::unexpected("DUNGEON::DUNGEON: no floor count");
  return out;
}

}  // namespace

Result<FloorCount> floor_count(const Program& program) {
  auto code = function_code(program, "Generate__7DUNGEONFv");
  if (!code) return std::unexpected(code.error());
  for (std::uint32_t w : code->words) {
    // Words whose rt field is not $s0 cannot be the li or lw looked for, and the first of either
    // kind decides.
    if (((w >> 16) & 31) != kS0) continue;
    const std::uint32_t op = w >> 26;
    if (op == 9 && ((w >> 21) & 31) == 0) return FloorCount{static_cast<std::int32_t>(w & 0xFFFF), {}};
    if (op == 35) return constructor_count(program);
  }
  return std::unexpected("Generate: no floor count");
}

void push_floor_count(const FloorCount& count, placement::Blob& blob) {
  placement::push_u32(blob, static_cast<std::uint32_t>(count.floors));
  placement::push_u32(blob, static_cast<std::uint32_t>(count.by_code.size()));
  for (const auto& [code, floors] : count.by_code) {
    placement::push_u32(blob, static_cast<std::uint32_t>(code));
    placement::push_u32(blob, static_cast<std::uint32_t>(floors));
  }
}

}  // namespace tovel::dungeon
