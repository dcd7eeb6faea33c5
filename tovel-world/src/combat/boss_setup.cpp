// A boss fight set up once, on the frame the area's encounters report the boss: the boss
// joins the scene in a foe slot of its own that no list names, its definition builds the
// body, and the body gets its first model, hit entry and sway before the fight record
// is stored.
#include <fmt/format.h>

#include <utility>

#include "tovel/battle/boss/hosts.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/boss_ctx.h"
#include "tovel/world/combat/boss_step.h"

namespace tovel::world {

namespace {

namespace cmd = battle::cmd;

// The boss's slot goes in no list until boss code enlists it, and carries its own kind
// byte (the entry services' foes carry 4).
constexpr std::uint8_t kNoList = 3;
constexpr std::uint8_t kBossKind = 5;
constexpr std::int32_t kNoLook = -1;
constexpr std::int32_t kBossModelState = 6;

// A foe row's three battle values: the hit-entry value, then the first and the second
// record value.
struct RecordValues {
  std::int32_t hit = 0, first = 0, second = 0;
};
RecordValues record_values(const battle::Chara& c) {
  const battle::FoeRecord* foe = c.foe();
  if (!foe) return {};
  return {static_cast<std::int32_t>(foe->row.drain_a), static_cast<std::int32_t>(foe->row.drain_b),
          static_cast<std::int32_t>(foe->row.drain_c)};
}

// The first model: the file holding the motion under rule 2, else the default file (rule
// 1's prefix only counts from the frame step on).
BossFiles::Model first_model_file(const BossFiles& files, std::string_view motion) {
  if (files.boss_rule == 2) {
    if (const std::optional<std::size_t> at = files.find_file(motion)) return files.extra_files[*at];
  }
  return files.default_file;
}

}  // namespace

void start_boss_fight(CombatState& state, std::shared_ptr<const BossFiles> files, const ps2f::Vec4& point,
                      const BossWorld& world, std::uint8_t flag) {
  if (!files) return;
  const BossCode& code = boss_code(state);
  // 1. to 3.
  const battle::BossDef* def = code.definition(files->number);
  if (!def || state.boss) return;
  const std::shared_ptr<const combat::CombatSetup> shared = state.shared;
  if (!state.player_slot || !shared || files->number < 0 ||
      static_cast<std::size_t>(files->number) >= shared->tables.bosses.size()) {
    return;
  }
  // 4.
  battle::Chara foe = battle::Chara::new_foe(shared->tables.bosses[static_cast<std::size_t>(files->number)]);
  foe.look = kNoLook;
  foe.ai = kBossKind;
  const battle::Slot boss_slot = state.scene.push(std::move(foe), kNoList);
  // 5.
  const battle::Slot player = *state.player_slot;
  BossStart start{.player = state.scene.at(player).pos, .point = point, .files_position = files->start_position,
                  .flag = flag};
  if (const auto follow = state.party_ai.follow_ais.find(player); follow != state.party_ai.follow_ais.end()) {
    start.follow = follow->second.rot;
  }
  // 6. to 9.
  BossCameraRecord camera;
  battle::Commands commands;
  std::optional<battle::Boss> made;
  {
    BossContextLoan loan(camera);
    battle::BattleCtx ctx;
    fill_battle_ctx(ctx, state, state.party, world.situation, world.wrap);
    const BossServices services = setup_services(*files);
    battle::NullBossPartHost host;
    fill_boss_ctx(ctx, services, host, loan.cell(), state.player_slot, boss_slot);
    ctx.settings.tables = &shared->tables;
    ctx.settings.volume = shared->volume;
    made.emplace(code.set_up(*def, ctx, start));
    code.begin_frame(*made, ctx);
    commands = std::move(ctx.commands);
  }
  battle::Boss& body = *made;
  // 10.
  journal_fought(code.def_number(body));
  // 11. Only the sway words act at set-up; everything is queued.
  std::vector<SwayWord> words;
  for (const battle::BattleCommand& c : commands) {
    if (const auto* i = std::get_if<cmd::Instruction>(&c)) words.push_back(sway_word_of(*i));
    state.events.push_back(CombatEvent{.tag = 20, .slot = boss_slot, .boss_command = c});
  }
  // 12.
  const BossBody view = code.body_of(body);
  const battle::Chara& slot = state.scene.at(boss_slot);
  const RecordValues values = record_values(slot);
  const std::string motion = view.motion.name.value_or("");
  if (std::optional<MemberRecord> record =
          MemberRecord::make(first_model_file(*files, motion), motion, kBossModelState, 0, slot.pos, view.rotation,
                             {static_cast<std::uint32_t>(values.first), static_cast<std::uint32_t>(values.second)})) {
    state.members.insert_or_assign(boss_slot, std::move(*record));
  }
  // 13. and 14.
  BossFight fight;
  for (const PartModel& m : view.part_models) fight.model_slots.push_back(m.slot);
  fight.part_slots = view.part_slots;
  const std::int32_t size_a = def->extra ? static_cast<std::int32_t>(*def->extra) : values.second;
  const ps2f::Vec4 position = slot.pos;
  // 15.
  if (battle::FoeRecord* record = state.scene.at(boss_slot).foe()) record->boss.emplace(std::move(body));
  // 16. to 19.
  fight.sway.off = state.sway_off;
  for (const SwayWord& w : words) apply_sway_word(fight.sway, w);
  fight.screen.selector = shared->volume != 0 ? 1 : 0;
  fight.camera = std::move(camera);
  fight.files = files;
  fight.boss_slot = boss_slot;
  fight.start_point = point;
  fight.hit_entry = HitEntryShape{.third = values.hit, .size_a = size_a, .size_b = values.first, .position = position};
  fight.boss_number = files->number;
  state.boss = std::move(fight);
  state.boss_fight = BossEncounter{.id = files->number, .slot = boss_slot, .data = files};
}

// Which files a boss loads (its models, effect file, clips and the skill-name pictures)
// only a real disc's program says, so every boss's area logs this and plays on without
// him. The set-up and frame step above are whole: handed a record (a stub boss in
// `tovel-world-steps --boss`), a fight goes through `Fought` to `Defeated` and quiet frames.
std::expected<std::shared_ptr<const combat::BossRecord>, std::string> load_boss_files(const ArchiveRef& assets,
                                                                                       std::uint32_t boss) {
  (void)assets;
  return std::unexpected(fmt::format("boss {}: its files are not described yet", boss));
}

}  // namespace tovel::world
