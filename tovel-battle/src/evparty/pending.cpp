// The foes a cut-in scene holds still, one frame at a time.
#include "tovel/battle/evparty/pending.h"

#include "tovel/battle/affect.h"
#include "tovel/battle/enemy_motion.h"
#include "tovel/battle/entry.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/tables.h"

namespace tovel::battle::evparty {
namespace {

constexpr std::int32_t kBossRequest = 7;
constexpr std::int32_t kTurnedFoe = 130;
constexpr std::uint32_t kBossSide = 1u << 7;

// The foes of the first chain on the request's side with its id, head to tail.
std::vector<Slot> chain_foes(const FoeRequest& request, const Scene& scene, const EntryChains& chains) {
  std::vector<Slot> out;
  const std::uint32_t side = 1u << request.kind;
  chains.each(EntryChains::kFoes, [&](Slot slot) {
    if (slot >= scene.slot_count()) return;
    const CharaHead& head = scene.at(slot).head();
    if ((head.flags & side) != 0 && head.char_id == request.char_id) out.push_back(slot);
  });
  return out;
}

// The boss's slot, while the running encounter is the one the request names.
std::vector<Slot> boss_foe(const FoeRequest& request, const Scene& scene, const RunCx& cx) {
  if (!cx.boss || cx.boss->second == 0 || cx.boss->third != request.char_id) return {};
  // An id no 16-bit character id can hold names no slot.
  if (request.char_id != static_cast<std::int16_t>(request.char_id)) return {};
  const std::optional<Slot> slot = scene.find_by_id(kBossSide, static_cast<std::int16_t>(request.char_id));
  if (!slot) return {};
  return {*slot};
}

// A held foe turned upright toward the player, at its own size.
void face_player(EnemyState& state, const ps2f::Vec4& foe, const ps2f::Vec4& player) {
  state.tilt = {0, 0};
  state.heading = heading(foe, player);
  state.scale = ps2f::kOne;
}

}  // namespace

void apply_foe_request(FoeRequest& request, const Tables& tables, Scene& scene, const EntryChains& chains,
                       std::vector<EnemyState>& states, std::optional<Slot> player, const RunCx& cx, Rand& rand,
                       Notes& notes) {
  // The frame the scene set the request in, the foes finish what they were doing.
  if (request.armed == 0) {
    request.armed = 1;
    return;
  }
  const bool side_kind = request.kind == 5 || request.kind == 6;
  if (!side_kind && request.kind != kBossRequest) return;
  const std::vector<Slot> held = side_kind ? chain_foes(request, scene, chains) : boss_foe(request, scene, cx);
  AffectEnv env;
  env.current_action = [actions = cx.actions](Slot slot) { return slot < actions.size() ? actions[slot] : 0u; };
  env.party = &cx.party;
  const bool turn = side_kind && request.char_id == kTurnedFoe && cx.face_player && player &&
                    *player < scene.slot_count();
  for (const Slot slot : held) {
    affect::inflict(tables.skills, scene, env, slot, std::nullopt, kEventMark, {}, rand, notes);
    if (!turn || slot >= states.size() || states[slot].tag == EnemyState::kEmpty) continue;
    face_player(states[slot], scene.at(slot).pos, scene.at(*player).pos);
  }
}

void run_pending(std::optional<FoeRequest>& pending, const Tables& tables, Scene& scene, const EntryChains& chains,
                 std::vector<EnemyState>& states, std::optional<Slot> player, const RunCx& cx, Rand& rand,
                 Notes& notes) {
  if (!pending) return;
  apply_foe_request(*pending, tables, scene, chains, states, player, cx, rand, notes);
}

}  // namespace tovel::battle::evparty
