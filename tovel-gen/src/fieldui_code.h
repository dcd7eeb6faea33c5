#pragma once
// What the field UI group's code readers share: a function's words, found by carrying a
// volume-1 address to the volume.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "tovel/gen/codescan.h"

namespace tovel::manifest::fieldui {

// No routine the readers look at is longer; a symbol of any size reads no more.
inline constexpr std::uint32_t kMaxFunctionWords = 16384;

struct Function {
  std::uint32_t address = 0;
  std::vector<std::uint32_t> words;
};

// The function that starts at the carried address, with its words.
inline std::expected<Function, std::string> function_words(const ProgramHandle& h, std::uint32_t volume1_address) {
  auto at = codescan::carry(h, volume1_address);
  if (!at) return std::unexpected(at.error());
  auto symbol = codescan::function_at(h, *at);
  if (!symbol) return std::unexpected(symbol.error());
  auto words = codescan::words(h, *at, std::min((*symbol)->size / 4, kMaxFunctionWords));
  if (!words) return std::unexpected(words.error());
  return Function{*at, std::move(*words)};
}

}  // namespace tovel::manifest::fieldui
