/*
 * Runs two AI-driven members against a foe that is never stepped, and turns each frame into one
 * comparable line. MemberScenario owns the fight and gives each member update a context with the
 * clip counter, the silent stage and the decision rule. A frame applies the scripted conditions,
 * updates the members in the order of kMembers, steps the party AI, counts blows from the notes
 * and then hashes the result. Both members share one random source and one note list, so this
 * order is part of the output.
 */
#include "member_battle.h"

#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "battle_fnv.h"
#include "damage_kit.h"
#include "fellow_kit.h"
#include "tovel/battle/affect.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::testkit {
namespace {

// ClipWorld's count runs from 0 to 23, so the blow frame must stay inside that range or no attack
// would strike.
constexpr std::uint32_t kClipFrames = 24, kBlowFrame = 12;
constexpr std::uint32_t kDownFrame = 150, kReviveFrame = 300, kHealFrame = 385;
constexpr std::uint32_t kReach = 0x43480000u;  // 200.0
constexpr Slot kMembers[] = {MemberFight::kMember, MemberFight::kOther};

std::uint32_t fb(float v) { return std::bit_cast<std::uint32_t>(v); }

// Clips of a fixed length; the attack clips strike on their blow frame.
class ClipWorld final : public fellow::MemberMotion {
 public:
  bool member_camera_approach(Slot) override { return true; }
  void set_member_object(Slot slot, bool, std::span<const std::uint8_t> name) override {
    // The mask folds slots onto four entries, so the two members' slots must differ in their low
    // two bits. Setting a clip restarts its count even when the name is unchanged.
    clip_[slot & 3] = std::string(name.begin(), name.end());
    frame_[slot & 3] = 0;
  }
  // The standing and moving clips loop; the others end after their frames.
  std::uint8_t advance_member_pose(Slot slot, bool, std::uint32_t) override {
    std::uint32_t& f = frame_[slot & 3];
    ++f;
    if (f < kClipFrames) return 0;
    // The 24th advance wraps the count to 0. A clip that neither loops nor is replaced starts over
    // and reports its end again 24 advances later.
    f = 0;
    const std::string& clip = clip_[slot & 3];
    // The letter in each suffix matters: without it a15 would match the test for 5, loop, and not
    // report its end.
    const bool loops = clip.ends_with("a0") || clip.ends_with("a2") || clip.ends_with("a5") || clip.ends_with("a6");
    return loops ? 0 : 1;
  }
  void body_list(Slot slot, bool, std::vector<BodyEvent>& out) override {
    const std::string& clip = clip_[slot & 3];
    // The count moves only in advance_member_pose, so a clip strikes once per run as long as this
    // is asked once after each advance.
    if (frame_[slot & 3] != kBlowFrame || !(clip.ends_with("a15") || clip.ends_with("a16"))) return;
    BodyEvent e{};
    const std::uint32_t kind = 0x8005u;
    std::memcpy(e.data(), &kind, 4);
    out.push_back(e);
  }

 private:
  std::array<std::string, 4> clip_;
  std::array<std::uint32_t, 4> frame_{};
};

class Quiet final : public Stage {
 public:
  std::uint32_t act(const StageCommand&, const FrameInfo&) override { return 0; }
  ps2f::Vec4 near_point(const ps2f::Vec4& p) const override { return p; }
  std::uint32_t act_in_frame(const StageCommand&, const FrameInfo&) override { return 0; }
  Bytes chara_name(Slot) const override { return {}; }
};

// Walk toward the foe while out of reach, then order one attack at a time.
class WalkAndStrike final : public fellow::Decision {
 public:
  void decide(fellow::FellowCx& cx, Slot slot) override {
    Chara& c = cx.scene.at(slot);
    FollowAi& f = FollowAi::entry(cx.party_ai, slot);
    MemberAi& ai = cx.party_ai.member_ais.at(slot);
    ai.range = kReach;
    // A member in a nonzero state stands still and gets no new order; its target and any pending
    // skill stay as they are.
    if (c.state != 0) {
      f.moving = 0;
      return;
    }
    const Chara& foe = cx.scene.at(MemberFight::kFoe);
    f.target = MemberFight::kFoe;
    c.target = MemberFight::kFoe;
    const std::uint32_t dx = ps2f::sub(foe.pos.x, c.pos.x), dy = ps2f::sub(foe.pos.y, c.pos.y);
    const std::uint32_t d = ps2f::sqrt(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)));
    // The comparison is strict, so at exactly 200.0 the member stops and strikes.
    if (ps2f::lt(kReach, d)) {
      f.moving = 1;
      // Heading 0 faces negative y. From (100, 50) to the foe at (300, -250), dx is 200 and dy is
      // -300, about 361 apart, so the member walks at atan2(200, 300), about 0.59 radians.
      f.rot.z = libm::atan2f(dx, ps2f::neg(dy));
      return;
    }
    f.moving = 0;
    ++f.attack_count;
    // A pending order keeps skill_mode nonzero and is not overwritten, while attack_count still
    // rises on each decision within reach.
    if (c.skill_mode == 0) {
      c.skill = 1;
      c.skill_mode = 1;
      f.attack_wait = 30;
    }
  }
};

