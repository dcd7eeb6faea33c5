#pragma once
// Comparing code across volumes. The same function compiles to almost the same words in
// every volume; what moves are the absolute addresses (call targets, the halves of global
// addresses, gp offsets) and, in edited functions, a few instructions. The normal form
// clears the first, the shape tokens forgive the second, and the matching blocks, the
// similarity and the alignment measure and pair what is left.
//
//   auto pairs = tovel::xfer::align(source_words, target_words);
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovel/gen/xfer_code.h"

namespace tovel::xfer {

// A copy of the words with every address-dependent field cleared: immediates of address
// forms through gp or a register that holds a lui's upper half, jump targets, lui halves.
std::vector<std::uint32_t> normalise(std::span<const std::uint32_t> words);
// Hashes a run of words, such as a normal form, for the maps keyed by code.
struct WordsHash {
  std::size_t operator()(const std::vector<std::uint32_t>& w) const {
    std::size_t h = w.size();
    for (std::uint32_t x : w) h ^= x + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
  }
};
// One token per nonzero word: the operation alone, without registers or immediates.
std::vector<std::uint32_t> shape_tokens(std::span<const std::uint32_t> words);

// a[i, i + size) equals b[j, j + size).
struct MatchingBlock {
  std::size_t i = 0;
  std::size_t j = 0;
  std::size_t size = 0;

  bool operator==(const MatchingBlock&) const = default;
};
// The common runs of the two sequences, found longest first and recursively on either
// side, ascending, adjacent runs merged, ending with (len a, len b, 0).
std::vector<MatchingBlock> matching_blocks(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b);

// A volume-1 function being placed: its address and size in bytes.
struct SourceFunction {
  std::uint32_t address = 0;
  std::uint32_t size = 0;
};

// The scores of one set of source functions against one set of target starts, each
// pair computed once.
struct SimilarityContext {
  const ProgramCode& source;
  std::vector<SourceFunction> functions;
  const ProgramCode& target;
  std::vector<std::uint32_t> candidates;
  // Every discovered target start, ascending: a target function runs to the next one.
  std::span<const std::uint32_t> starts;
  std::unordered_map<std::uint64_t, double> memo = {};
};
// The score in [0, 1] of functions[s] against candidates[t].
double similarity(SimilarityContext& context, std::size_t s, std::size_t t);

// Which source instruction is which target instruction, as (source, target) indexes.
std::vector<std::pair<std::size_t, std::size_t>> align(std::span<const std::uint32_t> source,
                                                       std::span<const std::uint32_t> target);

}  // namespace tovel::xfer
