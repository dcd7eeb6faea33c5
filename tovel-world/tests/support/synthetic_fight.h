#pragma once
// The headless harness of a fight frame by frame: the player, two members and six foes
// of the scripted races on a flat field, world combat's own four steps each frame with
// scripted neighbours (the player attacks on a script, the members wake foes and report
// looks beside what their own control reports, and attack when told to), a recording
// effect host, and the area host's emptying of the queue after the
// frame. Its hash a frame covers the scene slot by slot, the entry chains, the member
// records' poses, the event queue as handed over, both random generators and the
// delayed statuses; nothing depends on an address or a container's order, so two runs
// in two processes print the same lines.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frame_fakes.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/play_hooks.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/fx.h"
#include "tovel/world/hit.h"

namespace tovel::world::testing {

// An effect host that writes down each operation, the phase and the events it was shown.
class RecordingFightHost : public EffectHostView {
 public:
  struct Call {
    std::uint8_t op = 0;
    std::vector<std::uint8_t> tags;
    std::uint32_t value = 0;
    friend bool operator==(const Call&, const Call&) = default;
  };
  void staff_roll() override { calls.push_back({5, {}, 0}); }
  void release_owner(std::int32_t owner) override { calls.push_back({3, {}, static_cast<std::uint32_t>(owner)}); }
  void combat_phase(CombatPhase phase, const CombatView& view) override;
  ActionEffectAnswer action_effect(const CombatView& view, const ActionEffect& effect) override;
  std::uint32_t skill_banner(const CombatView& view, std::uint32_t action, std::span<const std::uint8_t> name) override;
  std::vector<std::uint64_t> effect_outputs(const CombatView& view) override;

  std::vector<Call> calls;
  // What the next action effect answers.
  ActionEffectAnswer answer;
  // The outputs the next query answers.
  std::vector<std::uint64_t> outputs;
};

// The fight's neighbours on a script a test or the harness sets: what the player's and
// the members' frames report, the boss's notes and the tint query's answer. Every call
// is written down. With `members_play` each member's own control runs as the game's does,
// and the scripted reports follow what it reported.
class ScriptedFightHooks : public PlayFightHooks {
 public:
  // The party AI's choice on the script: a member with an order takes the first foe of
  // chain 0 standing in play as its target and attacks it; with none the order waits.
  class Orders final : public battle::fellow::Decision {
   public:
    void decide(battle::fellow::FellowCx& cx, battle::Slot slot) override;
    std::set<battle::Slot> attack;
    const CombatState* state = nullptr;
  };

  void hold_player(CombatCx& cx, battle::Slot player, bool hold) override;
  void player_frame(CombatCx& cx, battle::Slot player) override;
  bool ride_step(CombatCx& cx, const RideSurroundings& around) override;
  std::vector<PlayerNote> member_frame(CombatCx& cx, battle::Slot member) override;
  std::vector<ps2f::Vec4> drain_points(CombatCx& cx, battle::Slot member) override;
  battle::Notes boss_step(CombatCx& cx, std::span<const std::int32_t> actions) override;
  TintQuery tint(std::uint16_t state, std::int32_t look, std::uint8_t flag, std::uint32_t flash) override;
  void erosion_tick(const battle::Tables& tables, battle::Scene& scene, battle::Slot player,
                    std::int32_t value) override;

  CallLog log;
  // Run inside the player's frame, and inside each member's, with the frame's context.
  std::function<void(CombatCx&)> on_player;
  std::function<void(CombatCx&, battle::Slot)> on_member;
  // Each member's reports of the next frame, by slot, and the points of a drain.
  std::map<battle::Slot, std::vector<PlayerNote>> member_notes;
  std::vector<ps2f::Vec4> drain;
  battle::Notes boss_notes;
  TintQuery tint_answer;
  bool ride_finishes = false;
  bool members_play = false;
  Orders orders;

 protected:
  battle::fellow::Decision& member_decision(battle::fellow::Decision&) override { return orders; }
};

// The scripted battle's fight taken into a combat state: its tables, clips and paces as
// the shared data, its scene with the player at slot 0, and every foe on chain 0 in the
// area's key; world combat's own operations installed.
void take_foe_battle(CombatState& combat, std::size_t foes);
// An entry slot of the others' list put on chain 1 (a magic circle) or 2 (a field object).
battle::Slot add_entry_slot(CombatState& combat, std::size_t chain);

// The fight's field: a flat floor of hit mesh at height 0.
class FlatFightArea : public RecordingFrameArea {
 public:
  explicit FlatFightArea(CallLog& log);
  hit::HitSet* hit_set() override { return &hits_; }

 private:
  hit::HitSet hits_;
};

// The fight: a world whose combat is world combat's own, with the scripted neighbours.
struct SyntheticFight {
  FrameWorld f;
  FlatFightArea* field = nullptr;
  CombatContext context;
  RecordingFightHost host;
  std::shared_ptr<ScriptedFightHooks> hooks = std::make_shared<ScriptedFightHooks>();
  // The events of the last frame as the effect host was handed them, before the area
  // host emptied the queue.
  std::vector<CombatEvent> handed;

  // `foes` of the scripted races at slots 3 on, the party at 0 to 2 with member records.
  explicit SyntheticFight(std::size_t foes = 6);
  // One frame: the four combat steps, then the queue emptied.
  void step();
  // The harness's script for frame n (the player's attacks, the members' orders and an
  // event script's cut-in), then step().
  void scripted_step(std::uint32_t n);
  // The cut-in's `pc` commands, their lines kept in `pc_lines`, a foe frozen and the
  // script's wait on a member, met by the member's leaving the fight.
  void cut_in();
  std::uint64_t hash() const;

  // The world's lines of the `pc` commands run since they were last taken, and of the
  // script's wait after each member left.
  std::vector<std::string> pc_lines;
};

// A fresh fight stepped `frames` times on the harness's script: a line a frame with its
// hash, after the lines of the `pc` commands the frame ran.
std::vector<std::string> fight_lines(std::uint32_t frames);
// The kept line of frame n: "fight {n} {hash}" with the hash in 16 hexadecimal digits.
std::string fight_line(std::uint32_t n, std::uint64_t hash);

}  // namespace tovel::world::testing
