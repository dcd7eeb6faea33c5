#pragma once
// A party member's fight in code: the tables, the member records, a scene of two members
// and a foe, a motion object and a stage that write down what they are asked, and the
// context one frame of a member is run with.
#include <memory>
#include <string>
#include <vector>

#include "tovel/battle/fellow_frame.h"
#include "tovel/data/lcg64.h"

namespace tovel::battle::testkit {

// Answers what the test set and writes down the clips, volumes and clip speeds asked of it.
class RecordingMotion final : public fellow::MemberMotion {
 public:
  bool has_area_box() const override { return area.has_value(); }
  ps2f::Vec4 area_box() const override { return area.value_or(ps2f::Vec4{0, 0, 0, ps2f::kOne}); }
  bool member_camera_approach(Slot) override { return seen; }
  std::uint32_t ground_height(const ps2f::Vec4& point, std::uint32_t mask) override;
  std::uint32_t ray_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask, bool flag) override;
  std::uint32_t move_volume(Slot slot, HitVolume& volume) override;
  void set_volume(Slot slot, HitVolume& volume, bool on) override;
  void set_member_object(Slot slot, bool second, std::span<const std::uint8_t> name) override;
  std::uint8_t advance_member_pose(Slot slot, bool second, std::uint32_t speed) override;
  void body_list(Slot slot, bool second, std::vector<BodyEvent>& out) override;

  std::optional<ps2f::Vec4> area;
  bool seen = true;
  std::uint32_t ground = 0;
  // -1.0 (no wall) unless set.
  std::uint32_t wall = 0xBF800000u;
  std::uint8_t clip_end = 0;
  std::vector<BodyEvent> events;
  std::vector<std::string> log;
  std::vector<std::string> clips;
  std::vector<std::uint32_t> speeds;
};

// Writes down the commands it runs ("stage kind slot").
class RecordingStage final : public Stage {
 public:
  std::uint32_t act(const StageCommand& command, const FrameInfo& frame) override;
  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override { return point; }
  std::uint32_t act_in_frame(const StageCommand& command, const FrameInfo& frame) override;
  Bytes chara_name(Slot) const override { return {}; }
  std::vector<std::string> log;
};

// Slot 0 a member (kind 1, member id of its AI record, HP 600 of 1000), slot 1 a foe,
// slot 2 a second member; the party holds both members.
struct MemberFight {
  static constexpr Slot kMember = 0, kFoe = 1, kOther = 2;

  Tables tables;
  FellowData data;
  Scene scene;
  Party party = Party::none();
  PartyAi party_ai;
  fellow::MemberNotes notes;
  Lcg64 random{5};
  RecordingMotion motion;
  RecordingStage stage;
  std::array<std::uint32_t, 3> switches{};
  FrameInfo frame = FrameInfo::defaults();
  std::uint8_t action_byte = 0;

  MemberFight();
  fellow::FellowCx cx(Rand& rand, fellow::MemberMotion& on, Stage& through, fellow::Decision* decision = nullptr);
  fellow::FellowCx cx(Rand& rand) { return cx(rand, motion, stage); }
  fellow::FellowCx cx() { return cx(random); }
  Chara& at(Slot s) { return scene.at(s); }
  FollowAi& follow(Slot s) { return FollowAi::entry(party_ai, s); }
  // The kinds of the notes since the last call, and their list emptied.
  std::vector<int> take_kinds();
};

// The member's clip names: "m{kind}a{act}".
FellowData member_clips();

}  // namespace tovel::battle::testkit
