#pragma once
// The world's entry callback for the characters an area's entry list names: a row of the
// people table whose class is 10 or 11 is started as a walking party character where the
// entry stands. World combat's entry step calls it for every entry of kinds 3 and 4.
#include <cstdint>
#include <functional>
#include <memory>

#include "tovel/world/chara/walking_pcs.h"
#include "tovel/world/npc.h"

namespace tovel::world {

class NpcCast;
class WorldState;

// The holder's walking-PC state, made first when it has none; the maker's error leaves
// the holder empty.
Made<chara::WalkingPcsState*> walking_pcs_entry(std::unique_ptr<chara::WalkingPcsState>& holder,
                                                chara::RowStarter& starter, std::uint8_t volume, std::int32_t a,
                                                std::int32_t b);

// Row n of the people table.
using CharaRowSource = std::function<Made<NpcRow>(std::int32_t n)>;

// What the callback did with an entry.
struct CastRowOut {
  enum Outcome : std::uint8_t { Skipped, Started, Failed };
  Outcome outcome = Skipped;
};

// Captures the world's NPC cast (the holder of its walking-PC state), the row source,
// the characters' starter, the volume and the two place values the walking-PC state is
// made with, and the world whose party the party motion changes. The packed reference
// holds its kind in bits 0 to 15 and its row in bits 16 to 30: kind 3 takes any row,
// kind 4 only rows 29 and 158.
struct CastRowEffect {
  NpcCast* cast = nullptr;
  CharaRowSource rows;
  chara::RowStarter* starter = nullptr;
  std::uint8_t volume = 0;
  std::int32_t a = 0, b = 0;
  WorldState* world = nullptr;

  void operator()(std::uint32_t packed, const chara::RowPlacement& at, AreaCommon& area, EffectHostView& fx,
                  CastRowOut& out) const;
};

}  // namespace tovel::world
