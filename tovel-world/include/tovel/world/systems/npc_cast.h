#pragma once
// The town's non-player cast as the world reads it: its NPC entries, each an entry kind
// and the NPC's record. The ambient systems grow it with the NPCs' bodies and update.
#include <cstdint>
#include <memory>
#include <vector>

#include "tovel/world/cast.h"
#include "tovel/world/chara/walking_pcs.h"

namespace tovel::world {

struct NpcRecord {
  std::int32_t id = 0;
  std::uint16_t group = 0;
  // The NPC number; 0 when the record names none.
  std::int32_t number = 0;
  // The hosts' commands find NPCs 29 and 158 by flag 16 and the others by flag 8; a
  // camera shot of an NPC with flag 8 takes the server's camera points.
  std::uint32_t flags = 0;
  ps2f::Vec4 position;
  // Radians.
  std::uint32_t facing = 0;
  // Where a camera shot of the NPC looks from.
  ps2f::Vec4 look;
  // The display value the event script's `trans` sets.
  std::int32_t display = 0;
};

struct NpcEntry {
  // 0 a placed NPC; 2 and 3 carry no number of their own.
  std::int32_t kind = 0;
  NpcRecord record;
};

class NpcCast : public Cast {
 public:
  CastType type_id() const override { return CastType::Npc; }
  const NpcCast* npcs() const override { return this; }
  NpcCast* npcs_edit() override { return this; }

  // The entry whose NPC has the id, or none.
  const NpcEntry* find_npc(std::int32_t id) const {
    for (const NpcEntry& e : entries) {
      if (e.record.id == id) return &e;
    }
    return nullptr;
  }

  std::vector<NpcEntry> entries;
  // The town's walking-PC state, made the first time an entry starts a walking PC.
  std::unique_ptr<chara::WalkingPcsState> walking_pcs;
};

}  // namespace tovel::world
