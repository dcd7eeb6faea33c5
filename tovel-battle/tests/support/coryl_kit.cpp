/*
 * Supplies a host that turns the player frame's requests into counters and lists, and a small
 * field on which that frame can be run. PadFight builds a new context over its own members for
 * every call, so whatever must last from one frame to the next lives in those members and not in
 * the context.
 */
#include "coryl_kit.h"

#include <algorithm>

#include "float_bits.h"

namespace tovel::battle::testkit {

std::uint32_t PadHost::act(const StageCommand& c, const FrameInfo&) {
  if (c.kind == 0 && c.value == 0) ++stops;
  return 0;
}

void PadHost::set_member_object(Slot, bool, std::span<const std::uint8_t> name) { clips.emplace_back(name.begin(), name.end()); }

// The advance is counted before the lookup, so ends = {3} reports an end on the third call alone,
// and an empty list reports none.
std::uint8_t PadHost::advance_member_pose(Slot, bool, std::uint32_t) {
  ++advances;
  return std::ranges::find(ends, advances) != ends.end() ? 1 : 0;
}

std::vector<std::uint8_t> PadHost::kinds() const {
  std::vector<std::uint8_t> out;
  for (const PlayerNote& n : notes) out.push_back(n.kind);
  return out;
}

PadField::PadField() {
  data.walk_speed = static_cast<std::int32_t>(f32(1.0f));
  for (int act = 0; act < 26; ++act) data.clips.push_back("act" + std::to_string(act));
  SceneBuilder b;
  b.member(sample_param(1));
  b.last().head().flags = 0x01;
  b.foe(sample_foe(0x20));
  scene = b.build();
  party.members[0] = kPlayer;
  party.count = 1;
  scene.at(kPlayer).pos = {f32(500), f32(500), 0, ps2f::kOne};
  scene.at(kFoe).pos = {f32(500), f32(400), 0, ps2f::kOne};
  FollowAi::entry(party_ai, kPlayer).run_speed = f32(2.0f);
  input.bounds = FieldBounds{0, 0, f32(1000), f32(1000)};
  input.stick_dir = f32(3.14159265f);
}

PadFight::PadFight(const std::vector<std::uint32_t>& draws) : rand(draws) {}

Notes PadFight::step(std::uint8_t push) {
  input.stick_mag = push;
  CorylCx cx{tables, data, scene, party, party_ai, rand, host};
  cx.decision = decision;
  CorylFrame frame{input, status, view};
  return coryl::step(cx, frame, kPlayer);
}

// Leaves cx.decision at its default, unlike step, and reads the stick as the last step or the test
// left it.
Notes PadFight::acts() {
  CorylCx cx{tables, data, scene, party, party_ai, rand, host};
  CorylFrame frame{input, status, view};
  Notes notes;
  coryl::acts(cx, frame, kPlayer, notes);
  return notes;
}

}  // namespace tovel::battle::testkit
