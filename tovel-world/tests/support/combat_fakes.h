/*
 * Replaces combat's operations with two recorders that a test fills with answers beforehand and
 * reads afterwards. RecordingCombatOps keeps arguments in a list per operation, while SyncLog
 * writes its calls into one shared log, where their order shows. Operations that neither overrides
 * keep the behaviour of CombatOps.
 */
#pragma once
// World combat's operations as a recording stand-in: it notes every call and answers
// what the test set up.
#include <optional>
#include <string>
#include <fmt/format.h>

#include <vector>

#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"

namespace tovel::world::testing {

// Answers and hooks are plain public fields, to be set before the code under test runs. The lists
// grow with each call and are not emptied here.
class RecordingCombatOps : public CombatOps {
 public:
  struct StatusApplied {
    battle::Slot target;
    std::uint32_t kind;
    std::array<std::int32_t, 2> value;
    Bounds bounds;
  };
  struct BossSet {
    ps2f::Vec4 point;
    BossArena arena;
    BossParams params;
    bool flag;
  };

  // Player and parameters are copied before the hooks run, so a hook's edits to the entry do not
  // show in them. The world's entry is marked done first, then the lists are edited, then the
  // entry is used; an unset hook is skipped.
  CombatEntryAnswer combat_entry_step(WorldState& world, CombatContext& context, const EntryParams& params,
                                      CombatEntryLists& lists, const EncounterLayout& layout,
                                      CombatEntryContext& entry) override {
    (void)context; (void)layout;
    ++entry_steps;
    entry_player = entry.player;
    entry_params = params;
    world_entry_done(world);
    if (edit_lists) edit_lists(lists);
    if (use_entry) use_entry(entry);
    return answer;
  }
  std::expected<std::shared_ptr<const combat::BossRecord>, std::string> load_boss_files(
      const ArchiveRef& assets, std::uint32_t boss, std::uint32_t value, std::int32_t area_value) override {
    // Noted before any outcome is chosen, so failed loads are counted too. The real loader wins
    // over boss_error; with neither set, the load succeeds with a null record.
    boss_loads.push_back(boss);
    if (production_boss_files) return CombatOps::load_boss_files(assets, boss, value, area_value);
    if (boss_error) return std::unexpected(*boss_error);
    return std::shared_ptr<const combat::BossRecord>();
  }
  void boss_setup(WorldState&, std::shared_ptr<const combat::BossRecord>, const ps2f::Vec4& point,
                  const BossArena& arena, const BossParams& params, FollowCamera&, bool flag) override {
    bosses.push_back({point, arena, params, flag});
  }
  void start_world_action(WorldState&, battle::Slot actor, std::optional<battle::Slot> target,
                          std::int32_t) override {
    actions.emplace_back(actor, target);
  }
  void apply_status_effect(WorldState&, battle::Slot target, std::optional<battle::Slot>, std::uint32_t kind,
                           std::array<std::int32_t, 2> value, AreaCommon&, const Bounds& bounds) override {
    statuses.push_back({target, kind, value, bounds});
  }
  std::uint32_t current_action(const WorldState&, battle::Slot) const override { return action; }

  CombatEntryAnswer answer;
  // Lets a test change the entry lists in place, as the real step could.
  std::function<void(CombatEntryLists&)> edit_lists;
  std::function<void(CombatEntryContext&)> use_entry;
  std::optional<std::string> boss_error;
  // The boss's files through world combat's own loader.
  bool production_boss_files = false;
  std::uint32_t action = 0;
  int entry_steps = 0;
  ps2f::Vec4 entry_player;
  EntryParams entry_params;
  std::vector<std::uint32_t> boss_loads;
  std::vector<BossSet> bosses;
  std::vector<std::pair<battle::Slot, std::optional<battle::Slot>>> actions;
  std::vector<StatusApplied> statuses;
};

// Writes every sync record down ("record slot flag", "write slot flag", "follow slot")
// and answers `answer` for the write. A record is `preset` with the slot and flag asked
// for; the written records are kept whole.
class SyncLog final : public CombatOps {
 public:
  SyncRecord chara_sync_record(WorldState&, battle::Slot slot, std::uint8_t flag) override {
    log.push_back(fmt::format("record {} {}", slot, flag));
    // Works on a copy, so `preset` serves the next call unchanged.
    SyncRecord record = preset;
    record.slot = slot;
    record.member_flag = flag;
    return record;
  }
  std::uint8_t sync_chara_to_scene(WorldState&, const SyncRecord& record) override {
    // Logs the record as it is handed back, so changes made to slot or flag since "record" show up
    // here.
    log.push_back(fmt::format("write {} {}", record.slot, record.member_flag));
    written.push_back(record);
    return answer;
  }
  void follow_find(WorldState&, battle::Slot slot) override { log.push_back(fmt::format("follow {}", slot)); }
  std::vector<std::string> log;
  std::uint8_t answer = 7;
  SyncRecord preset;
  std::vector<SyncRecord> written;
};

}  // namespace tovel::world::testing
