#pragma once
// What paired functions say about the rest. Once a volume-1 function is known to be a
// function of the stripped volume, their instructions pair up, and every call and every
// address the source body uses names where the same callee or global lives there. The
// votes keep those statements; a symbol whose votes all name one address is carried.
// Switches reach their cases through tables the alignment often loses, so the case
// tables are read and the first call of each case paired directly.
//
//   auto votes = tovel::xfer::pair_votes(*source, *target, pairs);
//   for (const auto& u : tovel::xfer::unanimous(votes.callees)) ...
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "tovel/gen/syms.h"
#include "tovel/gen/xfer_code.h"
#include "tovel/gen/xfer_exact.h"

namespace tovel::xfer {

// One switch table's entries in table order: an instruction index within the function,
// or none for a word that points elsewhere.
using JumpTable = std::vector<std::optional<std::size_t>>;
// The tables of the function at `address`, in the order of their jr instructions.
std::vector<JumpTable> jump_tables(const Program& program, std::uint32_t address,
                                   std::span<const std::uint32_t> words);

// A volume-1 symbol: name, address, size.
using SymbolKey = std::tuple<std::string, std::uint32_t, std::uint32_t>;
// Candidate target addresses per symbol, the symbols in the order first seen.
using VoteTable = syms::InsertionOrderedMap<SymbolKey, std::unordered_map<std::uint32_t, std::uint32_t>>;

struct Votes {
  VoteTable callees;
  VoteTable globals;
};
Votes pair_votes(const ProgramCode& source, const ProgramCode& target, std::span<const FunctionPair> pairs);

struct Unanimous {
  std::string name;
  std::uint32_t address = 0;
  std::uint32_t size = 0;
  std::uint32_t target = 0;

  bool operator==(const Unanimous&) const = default;
};
// The symbols, in first-seen order, whose votes all name one address.
std::vector<Unanimous> unanimous(const VoteTable& table);

}  // namespace tovel::xfer
