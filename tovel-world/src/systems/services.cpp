/*
 * Checks whether an ordered pair is in a list of 32, and merges two talk matches into the first
 * when they agree, or into a default one otherwise.
 */
#include "tovel/world/systems/services.h"

#include <algorithm>

namespace tovel::systems {

bool pair_listed(std::uint64_t a, std::uint64_t b, std::span<const std::array<std::uint64_t, 2>, 32> pairs) {
  return std::ranges::any_of(pairs, [&](const std::array<std::uint64_t, 2>& p) { return p[0] == a && p[1] == b; });
}

TalkMatch merge_talk_matches(const TalkMatch& a, const TalkMatch& b) {
  // Tag -1 does not merge even with itself.
  if (a.tag == -1 || a.tag != b.tag) return {};
  bool agree = false;
  switch (a.tag) {
    case 1: agree = std::equal(a.bytes.begin(), a.bytes.begin() + 8, b.bytes.begin()); break;
    case 2: agree = true; break;
    case 4: agree = a.half == b.half; break;
    default: agree = a.word == b.word; break;
  }
  return agree ? a : TalkMatch{};
}

}  // namespace tovel::systems
