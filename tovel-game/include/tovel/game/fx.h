#pragma once
// The game's effect host: the object through which riv everi and world combat of an area
// reach the effect engine. It owns the area's effect world with its extra files, the
// fly-text font, the magic circle and the lists of requests passing between the effects
// and the area; world combat reaches it through its effect host view, the world through
// its hooks.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/effect/flyfont.h"
#include "tovel/effect/portal.h"
#include "tovel/effect/world.h"
#include "tovel/game/fx_ending.h"
#include "tovel/game/fx_hosts.h"
#include "tovel/game/world_sprites.h"
#include "tovel/world/chara/pose.h"
#include "tovel/world/combat.h"
#include "tovel/world/effect_hit.h"
#include "tovel/world/fx.h"

namespace tovel::world {
class WorldState;
}

namespace tovel::fx {

// An effect sound the area host plays: kind 1 at a position (tags 2 and 5), 0 without
// (tags 3 and 6), and for tags 5 and 6 the note byte.
struct EffectSound {
  std::int32_t kind = 0;
  ps2f::Vec4 position;
  std::int32_t sound = 0;
  std::optional<std::uint8_t> note;
  friend bool operator==(const EffectSound&, const EffectSound&) = default;
};

// The sounds of a list of host requests, in order; other tags give none.
std::vector<EffectSound> effect_sounds(std::span<const effect::HostRequest> requests);

// Five values of a dust request: three i32 and two u16, 16 bytes the start functions take
// either as a vector or value by value.
struct DustValues {
  std::array<std::uint32_t, 3> words{};
  std::array<std::uint16_t, 2> halves{};
  ps2f::Vec4 as_vector() const {
    return {words[0], words[1], words[2], std::uint32_t(halves[0]) | std::uint32_t(halves[1]) << 16};
  }
  friend bool operator==(const DustValues&, const DustValues&) = default;
};
// Riv everi's dust request: kind 0 or 1 (-1 ends a list), five values, a position and five
// more values.
struct DustRequest {
  std::int32_t kind = -1;
  DustValues first;
  ps2f::Vec4 position;
  DustValues second;
  friend bool operator==(const DustRequest&, const DustRequest&) = default;
};
// One of the world's effect requests as the sprite item it draws: its file and object, its
// position as the place, its kind as the colour flag with its value as the colour, its
// type and count as the two draw values; the lead block's last word packs the layer (low
// byte) and the whole-blend flag (second byte). A gate's symbol comes as kind 1 with the
// gate's colour, the start flags 256 and the count 20.
SpriteItem sprite_item_of(const world::EffectRequest& request);

// The world's effect note as a dust request: its kind, its value and first three words as
// the first values, its point, its last four words as the second values.
DustRequest dust_of(const world::EffectNote& note);

class GameFx final : public world::WorldFx, public world::EffectHostView {
 public:
  // The area's effect world for the volume from the archive, its extra files ("xeffect",
  // and "x81" on the fourth volume) and the fly font; the first error of any of them.
  // A missing magic circle only turns the circle off.
  static std::expected<std::unique_ptr<GameFx>, std::string> make(ArchiveRef files, std::uint8_t volume);
  // The same from effect tables given rather than the volume's.
  static std::expected<std::unique_ptr<GameFx>, std::string> make(const effect::WorldTables& tables, ArchiveRef files,
                                                                  std::uint8_t volume);
  ~GameFx() override;

  // The world whose battle the host answers from; the area assembly binds it once.
  void bind(world::WorldState& world) { world_ = &world; }

  // WorldFx, in its slot order.
  world::EffectHostView& effect_host() override { return *this; }
  void set_fog(const world::FogBlock& fog) override;
  void draw_effect_layer(const world::FxDraw& draw) override;
  void draw_particles(const world::FxDraw& draw) override;
  // The host does not draw the rideable creature: riv everi keeps drawing it, even where
  // the magic circle is there.
  bool suppresses_mount_draw() const override { return false; }
  void set_pending(world::EffectSetup setup) override;
  // While the ending waits to start or its roll has not finished.
  bool is_busy() const override { return ending_.has_value() || (scene_ && !scene_->state.done); }
  // The ending's music records in the order raised; none without an ending.
  std::vector<world::EffectResult> take_results() override;
  void start_effects(const world::FxStart& start) override;
  void queue_effect_notes(std::vector<world::EffectNote> notes) override;

  // EffectHostView, in its slot order. The effects' requests stay with the host: world
  // combat's list is of the cast's records.
  void update_effects(std::vector<world::HostRequest>& requests) override;
  void update_particles(std::vector<world::HostRequest>& requests) override;
  world::SpellAnswer start_spell(const world::SpellStart& spell) override;
  void release_owner(std::int32_t owner) override;
  // The anchor of the owner: the model file of the prop's name, read once whether or not
  // it loads, and its "ANM_" clip, advanced a frame each call; none without either.
  std::optional<std::int32_t> attach_prop(const world::PropAttach& prop) override;
  // Starts the ending asked for since the last call, or steps the running one.
  void staff_roll() override;
  void start_boss(std::int32_t kind, std::vector<world::HostRequest>& requests) override;
  void dispatch_request(const world::EffectRequest& request) override;
  void combat_phase(world::CombatPhase phase, const world::CombatView& view) override;

