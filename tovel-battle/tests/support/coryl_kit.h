#pragma once
// The player's fight on a world of the test's making: a host that answers from its own
// fields and writes down what the player's frame asked of it, the player in slot 0 and a
// foe in slot 1.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle_kit.h"
#include "tovel/battle/coryl_frame.h"

namespace tovel::battle::testkit {

class PadHost final : public CorylHost {
 public:
  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override { return point; }
  std::uint32_t act(const StageCommand& c, const FrameInfo&) override;
  std::uint32_t act_in_frame(const StageCommand&, const FrameInfo&) override { return 0; }
  Bytes chara_name(Slot) const override { return {}; }
  std::uint32_t ground_height(const ps2f::Vec4&, std::uint32_t) override { return ground; }
  void set_member_object(Slot, bool, std::span<const std::uint8_t> name) override;
  std::uint8_t advance_member_pose(Slot, bool, std::uint32_t speed) override;
  void body_list(Slot, bool, std::vector<BodyEvent>& out) override { out.insert(out.end(), events.begin(), events.end()); }
  void player_command(const PlayerNote& note) override { notes.push_back(note); }
  std::uint32_t camera_mode() const override { return mode; }
  std::uint8_t camera_selector() const override { return selector; }
  ps2f::Vec4 camera_angles() const override { return {0, 0, yaw, 0}; }
  std::optional<std::uint32_t> camera_locked_heading() const override { return lock; }
  void clear_camera_lock() override {
    lock.reset();
    ++releases;
  }
  std::uint8_t has_area_box() const override { return carrier ? 1 : 0; }
  ps2f::Vec4 area_box() const override { return carrier.value_or(ps2f::Vec4{0, 0, 0, ps2f::kOne}); }

  // The kinds of the notes passed, in order.
  std::vector<std::uint8_t> kinds() const;

  std::uint32_t ground = 0;
  std::uint32_t mode = 0;
  std::uint8_t selector = 0;
  std::uint32_t yaw = 0;
  std::optional<std::uint32_t> lock;
  std::optional<ps2f::Vec4> carrier;
  // The clip ends on the frames this lists (counted from 1 by pose advances).
  std::vector<std::uint32_t> ends;
  std::uint32_t advances = 0;
  std::uint32_t releases = 0;
  std::uint32_t stops = 0;
  std::vector<std::string> clips;
  // The clip events every advance passes.
  std::vector<BodyEvent> events;
  std::vector<PlayerNote> notes;
};

// The player (slot 0, a party member at (500, 500) walking 1.0 a frame and running 2.0,
// his acts playing clips "act0" to "act25") and a foe (slot 1, at (500, 400)) on a field
// from 0 to 1000 each way, the stick pointing up the screen.
struct PadField {
  static constexpr Slot kPlayer = 0, kFoe = 1;
  Tables tables = testkit::tables();
  CorylData data;
  Scene scene;
  Party party = Party::none();
  PartyAi party_ai;
  PlayerView view;
  PlayerInput input;
  CombatStatus status{.idle_hold = 0, .fighting = 1, .phase = 0};

  PadField();
};

// That field with a host of the test's making and scripted draws.
struct PadFight : PadField {
  ScriptedRand rand;
  PadHost host;
  // The party AI's decision his step asks for while it drives him, when set.
  coryl::Decision* decision = nullptr;

  explicit PadFight(const std::vector<std::uint32_t>& draws = {});
  Chara& player() { return scene.at(kPlayer); }
  FollowAi& follow() { return FollowAi::entry(party_ai, kPlayer); }
  // One frame with the stick pushed by the byte straight up the screen.
  Notes step(std::uint8_t push = 0);
  // The act step alone; the notes its blows raised.
  Notes acts();
};

}  // namespace tovel::battle::testkit