struct MemberScenario {
  MemberFight fight;
  ClipWorld motion;
  Quiet stage;
  WalkAndStrike decision;
  // The members' blows on the foe so far.
  std::uint32_t blows = 0;

  MemberScenario() {
    fight.switches = {0, 1, 0};
    // The members swing skill 1: a plain physical blow, so a swing that connects does
    // damage (a row of neither kind would answer every blow with -1).
    if (fight.tables.skills.size() < 2) fight.tables.skills.resize(2);
    fight.tables.skills[1] = skill_row({});
    fight.tables.ai_params.resize(1);
    std::memcpy(fight.tables.ai_params[0].data() + 12, &kReach, 4);
    fight.at(MemberFight::kFoe).pos = {fb(300.0f), fb(-250.0f), 0, ps2f::kOne};
    // The foe gets no update in frame_line, so its center has to be matched to its position here.
    fight.at(MemberFight::kFoe).center = fight.at(MemberFight::kFoe).pos;
    fight.at(MemberFight::kFoe).max_hp = 30000;
    fight.at(MemberFight::kFoe).hp = 30000;
    fight.at(MemberFight::kOther).pos = {fb(100.0f), fb(50.0f), 0, ps2f::kOne};
    for (const Slot s : kMembers) {
      fight.at(s).motion_flags |= FollowAi::kStoppedBit;
      fight.at(s).down_level = ps2f::kOne;
    }
  }

  // The context points into this scenario, so it must not outlive it; callers build a new one for
  // each use.
  fellow::FellowCx cx() { return fight.cx(fight.random, motion, stage, &decision); }

  // The scripted blow, revival and heal reach both members as conditions would.
  void script(std::uint32_t frame) {
    for (const Slot s : kMembers) {
      fellow::FellowCx c = cx();
      // These tests match a single frame number, so a run needs at least 386 frames to include the
      // heal.
      if (frame == kDownFrame) fellow::take_condition(c, s, s, MemberFight::kFoe, kHpLoss, {9999, 0});
      if (frame == kReviveFrame) fellow::take_condition(c, s, s, s, kRevive, {0, 0});
      if (frame == kHealFrame) fellow::take_condition(c, s, s, s, kHpGain, {400, 0});
    }
  }

  std::string frame_line(std::uint32_t n) {
    fight.frame.frame = n;
    // The conditions land before the updates, so the members meet them within the same frame.
    script(n);
    for (const Slot s : kMembers) {
      fellow::FellowCx c = cx();
      fellow::update(c, s);
    }
    fight.party_ai.step();
    for (const fellow::MemberNote& note : fight.notes) {
      // An entry may carry no battle note, and the scripted loss on the members is not aimed at
      // the foe, so neither counts.
      const auto* a = note.note ? std::get_if<note::Affect>(&*note.note) : nullptr;
      if (a != nullptr && a->kind == kHpLoss && a->on == Who::chara(MemberFight::kFoe)) ++blows;
    }
    // Left in place, these notes would be counted again next frame.
    fight.notes.clear();
    BattleFnv h;
    std::string parts;
    for (const Slot s : kMembers) {
      const Chara& c = fight.at(s);
      const FollowAi& f = fight.follow(s);
      h.vec(c.pos);
      h.vec(f.rot);
      h.u32(c.motion_flags);
      h.u16(static_cast<std::uint16_t>(c.motion));
      h.u16(c.state);
      h.u32(c.down_level);
      h.u16(static_cast<std::uint16_t>(c.hp));
      h.u16(c.skill_mode);
      h.u16(static_cast<std::uint16_t>(f.idle_frames));
      parts += fmt::format(" m{}={}/{}/{:08x}/{}", s, c.motion, c.state, c.down_level, c.hp);
    }
    h.u16(static_cast<std::uint16_t>(fight.at(MemberFight::kFoe).hp));
    h.u32(blows);
    return fmt::format("frame {} {:016x}{} blows={} foe={}", n, h.value(), parts, blows,
                       fight.at(MemberFight::kFoe).hp);
  }
};

}  // namespace

std::optional<std::vector<std::string>> run_member_scenario(std::string_view name, std::uint32_t frames,
                                                         std::uint32_t seed) {
  if (name != "members") return std::nullopt;
  MemberScenario s;
  // The seed is a number of discarded draws: 0 discards none, and 5 starts the fight on the sixth
  // number.
  for (std::uint32_t i = 0; i < seed; ++i) s.fight.random.next_u32();
  std::vector<std::string> lines;
  for (std::uint32_t n = 0; n < frames; ++n) lines.push_back(s.frame_line(n));
  return lines;
}

}  // namespace tovel::battle::testkit
