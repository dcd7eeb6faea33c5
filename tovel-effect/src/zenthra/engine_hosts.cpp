// The boss code's ball, thunder and stars stepped by the effect engine itself: the ball's
// host without a battle, and the frames of the three records with their anchors and draws.
#include <vector>

#include "tovel/battle/boss/zenthra/effect_codes.h"
#include "tovel/effect/context.h"
#include "tovel/effect/element.h"
#include "tovel/effect/host.h"
#include "tovel/effect/zenthra.h"

namespace tovel::effect::zenthra {
namespace {

// The screen flash covers the whole screen (512 by 384).
constexpr std::uint32_t kBallFlashWidth = 0x44000000u, kBallFlashHeight = 0x43C00000u;
// Goes into each bolt segment's draw below; zenthra.cpp gives its own thunder draws the same
// value.
constexpr std::uint16_t kBoltLayer = 20;

}  // namespace

// Copies row data into the form start_generator takes. Members beyond the pick's item slots are
// dropped, and slots without a member keep their default.
GeneratorPick pick_of(const zb::EffectRows& rows) {
  GeneratorPick pick;
  pick.table = rows.record_table;
  pick.row = rows.record_row;
  const auto members = rows.member_rows();
  for (std::size_t k = 0; k < members.size() && k < pick.items.size(); ++k) pick.items[k] = members[k];
  return pick;
}

// Sound and flash cues become host requests, an effect cue becomes a generator, and a tint cue is
// dropped. The owner key 0xFF passed for effects has a low byte of 0xFF, so start_generator leaves
// owners_ untouched.
void EngineBallHost::emit(const zb::magic_ball::BallCue& cue) {
  using Tag = zb::magic_ball::BallCue::Tag;
  switch (cue.tag) {
    case Tag::kSound:
      push_request(cx_, HostRequest{{tag::kSound, static_cast<std::uint32_t>(cue.group), cue.number}});
      return;
    case Tag::kFlash:
      push_request(cx_, HostRequest{{tag::kScreenFlash, 0, 0, kBallFlashWidth, kBallFlashHeight,
                                     static_cast<std::uint32_t>(cue.frames), cue.colour}});
      return;
    case Tag::kTint: return;
    case Tag::kEffect: {
      const std::uint32_t code = cue.code();
      const std::optional<zb::EffectRows> rows = zb::effect_rows(code);
      // A code without rows starts nothing, and the ball carries on.
      if (!rows) return;
      const GeneratorPick pick = pick_of(*rows);
      EventPlace place;
      place.position = cue.point;
      // Placement 1 ties the generator to an anchor, which must be of kind 1 to 7 or
      // start_generator ends fatally. Other placements stay at the cue's point.
      if (cue.placement == 1) {
        place.kind = EventPlace::Kind::kAnchor;
        place.variant = cue.anchor_kind;
        place.index = cue.anchor_index;
      }
      (void)start_generator(cx_, tables_, code, pick, place, 0xFFu, owners_);
      return;
    }
  }
}

bool step_engine_ball(zb::magic_ball::MagicBall& ball, Elements& elements, EffectCx& cx, const BossGenerators& tables,
                      std::unordered_map<std::uint32_t, std::uint32_t>& owners) {
  EngineBallHost host(cx, tables, owners);
  const bool alive = zb::magic_ball::update(ball, host);
  // Written after the update, so generators linked by this frame's cues find this frame's points.
  // Member 2 goes under 0x40040002 and 0x40050002, the keys anchor_key gives for variants 5 and 6.
  for (std::size_t i = 0; i < zb::magic_ball::kMembers; ++i) {
    elements.anchors[std::int32_t(0x40040000u | i)] = ball.anchors_a[i];
    elements.anchors[std::int32_t(0x40050000u | i)] = ball.anchors_b[i];
  }
  return alive;
}

bool step_engine_thunder(zb::thunder::Thunder& thunder, Rand& rand, EffectCx& cx, const ThunderFx& look) {
  const bool alive = zb::thunder::update(thunder, rand);
  // The segments are drawn even on the frame whose update returns false.
  if (look.model.found) {
    for (const ps2f::Mat4& m : thunder.segments) {
      cx.draws.emplace_back(
          ClumpDraw{m, look.model.file, std::uint32_t(look.model.object), ps2f::kOne, std::nullopt, kBoltLayer, 0});
    }
  }
  return alive;
}

bool step_engine_stars(zb::stars::StarShower& shower) {
  std::vector<zb::stars::StarEvent> events;
  // The events are collected because advance asks for a list, and then discarded; just the alive
  // result is passed on.
  return zb::stars::advance(shower, events);
}

}  // namespace tovel::effect::zenthra
