#pragma once
// The non-player cast as the world reads it: its NPC entries, each an entry kind, the
// record world core reads and writes, and the character's own record of its kind (a
// standing NPC, a walking PC, a dog or a Moggle), which the cast steps, talks to and
// draws (systems/npcs.h) and copies into the world's record after every step.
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

// The character's own record and what every kind shares (systems/npcs.h).
struct NpcBody;

// Owns one `NpcBody`; copying copies the character. Empty for an entry world core made
// without a character behind it.
class NpcBodyBox {
 public:
  NpcBodyBox();
  explicit NpcBodyBox(NpcBody body);
  NpcBodyBox(const NpcBodyBox& other);
  NpcBodyBox& operator=(const NpcBodyBox& other);
  NpcBodyBox(NpcBodyBox&&) noexcept;
  NpcBodyBox& operator=(NpcBodyBox&&) noexcept;
  ~NpcBodyBox();

  NpcBody* get() const { return body_.get(); }
  explicit operator bool() const { return body_ != nullptr; }

 private:
  std::unique_ptr<NpcBody> body_;
};

struct NpcEntry {
  // 0 a standing NPC, 1 a walking PC, 2 a dog, 3 a Moggle; 2 and 3 carry no number of
  // their own.
  std::int32_t kind = 0;
  NpcRecord record;
  NpcBodyBox body;
};

// The frame's outputs and the town's shared Moggle record (systems/npcs.h).
struct NpcCastParts;

class NpcCast : public Cast {
 public:
  NpcCast();
  ~NpcCast() override;
  NpcCast(const NpcCast&) = delete;
  NpcCast& operator=(const NpcCast&) = delete;

  CastType type_id() const override { return CastType::Npc; }
  const NpcCast* npcs() const override { return this; }
  NpcCast* npcs_edit() override { return this; }
  FoundChara find(const CastFind& query) const override;
  void talk_targets(TalkTargets& targets) override;
  void update(CastUpdate& frame) override;
  void draw(CastDraw& draw) override;
  void actor_command(WorldState* world, const CharRef& ref, std::int32_t command, std::int32_t value) override;
  NpcIds npc_ids(const CharRef& current, const CharRef& previous) const override;

  // The entry whose NPC has the id, or none.
  const NpcEntry* find_npc(std::int32_t id) const {
    for (const NpcEntry& e : entries) {
      if (e.record.id == id) return &e;
    }
    return nullptr;
  }

  std::vector<NpcEntry> entries;
  // The town's walking-PC state, made the first time an entry starts a walking PC; in a
  // town the town NPC data the walking PCs share (`TownWalkingPcs`).
  std::unique_ptr<chara::WalkingPcsState> walking_pcs;
  // Never empty.
  std::unique_ptr<NpcCastParts> parts;
};

}  // namespace tovel::world
