#pragma once
// The fight's neighbours that world combat's frame steps call but that live elsewhere:
// the player's battle control, the members' controls, the ride, the boss frame, the tint
// query, the members' drain points, battle flow's end-of-frame pass and the walk map the
// navigation grid is refreshed from. Each answers here as a fight in which it has nothing
// to do; a state with none installed runs the game's own (combat/play_hooks.h), and tests
// install recording ones.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/nav.h"
#include "tovel/battle/note.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {
struct PlayerNote;
}  // namespace tovel::battle

namespace tovel::world {

class CombatCx;
struct CombatState;
using PlayerNote = battle::PlayerNote;

// What the ride sees around it: the objects' and the circles' slots, the player's name
// and the frame view's value and vector; empty while no ride runs.
struct RideSurroundings {
  std::vector<battle::Slot> objects;
  std::vector<battle::Slot> circles;
  std::vector<std::uint8_t> name;
  std::uint32_t value = 0;
  ps2f::Vec4 vector;
};

// The tint query's answer: a percentage (console float) and a 24-bit colour.
struct TintQuery {
  std::uint32_t percent = 0;
  std::uint32_t colour = 0;
};

class FightHooks {
 public:
  virtual ~FightHooks() = default;
  // The player's control: a queued input (true holds the player, false releases him),
  // then its frame, which reports into the context's lists.
  virtual void hold_player(CombatCx& cx, battle::Slot player, bool hold) {
    (void)cx; (void)player; (void)hold;
  }
  virtual void player_frame(CombatCx& cx, battle::Slot player) { (void)cx; (void)player; }
  // The ride's frame; true on the frame a ride finished, after which `ride_end` runs.
  virtual bool ride_step(CombatCx& cx, const RideSurroundings& around) {
    (void)cx; (void)around;
    return false;
  }
  virtual void ride_end(CombatCx& cx) { (void)cx; }
  // A member's control frame: what it reported, in order: battle notes, and from kind 36
  // on the member binding's own (41 its place, 45 its drain, the weapon kinds 42 to 44).
  virtual std::vector<PlayerNote> member_frame(CombatCx& cx, battle::Slot member);
  // The points a member's drain runs over, three floats each.
  virtual std::vector<ps2f::Vec4> drain_points(CombatCx& cx, battle::Slot member) {
    (void)cx; (void)member;
    return {};
  }
  // The boss's frame with the current action of every slot: its notes, in order. By
  // default world combat's boss step (combat/boss_step.h).
  virtual battle::Notes boss_step(CombatCx& cx, std::span<const std::int32_t> actions);
  // The tint of a slot from its state word, its look, the view's tint flag and its flash.
  virtual TintQuery tint(std::uint16_t state, std::int32_t look, std::uint8_t flag, std::uint32_t flash) {
    (void)state; (void)look; (void)flag; (void)flash;
    return {};
  }
  // The drain points of a member's drain note, three floats each.
  virtual std::vector<ps2f::Vec4> drain_points(CombatState& state, battle::Slot member) {
    (void)state; (void)member;
    return {};
  }
  // Battle flow's pass once the frame's actions ran: its notes.
  virtual battle::Notes flow_frame_end(CombatCx& cx) {
    (void)cx;
    return {};
  }
  // One tick of the player's erosion: its counter and the stat rows it wears down by
  // belong to the battle code, which has none yet, so by default the tick wears nothing.
  virtual void erosion_tick(const battle::Tables& tables, battle::Scene& scene, battle::Slot player,
                            std::int32_t value) {
    (void)tables; (void)scene; (void)player; (void)value;
  }
  // The area's walk map the navigation grid is refreshed from; none: nothing to refresh.
  virtual const battle::NavWorld* nav_world() { return nullptr; }
};

// The combat state's hooks, or the game's own when none are installed.
FightHooks& fight_hooks(const CombatState& state);

}  // namespace tovel::world
