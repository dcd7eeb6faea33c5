#pragma once
// The look of the final boss's weapons in the boss effect pool: volleys of shots with
// smoke trails, thunder bolts, magic balls and hell pillars. The boss code moves them;
// here they are drawn, linked to and given their generators and sounds. An entry either
// runs its own copy (started by a request) or mirrors the battle's object each frame.
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tovel/battle/boss/quillan/bezier.h"
#include "tovel/battle/boss/zenthra/magic_ball.h"
#include "tovel/battle/boss/zenthra/objects.h"
#include "tovel/battle/boss/zenthra/stars.h"
#include "tovel/battle/boss/zenthra/thunder.h"
#include "tovel/effect/elemdraw.h"

namespace tovel::effect {
struct BossGenerators;
class Elements;
}  // namespace tovel::effect

namespace tovel::battle::zenthra {
struct EffectRows;
}  // namespace tovel::battle::zenthra

namespace tovel::effect::zenthra {

namespace zb = battle::zenthra;

struct VolleyFx {
  std::uint32_t id = 0;
  bool own = false;
  std::uint32_t object_number = 0;  // the pool slot it was started in: its shots' keys
  std::optional<zb::Volley> state;  // own entries only
  std::vector<std::array<std::optional<std::int32_t>, 2>> trails;
  std::vector<std::uint8_t> marked;
  std::uint8_t seen_active = 1;
  std::uint32_t shot_key(std::size_t shot) const { return 0x20000000u | (object_number << 4) | std::uint32_t(shot); }
};
struct ThunderFx {
  std::uint32_t id = 0;
  bool own = false;
  std::optional<zb::Thunder> state;
  ObjectRef model;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> cluts;  // "CLT_x012", "CLT_x012c1"
  std::optional<std::uint32_t> seen_changes;
  bool trail_started = false;
};
struct BallFx {
  std::uint32_t id = 0;
  bool own = false;
  std::optional<zb::MagicBall> state;
  std::optional<PosedObject> model;
  std::optional<std::array<ps2f::Vec4, 2>> seen;  // position, then scale with the opacity in w
};
struct HellFx {
  std::uint32_t id = 0;
  bool own = false;
  std::optional<zb::HellPillar> state;
  std::optional<PosedObject> model;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> cluts;  // "CLT_exx004", "CLT_exx004c1"
};

// The boss code's updates of its own objects; true keeps the object. The code has not
// arrived, so a world's are absent (its own objects hold still) and tests script them.
struct Updates {
  bool (*volley)(zb::Volley&) = nullptr;
  bool (*thunder)(zb::Thunder&) = nullptr;
  bool (*ball)(zb::MagicBall&) = nullptr;
  bool (*hell)(zb::HellPillar&) = nullptr;
};

// Request starts: the objects' looks, their own state blank until the boss code fills it.
VolleyFx start_volley(EffectCx& cx, const BossGenerators& tables, std::uint32_t object_number, std::uint32_t id,
                      std::int32_t shot_count);
ThunderFx start_thunder(EffectCx& cx, std::uint32_t id);
BallFx start_ball(EffectCx& cx, std::uint32_t id);
HellFx start_hell(EffectCx& cx, std::uint32_t id);

// The mirror steps: one frame's look of the battle's copy.
void draw_volley(VolleyFx& v, Elements& elements, EffectCx& cx, const BossGenerators& tables, const zb::Volley& s);
void draw_thunder(ThunderFx& t, EffectCx& cx, const BossGenerators& tables, const zb::Thunder& s);
void draw_ball(BallFx& b, Elements& elements, EffectCx& cx, const zb::MagicBall& s);
void draw_hell(HellFx& h, Elements& elements, EffectCx& cx, const zb::HellPillar& s);

// The own steps: the boss code's update, then the draw; false ends the entry.
bool step_volley(VolleyFx& v, Elements& elements, EffectCx& cx, const BossGenerators& tables, const Updates& u);
bool step_thunder(ThunderFx& t, EffectCx& cx, const BossGenerators& tables, const Updates& u);
bool step_ball(BallFx& b, Elements& elements, EffectCx& cx, const Updates& u);
bool step_hell(HellFx& h, Elements& elements, EffectCx& cx, const Updates& u);

// The anchor keys the bosses write their points under: variant 0 names none.
std::optional<std::uint32_t> anchor_key(std::uint8_t variant, std::uint8_t index, std::uint64_t value);

// Where an event's generator goes: a fixed point, a member's anchor, or a point with an
// offset from it.
struct EventPlace {
  enum class Kind : std::uint8_t { kFixed, kAnchor, kOffset } kind = Kind::kFixed;
  ps2f::Vec4 position, offset;
  std::uint8_t variant = 0, index = 0;
  std::uint64_t value = 0;
};
// What the boss code's generator choice makes of a code: table 0 to 6, row, field items.
struct GeneratorPick {
  std::uint8_t table = 0;
  std::uint32_t row = 0;
  std::array<std::optional<std::uint32_t>, 4> items{};
};
// The pick of a code's effect rows: their record table and row, their members as items.
GeneratorPick pick_of(const zb::EffectRows& rows);
// One generator by code; its id is kept under the owner key unless the key's first byte
// is 0xFF. None when the tables lack the row or the pick's table is past 6.
std::optional<std::int32_t> start_generator(EffectCx& cx, const BossGenerators& tables, std::uint32_t code,
                                            const GeneratorPick& pick, const EventPlace& place,
                                            std::uint32_t owner_key,
                                            std::unordered_map<std::uint32_t, std::uint32_t>& owners);

// The Bézier effect: a mover started at its curve's first point and put back on the
// curve every frame at the parameter its owner has set.
struct BezierFx {
  battle::quillan::BezierMover mover;
  std::array<ps2f::Vec4, 4> control{};
};
BezierFx start_bezier(const std::array<ps2f::Vec4, 4>& control);
// One frame: the point at the mover's parameter.
const ps2f::Vec4& step_bezier(BezierFx& fx);

// The boss code's ball, thunder and stars run here with no battle behind them: the
// ball's host plays its sounds, flashes and effects and ignores its tints and strikes.
class EngineBallHost final : public zb::magic_ball::BallHost {
 public:
  EngineBallHost(EffectCx& cx, const BossGenerators& tables, std::unordered_map<std::uint32_t, std::uint32_t>& owners)
      : cx_(cx), tables_(tables), owners_(owners) {}
  bool in_battle() override { return false; }
  void strike(std::uint32_t, const ps2f::Vec4&) override {}
  // A sound becomes a sound request, a flash a screen flash, an effect the final boss's
  // generator by its code's rows (none when the catalogue has no row for it).
  void emit(const zb::magic_ball::BallCue& cue) override;

 private:
  EffectCx& cx_;
  const BossGenerators& tables_;
  std::unordered_map<std::uint32_t, std::uint32_t>& owners_;
};

// One frame of an engine's own ball: its step, then its two anchor lists (kinds 5 and 6,
// index = member) for the member lights that follow them. False at its end.
bool step_engine_ball(zb::magic_ball::MagicBall& ball, Elements& elements, EffectCx& cx, const BossGenerators& tables,
                      std::unordered_map<std::uint32_t, std::uint32_t>& owners);
// One frame of an engine's own strike from the engine's source; its segments are drawn
// with the bolt piece when the look has one. False at its end.
bool step_engine_thunder(zb::thunder::Thunder& thunder, Rand& rand, EffectCx& cx, const ThunderFx& look);
// One frame of an engine's own shower; it reads no events. False at its end.
bool step_engine_stars(zb::stars::StarShower& shower);

}  // namespace tovel::effect::zenthra
