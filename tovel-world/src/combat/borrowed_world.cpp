/*
 * Answers world queries by passing each one to a combat context kept in a shared cell, which is
 * borrowed anew for every call. The template methods hand their arguments and results straight
 * through, whichever base class they serve. The member world adds calls of its own: some forward
 * in the same way, others read the context's hits, state and camera directly. Apart from one
 * scratch buffer for queued bytes, the code here stores no results between calls.
 */
#include "tovel/world/combat/borrowed_world.h"

#include "tovel/world/combat/frame.h"
#include "tovel/world/hit.h"
#include "tovel/world/regroup.h"

namespace tovel::world::motion {

// Gives the wrap flag as a byte, or 0 when the context has no hits; area_box relies on that 0 to
// keep off a null pointer.
std::uint8_t has_area_box(const CombatCx& cx) {
  return cx.hits ? static_cast<std::uint8_t>(cx.hits->wrap_flag()) : 0;
}

ps2f::Vec4 area_box(const CombatCx& cx) {
  // Without its own box the caller falls back on the unit box, not on the context's.
  if ((has_area_box(cx) & 1) == 0) return {0, 0, 0, ps2f::kOne};
  // The flag's low bit is set here, so hits is known to be non-null.
  return cx.hits->wrap_box();
}

template <class Base>
ps2f::Vec4 BorrowedWorld<Base>::near_point(const ps2f::Vec4& point) const {
  // The borrow is a temporary that lasts to the end of this statement, so it covers the whole
  // inner call. The forwarders below work the same way.
  return cell_->borrow_mut()->near_point(point);
}
template <class Base>
ps2f::Vec4 BorrowedWorld<Base>::wrap_point(const ps2f::Vec4& offset) const {
  return cell_->borrow_mut()->wrap_point(offset);
}
template <class Base>
std::uint32_t BorrowedWorld<Base>::ground_height(const ps2f::Vec4& point, std::uint32_t mask) {
  return cell_->borrow_mut()->ground_height(point, mask);
}
template <class Base>
std::uint32_t BorrowedWorld<Base>::ground_kind() {
  return cell_->borrow_mut()->ground_kind();
}
template <class Base>
std::uint32_t BorrowedWorld<Base>::ray_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask,
                                                bool flag) {
  return cell_->borrow_mut()->ray_distance(from, to, mask, flag);
}
template <class Base>
std::uint32_t BorrowedWorld<Base>::move_volume(battle::Slot slot, battle::HitVolume& volume) {
  return cell_->borrow_mut()->move_volume(slot, volume);
}
template <class Base>
std::uint32_t BorrowedWorld<Base>::wall_word() {
  return cell_->borrow_mut()->wall_word();
}
template <class Base>
void BorrowedWorld<Base>::set_volume(battle::Slot slot, battle::HitVolume& volume, bool on) {
  cell_->borrow_mut()->set_volume(slot, volume, on);
}
template <class Base>
bool BorrowedWorld<Base>::in_camera_arc(const ps2f::Vec4& point, std::uint16_t angle) {
  return cell_->borrow_mut()->in_camera_arc(point, angle);
}
template <class Base>
std::uint32_t BorrowedWorld<Base>::camera_approach(const ps2f::Vec4& point, std::uint32_t a, std::uint32_t b,
                                                   std::uint32_t far, std::uint32_t near) {
  return cell_->borrow_mut()->camera_approach(point, a, b, far, near);
}
template <class Base>
void BorrowedWorld<Base>::rebuild_member_record(battle::Slot slot, std::int32_t chara) {
  cell_->borrow_mut()->rebuild_member_record(slot, chara);
}
template <class Base>
void BorrowedWorld<Base>::set_member_object(battle::Slot slot, bool second, std::span<const std::uint8_t> name) {
  cell_->borrow_mut()->set_member_object(slot, second, name);
}
template <class Base>
std::uint16_t BorrowedWorld<Base>::body_state(battle::Slot slot, bool second) {
  return cell_->borrow_mut()->body_state(slot, second);
}
template <class Base>
std::uint8_t BorrowedWorld<Base>::advance_member_pose(battle::Slot slot, bool second, std::uint32_t speed) {
  return cell_->borrow_mut()->advance_member_pose(slot, second, speed);
}
template <class Base>
void BorrowedWorld<Base>::body_list(battle::Slot slot, bool second, std::vector<battle::BodyEvent>& out) {
  // The list goes through as it came: nothing here clears what the caller already had in it.
  cell_->borrow_mut()->body_list(slot, second, out);
}
template <class Base>
ps2f::Vec4 BorrowedWorld<Base>::view_angles() const {
  return cell_->borrow_mut()->view_angles();
}

// The template's method bodies live in this source file, so each base needs an explicit
// instantiation here; without one, its users elsewhere would fail to link.
template class BorrowedWorld<battle::fellow::MemberMotion>;
template class BorrowedWorld<battle::CorylHost>;

std::array<std::uint8_t, battle::MemberWorld::kFlagRecord> BorrowedMemberWorld::flag_record() const {
  return cell().borrow_mut()->flag_record();
}

std::span<const std::uint8_t> BorrowedMemberWorld::queued_bytes() const {
  // Held by name, because the span taken next must stay readable until its bytes are copied.
  const auto cx = cell().borrow_mut();
  const std::span<const std::uint8_t> bytes = cx->queued_bytes();
  // A fresh copy each call: what the caller kept of the last one is dropped with it.
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  // The swap leaves the previous buffer in the local vector, which frees it on return. A span from
  // an earlier call therefore dangles after the next one, even if the bytes are the same.
  scratch_.swap(copy);
  return scratch_;
}

std::uint8_t BorrowedMemberWorld::route_step(battle::RouteStep& out, std::uint16_t& half, const ps2f::Vec4& from,
                                             const ps2f::Vec4& to) {
  return cell().borrow_mut()->route_step(out, half, from, to);
}

ps2f::Vec4 BorrowedMemberWorld::route_point(std::uint16_t index) const {
  return cell().borrow_mut()->route_point(index);
}

ps2f::Vec4 BorrowedMemberWorld::route_node(std::int32_t index) const {
  return cell().borrow_mut()->route_node(index);
}

// The namespace qualifier is needed: inside the class, the plain name would find this method,
// which takes no argument.
bool BorrowedMemberWorld::has_area_box() const { return motion::has_area_box(*cell().borrow_mut()) != 0; }

ps2f::Vec4 BorrowedMemberWorld::area_box() const { return motion::area_box(*cell().borrow_mut()); }

// Read from the context itself, so it does not depend on hits being present.
std::uint8_t BorrowedMemberWorld::frame_view_flag() const { return cell().borrow_mut()->area_flag; }

// The member's look follows the approach: its tint is taken anew from its flash.
bool BorrowedMemberWorld::member_camera_approach(battle::Slot slot) {
  // Kept for the whole method, since the member reference below points into the state's map.
  const auto cx = cell().borrow_mut();
  const auto it = cx->state->members.find(slot);
  // An unknown slot ends here, with no tint refreshed.
  if (it == cx->state->members.end()) return false;
  const MemberRecord& member = it->second;
  // With no camera the approach is skipped and the answer is false, yet the tint below is still
  // refreshed.
  const bool seen = cx->camera && world::camera_approach(CameraContext{*cx->camera, cx->bounds, 0}, member.position,
                                                         member.approach[0], member.approach[1], ps2f::kOne,
                                                         member.flag != 0)
                                          .moving != 0;
  refresh_member_tint(*cx->state, slot, cx->free_flag);
  return seen;
}

}  // namespace tovel::world::motion
