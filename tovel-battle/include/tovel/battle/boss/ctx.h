#pragma once
// The context of one call from world combat into boss code: riv everi's services, the
// tables, the scene and the party, and the two queues the call leaves behind (commands
// and notes), which world combat drains in push order afterwards. Nothing keeps a
// reference to a context past the call.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/battle/boss/camera.h"
#include "tovel/battle/boss/command.h"
#include "tovel/battle/boss/motion.h"
#include "tovel/battle/cell.h"
#include "tovel/battle/note.h"
#include "tovel/battle/refresh.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
class Rand;
struct Combat;
}

namespace tovel::battle {

class BattleWorld;
class BossPartHost;
struct Party;
struct Scene;
struct Tables;

// Riv everi's situation words that boss code reads.
struct BattleSituation {
  // -1 while no world event runs.
  std::int32_t event_word = -1;
  // Copied into a part when an attack takes the body off the field.
  std::int32_t defeat_value = 0;
  // The lowest bit picks hit reaction act 1 or 2.
  std::int32_t reaction_word = 0;
  // Nonzero: the camera fades over the far ranges.
  std::int32_t far_range = 0;
  // A word for each party position (leader, second, third) that the ring's view carries.
  std::array<std::int32_t, 3> position_words{};
};

// The holder of a fight's camera block and the volume byte. A fight without a holder has
// no boss context.
struct BossSettings {
  CheckedCell<BossContext>* context = nullptr;
  // The holder's tables, which a hit resolved outside a boss step reads, and the volume's
  // combat lists (none: the table store's).
  const Tables* tables = nullptr;
  const Combat* combat = nullptr;
  std::uint8_t volume = 0;
  // The report word of the second group of bosses.
  std::int32_t report_word = 0;
};

// Four counters riv everi keeps of world events.
struct EventCounter {
  std::uint16_t value = 0, target = 0, extra = 0;
};

// A push-back vector for a moved point, when something is in the way.
using CollisionCheck = std::function<std::optional<ps2f::Vec4>(const ps2f::Vec4&)>;

// Riv everi's camera routines: the boss camera moved for a point (the four values and
// the context value), and the follow step of a body's view (the view, the camera, the
// context value, the situation, the boss slot's and the body's positions).
using BossCameraRoutine =
    std::function<void(BossContext&, const std::array<std::uint32_t, 4>&, const std::array<std::uint8_t, 16>&)>;
using ViewFollowRoutine = std::function<void(BossView&, BossContext&, const std::array<std::uint8_t, 16>&,
                                             const BattleSituation&, const ps2f::Vec4&, const ps2f::Vec4&)>;

// Where a final-boss effect starts (command 22, sub-kind 5): mode 0 at the point, 1
// following an anchor the boss publishes every frame, 2 between two points.
struct EffectPlacement {
  std::int32_t mode = 0;
  ps2f::Vec4 point{0, 0, 0, ps2f::kOne};
  std::uint8_t anchor_kind = 0, anchor_index = 0;
  static EffectPlacement at(const ps2f::Vec4& point) { return {0, point, 0, 0}; }
  static EffectPlacement following(std::uint8_t kind, std::uint8_t index) {
    return {1, {0, 0, 0, ps2f::kOne}, kind, index};
  }
};
// The key later sub-kind 6 commands reach a started effect by; kind 255 for none.
struct EffectKey {
  std::uint8_t kind = 255, index = 255;
};

struct BattleCtx {
  std::optional<Slot> boss_slot;
  BattleWorld* world = nullptr;
  Commands commands;
  Notes notes;
  const Tables* tables = nullptr;
  Scene* scene = nullptr;
  const Party* party = nullptr;
  const BattleSituation* situation = nullptr;
  BattleView view;
  BossSettings settings;
  std::array<std::uint8_t, 16> context_value{};
  Rand* rand = nullptr;
  BossAnimLookup anim_lookup;
  CollisionCheck collision;
  BossCameraRoutine camera_routine;
  ViewFollowRoutine view_follow_routine;
  Slot current = 0;
  // Nonzero: boss parts show no damage numbers and hit sparks.
  std::uint8_t suppress = 0;
  FrameInfo frame = FrameInfo::defaults();
  // Nonzero once world combat carried out a boss instruction (command 21, sub-kind 6).
  std::int32_t instruction_done = 0;
  // The model point of a slot by name; absent when the model has none.
  std::function<std::optional<ps2f::Vec4>(Slot, std::string_view)> model_point;
  // What the second group of bosses reads besides; zero where the first is silent.
  std::optional<Slot> player;
  Rand* second_rand = nullptr;
  ps2f::Vec4 focus_point, stage_centre;
  std::array<EventCounter, 4> event_counters{};
  std::uint32_t tint = 0;
  std::uint8_t alternate_disc = 0;
  std::uint8_t stop = 0;
  // The volume's combat group; without one the table store's is read.
  const Combat* combat = nullptr;
  // Whether the keyed effect still runs; without an answer every effect has ended.
  std::function<bool(std::int32_t key)> effect_running;
  // What boss parts ask about hit volumes and model nodes; none outside a boss step.
  BossPartHost* part_host = nullptr;

  // Appends the command. A cue that carries a position goes right behind a snapshot of
  // the camera preset it is placed against.
  void push_command(BattleCommand command);
  // A cue at the current slot's position.
  void push_cue(std::int32_t cue);
  void push_effect(std::span<const std::uint8_t, 48> placement, std::uint64_t extra);
  void push_effect7(std::span<const std::uint8_t, 48> placement);
  void push_effect9(std::span<const std::uint8_t, 32> placement, std::int32_t value);
  void push_effect10(std::span<const std::uint8_t, 32> placement);
  // Kind 10 with the words the placement hands over.
  void push_effect10_owned(std::span<const std::uint8_t, 32> placement, std::vector<std::uint32_t> owned);
  void push_effect_request(const std::array<std::uint8_t, cmd::EffectStart::kBytes>& request);
  void push_effect7_pair(std::uint64_t value, std::uint8_t byte);
  // Command 22 sub-kind 5: the final boss's effect of the code, placed and keyed.
  void start_effect(std::uint32_t code, const EffectPlacement& placement, EffectKey key);
  // Command 22 sub-kind 6: the keyed effect steered to the state.
  void set_effect_state(EffectKey key, std::uint8_t state);
  void push_request29(cmd::ModelCommand request);
  // A condition on the target from the current slot; its notes follow the queued ones.
  void inflict(Slot target, std::int32_t kind, std::uint16_t value);

  // The fight's camera block; a fight without one stops the program.
  CheckedCell<BossContext>::Ref boss_context() const;
  CheckedCell<BossContext>::Mut boss_camera_write();
  bool in_boss_view(const ps2f::Vec4& point);
  void boss_camera_follow(const ps2f::Vec4& point, const std::array<std::uint32_t, 4>& box);

  bool party_all_down() const;
  bool target_alive(std::optional<Slot> target) const;
  std::uint32_t distance_2d(const ps2f::Vec4& p, const ps2f::Vec4& q) const;

  std::uint8_t volume() const { return settings.volume; }
  ps2f::Vec4 image(const ps2f::Vec4& point) const;
  ps2f::Vec4 wrap(const ps2f::Vec4& point) const;
  Rand& random() const;
  const Combat& combat_tables() const;
};

// Whether the command carries a position for a cue (kinds 3, 5 and 36 with sub-kind 0).
bool places_cue(const BattleCommand& command);

}  // namespace tovel::battle
