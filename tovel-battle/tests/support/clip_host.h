#pragma once
// The player's host for the harness fights: clips of a fixed length whose swings strike on
// a fixed frame, a stop that ends his command, and a tally of the notes he hands the
// world, with an optional line for each.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tovel/battle/coryl_frame.h"

namespace tovel::battle::testkit {

// Clips of a fixed length: the stands, the walk and the run loop, the others end; the
// swings strike on their blow frame. A stop request ends the running command, as the
// action flow's stop does.
class ClipHost final : public CorylHost {
 public:
  static constexpr std::uint32_t kFrames = 24, kBlowFrame = 12;

  explicit ClipHost(Scene& scene) : scene_(scene) {}
  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override { return point; }
  std::uint32_t act(const StageCommand& c, const FrameInfo&) override {
    if (c.kind == 0 && c.value == 0) {
      Chara& who = scene_.at(c.slot);
      who.skill = 0;
      who.skill_mode = 0;
    }
    return 0;
  }
  std::uint32_t act_in_frame(const StageCommand&, const FrameInfo&) override { return 0; }
  Bytes chara_name(Slot) const override { return {}; }
  void set_member_object(Slot, bool, std::span<const std::uint8_t> name) override {
    clip_ = std::string(name.begin(), name.end());
    frame_ = 0;
  }
  std::uint8_t advance_member_pose(Slot, bool, std::uint32_t) override {
    if (++frame_ < kFrames) return 0;
    frame_ = 0;
    const bool loops = clip_ == "act0" || clip_ == "act2" || clip_ == "act5" || clip_ == "act6";
    return loops ? 0 : 1;
  }
  void body_list(Slot, bool, std::vector<BodyEvent>& out) override {
    if (frame_ != kBlowFrame || !(clip_ == "act15" || clip_ == "act16")) return;
    BodyEvent e{};
    const std::uint32_t kind = 0x8005u;
    std::memcpy(e.data(), &kind, 4);
    out.push_back(e);
  }
  void player_command(const PlayerNote& note) override {
    ++notes;
    kinds_hash = kinds_hash * 31u + note.kind;
    if (kinds != nullptr) kinds->push_back(note.kind);
  }

  std::uint32_t notes = 0, kinds_hash = 0;
  // When set, the kind of every note in order.
  std::vector<std::uint8_t>* kinds = nullptr;

 private:
  Scene& scene_;
  std::string clip_;
  std::uint32_t frame_ = 0;
};

}  // namespace tovel::battle::testkit
