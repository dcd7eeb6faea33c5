#pragma once
// The player's world binding: what the player's battle control may ask of the world in a
// frame, each operation holding the frame's battle context for its own length. The
// player's stage commands pass the same party-motion wrapper as the members' do.
#include <array>
#include <cstdint>
#include <optional>

#include "tovel/battle/coryl.h"
#include "tovel/world/combat/borrowed_world.h"
#include "tovel/world/combat/motion.h"

namespace tovel::world {

class CorylWorld final : public motion::BorrowedWorld<battle::CorylHost> {
 public:
  explicit CorylWorld(const motion::MotionParts& parts)
      : BorrowedWorld(parts.cell), parts_(parts), stage_(parts.cell) {}

  // The stage: acts through a party-motion wrapper around the context cell's own stage.
  std::uint32_t act(const battle::StageCommand& command, const battle::FrameInfo& frame) override;
  std::uint32_t act_in_frame(const battle::StageCommand& command, const battle::FrameInfo& frame) override;
  battle::Bytes chara_name(battle::Slot slot) const override;
  std::uint32_t member_value(std::size_t) const override { return 0; }

  void player_command(const battle::PlayerNote& note) override;
  std::uint32_t camera_mode() const override;
  std::uint8_t camera_selector() const override;
  ps2f::Vec4 camera_angles() const override;
  std::optional<std::uint32_t> camera_locked_heading() const override;
  void clear_camera_lock() override;
  void camera_follow(const ps2f::Vec4& focus, const std::array<std::uint32_t, 3>& angles) override;
  void camera_follow_probed(const ps2f::Vec4& focus) override;
  void queue_camera_event() override;
  std::uint32_t walk_chara(battle::Slot slot, battle::Chara& chara, battle::CorylWalk& walk, std::uint32_t value,
                           std::uint8_t flag, const ps2f::Vec4& step) override;
  std::optional<std::uint32_t> last_contact_bits() const override;
  std::uint8_t has_area_box() const override;
  ps2f::Vec4 area_box() const override;
  std::uint8_t move_player_point(battle::Slot slot, const ps2f::Vec4& point, std::uint32_t scale,
                                 std::uint32_t& factor) override;
  std::uint32_t current_action(const battle::Scene& scene, battle::Slot slot) override;
  void camera_sequence_step(battle::Slot slot, battle::Chara& chara, battle::CorylControl& control,
                            std::uint32_t& motion) override;

 private:
  motion::MotionParts parts_;
  BorrowedStage stage_;
};

}  // namespace tovel::world
