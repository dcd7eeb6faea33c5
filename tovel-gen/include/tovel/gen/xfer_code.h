#pragma once
// A program's code as instruction words, and where its functions start. The stripped
// volumes keep no symbol saying where a function begins; the symbol recovery finds the
// starts by reading the instruction stream: the targets of calls, the first word after a
// return or a tail jump and its padding, and, tested harder, the first word after a loop.
//
//   auto code = tovel::xfer::program_code(1, "gcmn");
//   for (std::uint32_t start : tovel::xfer::discover_functions(*code)) ...
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <string_view>
#include <vector>

#include "tovel/gen/program.h"

namespace tovel::xfer {

// One program's code, word k at start + 4k. For the main executable the words are its
// main segment's file contents; for an overlay module its text, then its data, so that
// [code_end, end) holds the module's data and discovery stops at code_end.
struct ProgramCode {
  std::vector<std::uint32_t> words;
  std::shared_ptr<const Program> program;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t code_end = 0;
  // [first, last) of every data object the program names inside [start, code_end),
  // ascending: volume 1's objects, a stripped volume's carried ones once it has them.
  // Their words are no instructions, whatever they decode as.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> data;

  // The `count` words at the address when they all lie within [start, end), or within
  // [start, code_end) for code_at; none for an address off the word grid.
  std::optional<std::span<const std::uint32_t>> words_at(std::uint32_t address, std::size_t count) const;
  std::optional<std::span<const std::uint32_t>> code_at(std::uint32_t address, std::size_t count) const;
  // The instruction words, [start, code_end).
  std::span<const std::uint32_t> code() const;
};

// The code of (volume, module) from this thread's cache, read on first use. A program that
// cannot be had stops through volume::unloaded; a failed read of its own span stops with
// "{VOL}: its own span: {error}".
std::shared_ptr<const ProgramCode> program_code(std::uint8_t volume, std::optional<std::string_view> module);
// The same record made from a program at hand, uncached; the text of a failed read.
ProgramResult<ProgramCode> read_program_code(std::shared_ptr<const Program> program);

// Function starts, ascending, each once. A start found after a return is dropped again
// when the function before it reaches it: a branch of the code, a switch's table (a jump
// whose index is bounded, or whose entries all lie in the jumping function) or a loop of
// its own that branches back above it. Words of data objects count as no branches, and
// neither does a branch that passes a called function on its way.
std::vector<std::uint32_t> discover_functions(const ProgramCode& code);
// The first nonzero word after every unconditional b and at least one padding word, in
// code order.
std::vector<std::uint32_t> starts_after_b(const ProgramCode& code);

// A branch word: beq, bne, blez, bgtz, their likely forms, and the REGIMM branches.
constexpr bool is_branch(std::uint32_t w) {
  const std::uint32_t op = w >> 26;
  return (op >= 4 && op <= 7) || (op >= 20 && op <= 23) || (op == 1 && ((w >> 18) & 3) == 0);
}
// Where a branch at pc goes.
constexpr std::uint32_t branch_target(std::uint32_t pc, std::uint32_t w) {
  return pc + 4 + (static_cast<std::uint32_t>(static_cast<std::int16_t>(w & 0xFFFF)) << 2);
}

}  // namespace tovel::xfer
