#pragma once
// A nested body that a system state keeps for a fight's minions, brothers or forms: the
// whole body, the state its owner keeps beside it, and a word. It copies as a value, so a
// copied state owns separate nested bodies, and they their own systems, at any depth.
#include <cstdint>

#include "tovel/battle/boss/body.h"

namespace tovel::battle {

template <class EntryState>
struct SubBoss {
  Boss body;
  EntryState state;
  std::uint64_t word = 0;
  bool operator==(const SubBoss&) const = default;
};

}  // namespace tovel::battle
