/*
 * Supplies the doubles and the ready-made scene on which a party member's frame is tested. The
 * motion and stage doubles give back values the test has set, or fixed ones, and append what they
 * were asked to plain lists, which a test reads after running code with a context from cx. The
 * constructor fills tables, scene, party and AI records first, because cx only hands on what is
 * already there.
 */
#include "fellow_kit.h"

#include <fmt/format.h>

#include "damage_kit.h"
#include "battle_kit.h"
#include "tovel/battle/affect.h"

namespace tovel::battle::testkit {

std::uint32_t RecordingMotion::ground_height(const ps2f::Vec4&, std::uint32_t) { return ground; }
// Only the mask goes into the log, in hex, so a mask of 16 reads "ray 10"; the two points and the
// flag leave no trace.
std::uint32_t RecordingMotion::ray_distance(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t mask, bool) {
  log.push_back(fmt::format("ray {:x}", mask));
  return wall;
}
std::uint32_t RecordingMotion::move_volume(Slot slot, HitVolume&) {
  log.push_back(fmt::format("move {}", slot));
  return 0;
}
void RecordingMotion::set_volume(Slot slot, HitVolume& volume, bool on) {
  log.push_back(fmt::format("volume {} {}", slot, on ? "on" : "off"));
  volume.registered = on ? 1 : 0;
}
void RecordingMotion::set_member_object(Slot, bool, std::span<const std::uint8_t> name) {
  clips.emplace_back(name.begin(), name.end());
}
std::uint8_t RecordingMotion::advance_member_pose(Slot, bool, std::uint32_t speed) {
  speeds.push_back(speed);
  return clip_end;
}
void RecordingMotion::body_list(Slot, bool, std::vector<BodyEvent>& out) {
  // The events stay in place, so the same ones are handed out on every call until the test changes
  // them.
  out.insert(out.end(), events.begin(), events.end());
}

std::uint32_t RecordingStage::act(const StageCommand& command, const FrameInfo&) {
  log.push_back(fmt::format("stage {} {}", command.kind, command.slot));
  return 0;
}
std::uint32_t RecordingStage::act_in_frame(const StageCommand& command, const FrameInfo& frame) {
  return act(command, frame);
}

FellowData member_clips() {
  FellowData d;
  d.clip_rows.resize(2);
  // Row 0 holds the names of kind 1, so row 1, clip 3 is "m2a3".
  for (int k = 0; k < 2; ++k)
    for (int a = 0; a < 22; ++a) d.clip_rows[static_cast<std::size_t>(k)].push_back(fmt::format("m{}a{}", k + 1, a));
  return d;
}

MemberFight::MemberFight() : tables(testkit::tables()), data(member_clips()) {
  SceneBuilder b;
  // The order of the slot calls has to match kMember, kFoe and kOther (0, 1, 2), and last() must
  // directly follow the slot it is to change.
  b.slot(member_fighter(0x02, 1));
  b.last().reaction = kMemberReaction;
  b.slot(foe_fighter(0x20));
  b.last().reaction = kFoeReaction;
  b.slot(member_fighter(0x02, 2));
  b.last().reaction = kMemberReaction;
  scene = b.build();
  for (Chara& c : scene.slots) {
    c.max_hp = 1000;
    c.hp = 600;
    c.max_sp = 100;
    c.sp = 50;
    c.motion_flags = 0x2;
    // Only a slot with a member record gets these; the foe keeps just the values set above.
    if (Param* p = c.member()) {
      p->max_hp = 1000;
      p->max_sp = 100;
      p->head.exp = 0;
    }
  }
  party.members = {kMember, kOther, std::nullopt};
  party.ids = {1, 2, Party::kNoId};
  party.count = 2;
  for (const Slot s : {kMember, kOther}) {
    party_ai.member_ais[s].slot = s;
    party_ai.member_ais[s].id = party_ai.add_member(s);
    FollowAi::entry(party_ai, s).member_kind = 1;
  }
  frame.show_conditions = 0;
}

fellow::FellowCx MemberFight::cx(Rand& rand, fellow::MemberMotion& on, Stage& through, fellow::Decision* decision) {
  return fellow::FellowCx{.notes = notes,
                          .tables = tables,
                          .data = data,
                          .scene = scene,
                          .party = party,
                          .party_ai = party_ai,
                          .switches = switches,
                          .ai_off = 0,
                          .frame = frame,
                          .rand = rand,
                          .motion = on,
                          .stage = through,
                          .current_action = [](Slot) { return 0u; },
                          .action_byte = action_byte,
                          .decision = decision};
}

std::vector<int> MemberFight::take_kinds() {
  std::vector<int> kinds;
  for (const fellow::MemberNote& n : notes) kinds.push_back(n.kind);
  // Emptying the list here makes a second call in a row return nothing.
  notes.clear();
  return kinds;
}

}  // namespace tovel::battle::testkit
