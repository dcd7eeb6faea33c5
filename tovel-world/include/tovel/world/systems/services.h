#pragma once
// Small services beside the ambient systems that the dungeon and the talk lookups call:
// the dungeon's pair test and the talk match merge.
#include <array>
#include <cstdint>
#include <span>

namespace tovel::systems {

// Whether (a, b) is one of the pairs, both halves compared.
bool pair_listed(std::uint64_t a, std::uint64_t b, std::span<const std::array<std::uint64_t, 2>, 32> pairs);

// A talk lookup's match: its tag (-1 none) and the keys the tags compare by.
struct TalkMatch {
  std::int16_t tag = -1;
  std::uint16_t half = 0;
  std::int32_t word = 0;
  std::array<std::uint8_t, 16> bytes{};
  friend bool operator==(const TalkMatch&, const TalkMatch&) = default;
};
// The first match when both carry the same tag and agree on its key (tag 1 the first 8
// bytes, tag 2 always, tag 4 the half, any other the word); none otherwise.
TalkMatch merge_talk_matches(const TalkMatch& a, const TalkMatch& b);

}  // namespace tovel::systems
