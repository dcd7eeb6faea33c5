/*
 * Sets up one boss body from its def and keeps it as the fixture's own member, so the accessors
 * reach its part and systems directly. Later calls step that same body frame by frame. The system
 * accessors look a state up by kind number and end the test if it is missing or of another type.
 */
#include "solo_fight.h"

#include <algorithm>

#include "damage_kit.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::testkit {

SoloFight::SoloFight(std::uint16_t number, const Combat& lists, std::int32_t clip_frames) {
  combat = lists;
  tables.bosses = {fighter_row(0x80)};
  // Quillan reads foe row 1's gauge maximum and makes its images from row 10.
  if (number == 1) tables.bosses.assign(11, fighter_row(0x80));
  // The length is captured by value because the lookup outlives the constructor's argument.
  ctx.anim_lookup = [clip_frames](std::string_view) { return AnimInfo{clip_frames, 0}; };
  ctx.current = kBossSlot;
  const BossDef* def = boss_def(number);
  if (def == nullptr || def->set_up == nullptr) tovel::fatal("a fight the test names");
  body = def->set_up(ctx, {pt(0.0f, 500.0f), pt(0.0f, 0.0f), {0, 0, 0, ps2f::kOne}, pt(0.0f, 0.0f)});
  body.begin_frame(ctx);
}

SoloFight::Timetable SoloFight::timetable(std::uint32_t frames, std::initializer_list<std::size_t> kinds) {
  Timetable out;
  // Commands queued before the call are dropped, or frame 1 would be credited with them; the clear
  // after each frame keeps a command from counting twice.
  ctx.commands.clear();
  for (std::uint32_t n = 1; n <= frames; ++n) {
    frame();
    for (const BattleCommand& c : ctx.commands) {
      if (std::find(kinds.begin(), kinds.end(), c.index()) != kinds.end()) out.emplace_back(n, c.index());
    }
    ctx.commands.clear();
    ctx.notes.clear();
  }
  return out;
}

namespace {
template <class T>
T& owned(Boss& body, std::uint8_t kind) {
  const std::optional<systems::KindBorrow> k = systems::take_kind(body.systems, kind);
  T* state = k ? dynamic_cast<T*>(k->state) : nullptr;
  if (state == nullptr) tovel::fatal("a system the def names");
  return *state;
}
}  // namespace

vorrakh::VorrakhSystem& SoloFight::vorrakh() { return owned<vorrakh::VorrakhSystem>(body, 1); }
veyla::VeylaSystem& SoloFight::veyla() { return owned<veyla::VeylaSystem>(body, 12); }
kormat::KormatState& SoloFight::kormat() { return owned<kormat::KormatState>(body, 13); }
Motion& SoloFight::wave() { return owned<boss::WaveState>(body, 0).motion; }

std::vector<std::size_t> SoloFight::objects_of_type(std::uint8_t type) const {
  std::vector<std::size_t> out;
  const ObjectPool& pool = body.part.pool;
  for (std::size_t i = 0; i < pool.size(); ++i) {
    // A free entry is ruled out first, so a type left in it is not counted.
    if (pool.at(i).kind != kPoolFree && pool.at(i).blueprint.type() == type) out.push_back(i);
  }
  return out;
}

}  // namespace tovel::battle::testkit