  // What the area takes after riv everi's step, each in the order raised: the sounds
  // (tags 2, 3, 5 and 6, every tag but the three below dropped with them), the fades
  // (tag 12), the hooks (tag 4) and the pulses (tag 7).
  std::vector<effect::HostRequest> take_sounds();
  std::vector<effect::HostRequest> take_fades() { return take_tag(effect::tag::kScreenFlash); }
  std::vector<effect::HostRequest> take_hooks() { return take_tag(effect::tag::kScreen); }
  std::vector<effect::HostRequest> take_pulses() { return take_tag(effect::tag::kSignal); }

  bool has_portal() const { return portal_.has_value(); }
  const SpriteCache& sprites() const { return sprites_; }
  const effect::Effects& effects() const { return effects_; }
  effect::Effects& effects() { return effects_; }
  std::span<const effect::HostRequest> pending() const { return pending_; }
  const StaffRollScene* ending_scene() const { return scene_.get(); }
  StaffRollScene* ending_scene() { return scene_.get(); }
  // The model files asked for so far (none for a file that did not load) and the pose of
  // an owner's anchor.
  const std::unordered_map<std::string, desktop::QrsFileRef>& model_files() const { return model_files_; }
  const chara::Pose* anchor_pose(std::int32_t owner) const {
    const auto at = anchors_.find(owner);
    return at == anchors_.end() ? nullptr : &at->second.pose;
  }
  // The staff roll's tables the ending starts from, in place of the volume's group.
  void set_roll_tables(effect::stfroll::StfRollTables tables) { roll_tables_ = std::move(tables); }
  // An effect's hit request landed on the bound world's combat at once; the damage's
  // notes wait for world combat's next drain. Other requests and an unbound host land
  // nothing.
  void land_hit(const effect::HostRequest& request);
  // The dispatch of the handed notices and the dust requests into the effect world, with
  // the call's answers; what `combat_phase` and the updates run first.
  void dispatch(FxCallCx& call, std::span<const world::CombatEvent> notices);

 private:
  GameFx(effect::Effects effects, effect::FlyFont font, ArchiveRef files, std::uint8_t volume);
  static std::expected<std::unique_ptr<GameFx>, std::string> make_from(effect::Effects effects, ArchiveRef files,
                                                                       std::uint8_t volume);
  FxCallCx call_cx();
  // The effects' own list moved, whole and in order, behind the pending requests.
  void move_requests();
  std::vector<effect::HostRequest> take_tag(std::uint32_t tag);
  void start_ending(desktop::PlayerNames names);
  std::expected<const effect::stfroll::StfRollTables*, std::string> roll_tables();

  effect::Effects effects_;
  effect::FlyFont font_;
  ArchiveRef files_;
  std::uint8_t volume_ = 0;
  std::optional<effect::portal::Portal> portal_;
  SpriteCache sprites_;
  std::optional<effect::ProjectionOverride> override_;
  std::vector<effect::HostRequest> pending_;
  std::vector<DustRequest> dust_;
  std::optional<desktop::PlayerNames> ending_;
  std::unique_ptr<StaffRollScene> scene_;
  struct Anchor {
    desktop::QrsFileRef file;
    chara::Pose pose;
  };
  std::unordered_map<std::string, desktop::QrsFileRef> model_files_;
  std::unordered_map<std::int32_t, Anchor> anchors_;
  std::optional<effect::stfroll::StfRollTables> roll_tables_;
  effect::Lcg31 random_;
  world::WorldState* world_ = nullptr;
};

// An effect's hit request as the hit world combat lands: tags 0, 1 and 10 a hit by its
// caster (none for tags 0 and 10) at a point, 8 a strike of a running action, 9 a hit
// around a point; none for every other tag.
std::optional<world::EffectHit> effect_hit_of(const effect::HostRequest& request);

// The effects one notice of world combat starts; kinds the table does not name start
// nothing.
void notice_effects(effect::Effects& effects, effect::EffectHost& host, const world::CombatEvent& notice);
// The effects of one battle note, with the requester when it is dispatched with one.
void note_effects(effect::Effects& effects, effect::EffectHost& host, std::optional<std::uint32_t> requester,
                  const battle::BattleNote& note);
// A boss body's command (kind 20) and a boss part's battle note (kind 21).
void boss_command_effects(effect::Effects& effects, effect::EffectHost& host, const world::CombatEvent& notice);
void part_note_effects(effect::Effects& effects, effect::EffectHost& host, const world::CombatEvent& notice);
// The dust requests in order, up to the first of kind -1.
void dust_effects(effect::Effects& effects, effect::EffectHost& host, std::span<const DustRequest> dust);

}  // namespace tovel::fx
