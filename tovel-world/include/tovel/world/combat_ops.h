#pragma once
// What the world asks of world combat beyond the fields of its state: the area entry
// step, the boss's files and set-up, world actions, status effects, the flow's current
// action and the party AI's messages. World combat installs its own operations in the
// combat state; until it has, `NoCombatOps` answers as an area without any battle.
// Also the record world combat's frame steps are handed (`CombatContext`) and the
// world's questions about the party's chains.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tovel/battle/scene.h"
#include "tovel/data/archive.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/rng.h"
#include "tovel/data/savedata.h"
#include "tovel/world/area.h"
#include "tovel/world/camera.h"
#include "tovel/world/combat.h"
#include "tovel/world/frame_ops.h"
#include "tovel/world/world_parts.h"

namespace tovel::combat {
// A boss's files: its QRS files, its effect set and its object lists.
struct BossRecord;
}  // namespace tovel::combat

namespace tovel::world {

class WorldState;
class NpcCast;
class DustWeaponRules;
struct CastRowEffect;
struct FollowCamera;
struct PlacementRecord;

// What the world hands world combat's steps each frame.
struct CombatContext {
  std::vector<std::uint8_t> grid;
  AreaRecord area_record;
  AreaCommon* common = nullptr;
  const FollowCamera* camera = nullptr;
  SaveData* save = nullptr;
  std::array<std::uint8_t, 32> caller{};
  TownState place;
  // The area's point, or zero.
  ps2f::Vec4 point;
  std::array<std::uint32_t, 2> cleared{};
  std::int32_t event_id = -1;
  std::uint32_t event_flags = 0;
  // The room rectangle's position and size, or zero.
  std::array<std::int32_t, 2> room_position{};
  std::int32_t room_size = 0;
  std::uint8_t menu_only = 0;
  std::uint8_t camera_flag = 0;
  std::uint8_t has_target = 0;
  std::uint8_t common_flag = 0;
  std::uint8_t cleared_byte = 0;
  std::uint8_t party_free = 0;
  // The one-shot combat entry flag, handed to the characters' step.
  std::uint8_t entry_flag = 0;
};

// What each caller of the combat context collects from the world.
struct CombatInputs {
  TownState place;
  std::int32_t event_id = -1;
  std::uint32_t event_flags = 0;
  AreaRecord area_record;
  std::uint8_t menu_only = 0;
  bool has_target = false;
  std::uint8_t party_free = 1;
};

// The boss fight's parameters, starting from the battle's defaults.
struct BossParams {
  std::array<std::uint64_t, 3> words{};
  std::array<std::int32_t, 2> values{};
  std::uint64_t one = 1;
  std::array<std::int32_t, 2> pair{-1, 1};
  std::uint64_t zero = 0;
  // The seventh byte is 1.
  std::uint64_t last = std::uint64_t{1} << 48;
  // What the area entry step adds: the place kind, then the event id and its flag word.
  std::array<std::int32_t, 3> added{};
  friend bool operator==(const BossParams&, const BossParams&) = default;
};
BossParams boss_params_default();

// What the entry step's own bookkeeping is given besides the world.
struct CombatEntryContext {
  NpcCast* npcs = nullptr;
  std::uint8_t volume = 0;
  std::int32_t kind = 0;
  std::int32_t value = 0;
  ps2f::Vec4 player;
  std::unordered_map<std::uint64_t, std::uint64_t> bookkeeping;
  // The callback for the entries of kinds 3 and 4 (cast_row.h).
  const CastRowEffect* place_chara = nullptr;
};

// The lists the entry step sees and may change.
struct CombatEntryLists {
  std::vector<FileEntry> list_a;
  std::vector<FileEntry> list_b;
  std::vector<PlacementRecord>* placements = nullptr;
};

// What the entry objects decided: an entry point and a boss number, each optional, and a
// field's generator as its encounters left it, which becomes the area's own again.
struct CombatEntryAnswer {
  std::optional<std::array<std::int32_t, 2>> point;
  std::optional<std::uint32_t> boss;
  std::optional<Rng> rng;
};

class CombatOps {
 public:
  virtual ~CombatOps() = default;

