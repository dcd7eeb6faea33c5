#pragma once
// The running actions of a fight: each is started once through the skill start, then run
// once a frame, following its actor and target, reading the actor's motion events and
// landing the skill's effect on a hit event, at once or after a fixed number of frames.
// Also the members' and the player's basic hits with their reach tests.
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "tovel/battle/note.h"
#include "tovel/battle/param.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/skill.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

struct RunningAction {
  // The flow's serial at the start.
  std::uint32_t id = 0;
  std::uint8_t kind = 0;
  // None once the actor has left the scene or gone down.
  std::optional<Slot> actor;
  std::optional<Slot> target;
  std::int32_t skill = -1;
  // A signed byte the end-of-action step reads.
  std::int8_t action = 0;
  // A value a request may carry (the amount of the heal of skill 295).
  std::uint32_t value = 0;
  // Carried across the hits its effects land: 0 plain, 1 the bonus hit still to come
  // (the element roll won at the start), -1 once it has landed, anything else doubles the
  // aimed-at target's hits.
  std::int16_t hit_counter = 0;
  ps2f::Vec4 actor_pos{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 target_pos{0, 0, 0, ps2f::kOne};
  std::uint32_t skill_flags = 0;
  std::int32_t target_flags = 0;
  std::int32_t actor_word = 0;
  std::int16_t frame = 0;
  std::uint8_t hits_now = 0;
  // A byte world combat may set; the current-action query reads it.
  std::uint8_t world_flag = 0;
  std::uint8_t marks = 0;
  std::uint8_t recover_arg = 0;
  // The skill lands on the actor's motion events.
  std::uint8_t by_motion = 0;
  std::uint8_t mode = 0;
  // 0 running, 1 finished, 255 finished because a support skill's actor is gone.
  std::uint8_t done = 0;
  // World combat's own: whether the skill's name is still to be shown, and the effect the
  // effect host keeps for the action (its byte, 0xFF none, and its handle).
  std::uint8_t banner = 1;
  std::uint8_t effect = 0xFF;
  std::uint32_t effect_handle = 0;
  bool operator==(const RunningAction&) const = default;
};
using Action = RunningAction;

// Motion events the flow reads.
inline constexpr std::int32_t kSwingEvent = 32770, kHitEvent = 32773;

// What world combat hands one action for a frame: its actor's clip events of the frame.
struct MotionInput {
  std::vector<std::pair<std::int32_t, std::int32_t>> events;
  std::uint8_t clip_ended = 0;
  std::uint8_t recover_byte = 0;
  // A point of the actor's body for a position.
  std::function<ps2f::Vec4(const ps2f::Vec4&)> body_point;
};

// A start prepared by its caller.
struct StartRequest {
  SkillStart start;
  bool has_value = false;
  std::int32_t value = 0;
  std::int32_t skill = 0;
  std::uint8_t type = 0;
  std::uint8_t byte = 0;
};

struct Flow {
  std::vector<RunningAction> actions;
  std::uint32_t serial = 0;
  std::uint8_t voiced = 0;

  // Ends the actor's basic attacks (for own and item starts), starts the skill and pushes
  // its action: its index with the start, or none for a skill that starts nothing.
  std::optional<std::pair<std::size_t, SkillStart>> start(const Tables& tables, Scene& scene, Slot actor,
                                                          std::uint32_t has_target, Slot target, std::int32_t skill,
                                                          std::uint8_t type, Rand& rand);
  std::size_t start_request(const Tables& tables, Scene& scene, Slot actor, std::optional<Slot> target,
                            const StartRequest& request);
  std::size_t push(const Tables& tables, const Scene& scene, Slot actor, std::optional<Slot> target,
                   std::int32_t skill, std::uint8_t type, const SkillStart& start);
  // The skill of the slot's running action, or 0.
  std::uint32_t current_action(const Tables& tables, const Scene& scene, Slot slot, std::uint32_t query) const;
  bool has_basic_attack(Slot slot) const;

  bool operator==(const Flow&) const = default;

 private:
  bool supersede_basic(Slot actor);
};

// One frame of an action; answers its `done`.
std::uint8_t run_action(Action& action, const Tables& tables, Scene& scene, const MotionInput& input, Rand& rand,
                        Notes& notes, FlowFrameOut& out);

// The hit class world combat picks meshes and sounds by; 255 for none.
std::uint8_t attack_class(std::int32_t skill);

// A member's basic hit on its target when within reach (a console float); `default_gap`
// stands in for a gap of exactly -1.0.
void basic_hit(const Tables& tables, Scene& scene, Slot attacker, std::uint32_t reach, std::uint32_t default_gap,
               Rand& rand, Notes& notes);
// The player character's hit on his target, reaching 450.0 from his position to the
// target's edge: the distance as an integer, or none when there was no target to hit.
std::optional<std::int32_t> player_hit(const Tables& tables, Scene& scene, Slot player, Rand& rand, Notes& notes);

}  // namespace tovel::battle
