#pragma once
// The battle world as the party's adapters show it: each service borrows the frame's
// battle context for its own length, does the context's work and lets go, so battle code
// that comes back to the world while a service runs stops the program instead of
// aliasing it. The refresh of a registered volume, the prop markers, the hand matrix
// and the AI-member test are not lent: they answer the interface's defaults.
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/cell.h"
#include "tovel/battle/fellow_frame.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/combat/cx.h"

namespace tovel::world::motion {

using Cell = battle::CheckedCell<CombatCx>;

// Whether the context's meshes carry their own wrap box, and that box ((0, 0, 0, 1.0)
// when the flag's lowest bit is clear, whatever the set keeps).
std::uint8_t has_area_box(const CombatCx& cx);
ps2f::Vec4 area_box(const CombatCx& cx);

// `Base` is the battle interface the adapter serves (the members' world, the player's
// host); it implements the battle world's services over the context cell.
template <class Base>
class BorrowedWorld : public Base {
 public:
  explicit BorrowedWorld(Cell& cell) : cell_(&cell) {}

  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override;
  ps2f::Vec4 wrap_point(const ps2f::Vec4& offset) const override;
  std::uint32_t ground_height(const ps2f::Vec4& point, std::uint32_t mask) override;
  std::uint32_t ground_kind() override;
  std::uint32_t ray_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask, bool flag) override;
  std::uint32_t move_volume(battle::Slot slot, battle::HitVolume& volume) override;
  std::uint32_t wall_word() override;
  void set_volume(battle::Slot slot, battle::HitVolume& volume, bool on) override;
  bool in_camera_arc(const ps2f::Vec4& point, std::uint16_t angle) override;
  std::uint32_t camera_approach(const ps2f::Vec4& point, std::uint32_t a, std::uint32_t b, std::uint32_t far,
                                std::uint32_t near) override;
  void rebuild_member_record(battle::Slot slot, std::int32_t chara) override;
  void set_member_object(battle::Slot slot, bool second, std::span<const std::uint8_t> name) override;
  std::uint16_t body_state(battle::Slot slot, bool second) override;
  std::uint8_t advance_member_pose(battle::Slot slot, bool second, std::uint32_t speed) override;
  void body_list(battle::Slot slot, bool second, std::vector<battle::BodyEvent>& out) override;
  ps2f::Vec4 view_angles() const override;

 protected:
  Cell& cell() const { return *cell_; }

 private:
  Cell* cell_;
};

// The members' view of the world for one member's call: the battle world, the control
// extension and the motion questions of the members' own.
class BorrowedMemberWorld final : public BorrowedWorld<battle::fellow::MemberMotion> {
 public:
  using BorrowedWorld::BorrowedWorld;

  std::array<std::uint8_t, kFlagRecord> flag_record() const override;
  // A copy of the context's bytes that stays valid after the borrow, until the next call.
  std::span<const std::uint8_t> queued_bytes() const override;
  std::uint8_t route_step(battle::RouteStep& out, std::uint16_t& half, const ps2f::Vec4& from,
                          const ps2f::Vec4& to) override;
  ps2f::Vec4 route_point(std::uint16_t index) const override;
  ps2f::Vec4 route_node(std::int32_t index) const override;

  bool has_area_box() const override;
  ps2f::Vec4 area_box() const override;
  // The context's copy of the frame view's flag byte.
  std::uint8_t frame_view_flag() const override;
  // Whether the camera lets the member's body be seen: the approach at its position at
  // full scale comes near enough or its record asks for it; never without a record or a
  // camera.
  bool member_camera_approach(battle::Slot slot) override;

 private:
  mutable std::vector<std::uint8_t> scratch_;
};

extern template class BorrowedWorld<battle::fellow::MemberMotion>;
extern template class BorrowedWorld<battle::CorylHost>;

}  // namespace tovel::world::motion
