// The console's world commands, over the party's (id, slot) list and the battle scene.
#include "tovel/game/console_world.h"

#include <algorithm>

#include "tovel/game/area_scene.h"
#include "tovel/world/combat.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

constexpr std::uint32_t kFellStatus = 1, kFellValue = 9999;
// The protect word: the gauge 0 in its low half, the break count 0x708 in its high.
constexpr std::int16_t kProtectGauge = 0, kProtectBreak = 0x0708;

// A slot past the end of the scene's list gives null, so callers must test the result. The pointer
// goes straight into the list and is only good while that list is not resized.
battle::Chara* party_chara(world::CombatState& c, std::uint64_t slot) {
  return slot < c.scene.slots.size() ? &c.scene.slots[slot] : nullptr;
}

}  // namespace

// Members at 0 hp or below are skipped, so healing does not raise the fallen. The count includes
// members who were already full.
std::uint64_t heal_party(AreaScene& scene) {
  world::CombatState& c = scene.world->combat;
  std::uint64_t n = 0;
  for (const world::SceneEntry& e : c.pairs) {
    battle::Chara* chara = party_chara(c, e.slot);
    if (!chara || chara->hp <= 0) continue;
    chara->hp = chara->max_hp;
    chara->sp = chara->max_sp;
    ++n;
  }
  return n;
}

// The status needs a player slot as its second argument; without a player nothing is applied and
// the count is 0. Characters whose state is not 0 are left alone.
std::uint64_t fell_foes(AreaScene& scene) {
  world::WorldState& w = *scene.world;
  const std::optional<battle::Slot> player = w.combat.player_slot;
  if (!player) return 0;
  std::uint64_t n = 0;
  for (const battle::Slot slot : world::active_party_slots(w.combat)) {
    const battle::Chara* chara = party_chara(w.combat, slot);
    if (!chara || chara->state != 0) continue;
    w.apply_status(slot, *player, kFellStatus, kFellValue);
    ++n;
  }
  return n;
}

// The stats are written first, then two events are queued for the same slot, Protect before
// SetProtect. Slots without writable stats get neither the write nor the events and are not
// counted.
std::uint64_t break_protects(AreaScene& scene) {
  world::CombatState& c = scene.world->combat;
  std::uint64_t n = 0;
  for (const battle::Slot slot : world::active_party_slots(c)) {
    if (slot >= c.scene.slots.size()) continue;
    battle::FoeStats* shared = c.scene.shared_param_write(slot);
    if (!shared) continue;
    shared->protect = kProtectGauge;
    shared->protect_break = kProtectBreak;
    const battle::Who on = battle::Who::chara(slot);
    c.events.push_back(world::CombatEvent{
        .tag = 6, .note = battle::BattleNote{battle::note::Protect{.broken = 0, .kind = -1, .on = on}}});
    c.events.push_back(
        world::CombatEvent{.tag = 6, .note = battle::BattleNote{battle::note::SetProtect{.state = 0, .on = on}}});
    ++n;
  }
  return n;
}

std::uint64_t give_exp(AreaScene& scene, std::int32_t amount) {
  world::CombatState& c = scene.world->combat;
  std::uint64_t n = 0;
  for (const world::SceneEntry& e : c.pairs) {
    battle::Chara* chara = party_chara(c, e.slot);
    battle::Param* member = chara ? chara->member() : nullptr;
    if (!member) continue;
    // The stored word is read as signed, and the sum is taken in 64 bits so that no amount can
    // overflow it before the clamp: 32000 + 1000 becomes 32767, and a stored 0xFFF6 is -10, so
    // adding 5 stores 0xFFFB.
    const std::int64_t sum = static_cast<std::int64_t>(static_cast<std::int16_t>(member->head.exp)) + amount;
    member->head.exp = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp<std::int64_t>(sum, -32768, 32767)));
    ++n;
  }
  return n;
}

}  // namespace tovel
