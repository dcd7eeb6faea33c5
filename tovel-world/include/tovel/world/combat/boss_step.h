#pragma once
// A boss fight from its set-up to its end: the boss joins the scene as a foe slot of its
// own, its definition builds the body, and from then on one boss step a frame runs the
// body's reactions, step lists and form changes out of its slot, carries out what it
// asked for and queues it for the effect side, until the first frame the body reports
// done. Quiet frames follow, in which only the screen sway still fades.
//
// Boss code stays behind `BossCode`: the definitions, the body's set-up, its step lists
// and reactions are the boss framework's, and the plain fields hosting reads of a body
// (`BossBody`) are read off it there.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/data/archive.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/combat/boss.h"

namespace tovel::hit {
class HitSet;
}

namespace tovel::combat {
// The files the entry step loads for a boss number are the boss's `BossFiles`.
struct BossRecord : world::BossFiles {};
}  // namespace tovel::combat

namespace tovel::world {

struct CombatState;

// What the definition's set-up is handed: where the player stands, its follow record's
// heading vector ((0, 0, 0, 1.0) without one), the fight's start point, the files' start
// position and the set-up's flag.
struct BossStart {
  ps2f::Vec4 player;
  ps2f::Vec4 follow{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 point;
  ps2f::Vec4 files_position;
  std::uint8_t flag = 0;
};

// The boss framework as a fight reaches it.
class BossCode {
 public:
  virtual ~BossCode() = default;
  // The definition of a boss number; none for a number without one.
  virtual const battle::BossDef* definition(std::int32_t number) const;
  // The body the definition builds for the fight.
  virtual battle::Boss set_up(const battle::BossDef& def, battle::BattleCtx& ctx, const BossStart& start) const;
  // The hits the slot's body kept, each run through its definition's reactions; their
  // commands go to the body's own list, their notes to `notes`.
  virtual void run_reactions(battle::Scene& scene, const battle::BossSettings& settings, const battle::Party* party,
                             battle::Slot slot, Rand& rand, battle::Notes& notes) const;
  virtual void run_second_list(battle::Boss& body, battle::BattleCtx& ctx) const;
  virtual void run_first_list(battle::Boss& body, battle::BattleCtx& ctx) const;
  virtual void change_form(battle::Boss& body, battle::BattleCtx& ctx) const;
  virtual void begin_frame(battle::Boss& body, battle::BattleCtx& ctx) const;
  virtual std::optional<std::uint16_t> def_number(const battle::Boss& body) const;
  // The body's own command list, moved out.
  virtual battle::Commands take_commands(battle::Boss& body) const;
  // The body's sway commands (kind 21), taken out of its own list in order.
  virtual std::vector<SwayWord> take_sway_words(battle::Boss& body) const;
  // The plain fields hosting reads.
  virtual BossBody body_of(const battle::Boss& body) const;
};

// The combat state's boss code, or the boss framework's when none is installed.
const BossCode& boss_code(const CombatState& state);

// Riv everi's side of one boss call: the player, the field wrap, the hit meshes and the
// situation words.
struct BossWorld {
  battle::BattleWorld* wrap = nullptr;
  hit::HitSet* hits = nullptr;
  const battle::BattleSituation* situation = nullptr;
  std::span<const std::uint32_t> table;
};

// Sets the fight up once: nothing without a definition for the files' number, a player
// slot and a foe row for the number, or when a fight was set up before.
void start_boss_fight(CombatState& state, std::shared_ptr<const BossFiles> files, const ps2f::Vec4& point,
                      const BossWorld& world, std::uint8_t flag);
// One frame of the fight; its notes for the note handler, in order.
battle::Notes boss_step(CombatState& state, const BossWorld& world);
// `Fought` for the boss number, when there is one.
void journal_fought(std::optional<std::uint16_t> number);

// The files of a boss number. Which files, tables and start position a number loads is
// not described yet, so every number answers that.
std::expected<std::shared_ptr<const combat::BossRecord>, std::string> load_boss_files(const ArchiveRef& assets,
                                                                                       std::uint32_t boss);

}  // namespace tovel::world