  // Places the area's entry objects and encounters once: the first run sets the
  // entry-done flag; while it is set the layouts are dropped and nothing is answered.
  virtual CombatEntryAnswer combat_entry_step(WorldState& world, CombatContext& context, const EntryParams& params,
                                              CombatEntryLists& lists, const EncounterLayout& layout,
                                              CombatEntryContext& entry);
  // What the battle's weapon code answers; the entry step sets up with it the weapons its
  // foes ask for.
  virtual const DustWeaponRules& dust_weapon_rules() const;
  // The boss's files, and the fight set up from them (combat/boss_step.h).
  virtual std::expected<std::shared_ptr<const combat::BossRecord>, std::string> load_boss_files(
      const ArchiveRef& assets, std::uint32_t boss, std::uint32_t boss_value, std::int32_t area_value);
  virtual void boss_setup(WorldState& world, std::shared_ptr<const combat::BossRecord> boss, const ps2f::Vec4& point,
                          const BossArena& arena, const BossParams& params, FollowCamera& camera, bool flag);
  // Starts the actor's skill `value` in the flow, on the target when there is one.
  virtual void start_world_action(WorldState& world, battle::Slot actor, std::optional<battle::Slot> target,
                                  std::int32_t value);
  // The condition on the target with the world's camera lent (combat/status.h).
  virtual void apply_status_effect(WorldState& world, battle::Slot target, std::optional<battle::Slot> source,
                                   std::uint32_t kind, std::array<std::int32_t, 2> value, AreaCommon& common,
                                   const Bounds& bounds);
  // The shared combat data's boss value: its square-root selector, the volume.
  virtual std::uint32_t boss_value(const WorldState& world) const;
  // The battle flow's action the slot carries out, 0 when none (or outside a fight).
  virtual std::uint32_t current_action(const WorldState& world, battle::Slot slot) const;
  // The party AI's message post: whether a member took it, -1 when it waits or no slot
  // was free. `value` is the front flag, `value2` the message's value, and (a, b) its
  // subject: tag 1 and a slot, or none.
  virtual std::int32_t post_party_message(WorldState& world, std::int32_t message, std::uint16_t sender,
                                          std::int16_t receiver, std::int16_t value, std::uint16_t delay,
                                          std::int32_t value2, std::uint64_t a, std::uint64_t b);

  // The frame's steps and the scene's entries (frame_ops.h; defaults in frame_ops.cpp).
  virtual void combat_step_events(WorldState& world, AreaCommon& area, const Bounds& bounds);
  virtual SyncRecord chara_sync_record(WorldState& world, battle::Slot slot, std::uint8_t member_flag);
  // Answers the member-record flag to store.
  virtual std::uint8_t sync_chara_to_scene(WorldState& world, const SyncRecord& record);
  virtual void follow_find(WorldState& world, battle::Slot slot);
  virtual void town_combat_step(WorldState& world, battle::Slot slot, AreaCommon& area);
  virtual FrameResult combat_step_characters(WorldState& world, const CombatContext& context);
  virtual void combat_step_actions(WorldState& world, const CombatContext& context, EffectHostView& view,
                                   const FrameResult& result);
  virtual void combat_step_late(WorldState& world, const CombatContext& context, EffectHostView& view);
  // Whether the whole party is down.
  virtual bool all_down(const WorldState& world) const;
  virtual BattleCameraStep& battle_camera();
  // The status application with its pending records; by default the status alone.
  virtual void apply_party_status(WorldState& world, const StatusCall& call, AreaCommon& area);
  virtual void enter_player_chara(WorldState& world, const PlayerEntry& entry);
  virtual void enter_member_chara(WorldState& world, const MemberEntry& entry);
  virtual std::vector<ActionNote> party_order(WorldState& world, const PartyOrder& order);
  // The encounter removal of kinds 5 and 6: the removed slot, when one was removed.
  virtual std::optional<battle::Slot> remove_encounter(WorldState& world, std::int16_t kind, std::int16_t value);
  // A battle command's flow request and the stage's answer; none when it did not start.
  virtual std::optional<std::int32_t> flow_request(WorldState& world, battle::Slot actor, battle::Slot target,
                                                   const BattleCommand& command);
  virtual void sync_member(WorldState& world, battle::Slot slot, AreaCommon& area, std::int32_t value,
                           bool all_down);
  // The hold's work on one member: its motion cleared and its parameters stored.
  virtual void hold_member(WorldState& world, battle::Slot slot);
  // The active foes' conditions cleared, and the party's stored states applied (with
  // `restore`) and every party slot recovered (combat/status.h).
  virtual void refresh_party_entries(WorldState& world);
  virtual void set_party_params(WorldState& world, bool restore);
  virtual void write_room_bounds(WorldState& world, battle::Slot slot, const RoomRect& rect);

 protected:
  // Marks the world's entry as done, as every entry step does on its first run.
  static void world_entry_done(WorldState& world);
};

// The operations of an area without world combat.
class NoCombatOps final : public CombatOps {};

// The combat state's operations, or NoCombatOps when none are installed.
CombatOps& combat_ops(const CombatState& combat);

// The area bounds world combat and status effects work within: the area's own when it
// has them, else 0 to 60000 on both axes in a dungeon (kind 2), else -24000 to 24000.
Bounds combat_bounds(const AreaCommon& common, const TownState& place);

// Whether no member of chain 0 or 1 stands on the cell.
bool cell_free_of_party(const battle::EntryChains& chains, const std::vector<battle::EnemyState>& states,
                        std::array<std::int32_t, 2> cell);
// Whether no member of chain 0 or 1 is busy.
bool party_idle(const battle::EntryChains& chains, const std::vector<battle::EnemyState>& states);

}  // namespace tovel::world
