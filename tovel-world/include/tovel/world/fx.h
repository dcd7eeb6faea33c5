#pragma once
// The world's hooks into the game's effect host, and the view of that host world combat
// calls. The world holds the empty hooks until the game's area set-up installs its own.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovel/battle/camera.h"
#include "tovel/battle/enemy_motion.h"
#include "tovel/battle/entry.h"
#include "tovel/battle/scene.h"
#include "tovel/data/light.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/desktop/save_context.h"
#include "tovel/world/records.h"

namespace tovel::desktop {
class Layers;
}

namespace tovel::world {

struct MemberRecord;

// A state record of the effect world, made and read by the game's effect host.
struct EffectsState;

// The area's fog: with `flag` 1 every effect view built from the world camera gets it.
struct FogBlock {
  std::uint32_t flag = 0;
  std::uint32_t near = 0, far = 0, near_percent = 0, far_percent = 0;
  std::uint32_t colour = 0;  // 24 bits
  friend bool operator==(const FogBlock&, const FogBlock&) = default;
};

// A named effect object of a named effect file, started at a point and scale: the
// 128-byte request the effect host dispatches. `lead` is the block the request begins
// with; its eleventh word carries the start flags (256 for the world's symbols).
struct EffectRequest {
  static constexpr std::size_t kLeadFlags = 10;
  std::array<std::uint32_t, 11> lead{};
  std::uint32_t kind = 0;
  // The owner's value (a symbol's u32).
  std::uint32_t value = 0;
  std::string file;
  std::string object;
  ps2f::Vec4 position;
  // The owner's word (a symbol's u64).
  std::uint64_t word = 0;
  std::uint32_t scale = 0;
  // The owner's type (a symbol's u16) and the request's count.
  std::uint16_t type = 0;
  std::uint16_t count = 0;
  friend bool operator==(const EffectRequest&, const EffectRequest&) = default;
};

// A note of the frame for the effect host, 52 bytes: its kind, then the 48 bytes world
// combat wrote (its value, its point and seven further words the host reads); notes of
// kinds 0 and 1 are not kept.
struct EffectNote {
  std::uint32_t kind = 0;
  std::uint32_t value = 0;
  ps2f::Vec4 position;
  std::array<std::uint32_t, 7> words{};
  friend bool operator==(const EffectNote&, const EffectNote&) = default;
};

// An effect set-up: what a pending job starts with.
struct EffectSetup {
  std::vector<EffectRequest> effects;
  std::vector<EffectNote> notes;
  // The names the ending's effects write, from the save image.
  std::optional<desktop::PlayerNames> player_names;
};

// One entry of a finished job's result list (kind -1 ends a list).
struct EffectResult {
  std::int32_t kind = -1;
  std::int32_t value = 0;
  std::uint64_t word = 0;
  std::int32_t extra = 0;
  ps2f::Vec4 block;
};

// The effect host's share of the world's effect snapshot.
struct FxSnapshotPart {
  std::vector<light::Light> lights;
};

// What the effect drawing sees: the acting character, the battle scene, the party's
// chains, the members' records, the camera, the wrap window and the frame's draw
// collector.
struct FxDraw {
  std::optional<std::size_t> player_slot;
  const battle::Scene* scene = nullptr;
  const battle::EntryChains* party = nullptr;
  const std::map<battle::Slot, MemberRecord>* members = nullptr;
  const battle::Camera* camera = nullptr;
  Bounds wrap;
  desktop::Layers* layers = nullptr;
};

// The frame's effect requests with the camera their views are built from and the
// frame's draw collector; the requests are the frame's list, seen for the call only.
struct FxStart {
  std::span<const EffectRequest> requests;
  const battle::Camera* camera = nullptr;
  desktop::Layers* layers = nullptr;
};

struct SpellStart {
  std::int32_t owner = -1;
  std::int32_t spell = 0;
  ps2f::Vec4 position;
  // The cast's four parameters: whether it has a caster (1) and which, whether it has a
  // target (1) and which. A cast without a valid target ends at its start.
  std::uint32_t caster_flag = 0, caster = 0, target_flag = 0, target = 0;
  // The cast's frame, which the battle counts and hands over each call.
  std::uint16_t frame = 0;
};

// A spell start's answer: the effect entry it runs in, when one was started.
struct SpellAnswer {
  std::optional<std::int32_t> entry;
  friend bool operator==(const SpellAnswer&, const SpellAnswer&) = default;
};

// A named model file to load and hang on a character node.
struct PropAttach {
  std::string file;
  std::string node;
  std::int32_t owner = -1;
};

enum class ViewSlot : std::uint8_t {
  UpdateEffects, UpdateParticles, StartSpell, ReleaseOwner, AttachProp,
  StaffRoll, StartBoss, DispatchRequest, EffectsState, Count
};

// One record of world combat's event queue (combat.h).
struct CombatEvent;

// What world combat shows the effect host at a hand-over: the player's slot, the
// queue's entries not handed over yet, the wrap box and the place kind.
struct CombatView {
  std::optional<battle::Slot> player;
  std::span<const CombatEvent> events;
  std::array<std::uint32_t, 4> bounds{};
  std::int32_t place_kind = 0;
};

// The hand-overs that run over the handed events; the last one of a frame hands the
// host whatever the others left.
enum class CombatPhase : std::uint8_t { EffectUpdate = 0, Particles = 1, BossEffects = 6, Dispatch = 7, FrameEnd = 9 };

// A running action's effect request: its skill, id, side, level less one, effect byte,
// position and target.
struct ActionEffect {
  std::int32_t skill = -1;
  std::uint32_t id = 0;
  std::uint8_t side = 0;
  std::int32_t level = 0;
  std::uint8_t effect = 0;
  ps2f::Vec4 position;
  std::optional<battle::Slot> target;
};
// The host's answer: the slots whose commands it ended, and, when it decided them, the
// action's finished byte, the effect it keeps for the action and that effect's handle.
struct ActionEffectAnswer {
  std::vector<battle::Slot> cleared;
  std::optional<std::uint8_t> finished;
  std::optional<std::uint8_t> effect;
  std::optional<std::uint32_t> handle;
};

// The effect host as world combat sees it; every operation does nothing by default.
class EffectHostView {
 public:
  virtual ~EffectHostView() = default;
  // Steps the effect world and moves the host requests it raised into `requests`.
  virtual void update_effects(std::vector<HostRequest>& requests) { (void)requests; }
  virtual void update_particles(std::vector<HostRequest>& requests) { (void)requests; }
  // Starts a spell for an owner unless the owner's entry runs already.
  virtual SpellAnswer start_spell(const SpellStart& spell) { (void)spell; return {}; }
  virtual void release_owner(std::int32_t owner) { (void)owner; }
  // The attachment's id, none when nothing was attached.
  virtual std::optional<std::int32_t> attach_prop(const PropAttach& prop) { (void)prop; return std::nullopt; }
  virtual void staff_roll() {}
  virtual void start_boss(std::int32_t kind, std::vector<HostRequest>& requests) { (void)kind; (void)requests; }
  virtual void dispatch_request(const EffectRequest& request) { (void)request; }
  virtual std::shared_ptr<const EffectsState> effects_state() const { return nullptr; }
  // World combat's hand-overs: a phase over the events it is shown, a running action's
  // effect, a skill's name banner (its answer goes back to the flow) and the set of ids
  // the host's effects hold.
  virtual void combat_phase(CombatPhase phase, const CombatView& view) { (void)phase; (void)view; }
  virtual ActionEffectAnswer action_effect(const CombatView& view, const ActionEffect& effect) {
    (void)view; (void)effect;
    return {};
  }
  virtual std::uint32_t skill_banner(const CombatView& view, std::uint32_t action, std::span<const std::uint8_t> name) {
    (void)view; (void)action; (void)name;
    return 0;
  }
  virtual std::vector<std::uint64_t> effect_outputs(const CombatView& view) {
    (void)view;
    return {};
  }
};

// The view of a world without the game's effect host: owns nothing.
class EmptyEffectView final : public EffectHostView {};

enum class FxSlot : std::uint8_t {
  EffectHost, SetFog, DrawEffectLayer, DrawParticles, SuppressesMountDraw,
  TakeHostRequests, TakeRequestsTwelve, TakeRequestsFour, TakeRequestsSeven,
  SetPending, IsBusy, TakeResults, StartEffects, QueueEffectNotes, SnapshotPart,
  DefaultSetup, Count
};

class WorldFx {
 public:
  virtual ~WorldFx() = default;
  // This host seen through the view world combat calls; the empty view by default.
  virtual EffectHostView& effect_host();
  virtual void set_fog(const FogBlock& fog) { (void)fog; }
  virtual void draw_effect_layer(const FxDraw& draw) { (void)draw; }
  virtual void draw_particles(const FxDraw& draw) { (void)draw; }
  // True while the host draws the rideable creature itself.
  virtual bool suppresses_mount_draw() const { return false; }
  // The host requests the effects raised that the host's filter accepts.
  virtual std::vector<HostRequest> take_host_requests() { return {}; }
  virtual std::vector<HostRequest> take_requests_twelve() { return {}; }
  virtual std::vector<HostRequest> take_requests_four() { return {}; }
  virtual std::vector<HostRequest> take_requests_seven() { return {}; }
  // Replaces the kept pending set-up.
  virtual void set_pending(EffectSetup setup) { (void)setup; }
  // A pending set-up is kept or its running job has not reported done.
  virtual bool is_busy() const { return false; }
  virtual std::vector<EffectResult> take_results() { return {}; }
  virtual void start_effects(const FxStart& start) { (void)start; }
  virtual void queue_effect_notes(std::vector<EffectNote> notes) { (void)notes; }
  virtual std::optional<FxSnapshotPart> snapshot_part() const { return std::nullopt; }
  virtual EffectSetup default_setup() const { return {}; }
};

// The hooks a world starts with: every operation does nothing; owns nothing.
class EmptyWorldFx final : public WorldFx {};

}  // namespace tovel::world
