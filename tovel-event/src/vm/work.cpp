/*
 * Small operations on the event work state: adding and finding numbered points and places,
 * counting busy slots, changing the operate flags, and choosing point bands and message modes.
 * Adding takes the first slot with a negative number and changes nothing when none is left.
 * Finding skips such slots and returns a copy of the first match, so an earlier duplicate hides a
 * later one.
 */
#include "tovel/event/vm/work.h"

#include "tovel/data/ps2f.h"

namespace tovel::event {
namespace {

// Group A is bits 0 to 17 and group B bits 19 to 28; bit 18 is in neither.
constexpr std::uint64_t kGroupA = (std::uint64_t{1} << 18) - 1;
constexpr std::uint64_t kGroupB = ((std::uint64_t{1} << 29) - 1) & ~((std::uint64_t{1} << 19) - 1);

std::uint64_t flag_bits(std::int32_t n, bool all_but, bool group_b) {
  const std::uint64_t group = group_b ? kGroupB : kGroupA;
  // With n = 2 and all_but, group A gives 0x3FFFB. A negative n without all_but selects the whole
  // group; -1 does so with all_but too, because it masks to bit 31, outside both groups.
  const std::uint64_t bit = std::uint64_t{1} << (static_cast<std::uint32_t>(n) & 31);
  if (all_but) return group & ~bit;
  return n >= 0 ? bit : group;
}

}  // namespace

void add_place(EventState& work, const std::array<std::uint32_t, 3>& at, std::int32_t key, std::uint32_t angle,
               std::uint16_t floor, std::uint16_t block) {
  for (PositionSlot& p : work.positions) {
    if (p.posnum >= 0) continue;
    p = PositionSlot{at[0], at[1], at[2], ps2f::kOne, key, angle, floor, block};
    return;
  }
}

std::optional<PositionSlot> find_place(const EventState& work, std::int32_t key) {
  const PositionSlot* p = work.position(key);
  return p ? std::optional<PositionSlot>{*p} : std::nullopt;
}

void add_point(EventState& work, std::int32_t number, std::uint16_t floor, std::uint16_t block) {
  for (SetPointSlot& p : work.set_points) {
    if (p.evnum >= 0) continue;
    p = SetPointSlot{number, floor, block};
    return;
  }
}

std::optional<SetPointSlot> find_point(const EventState& work, std::int32_t number) {
  for (const SetPointSlot& p : work.set_points) {
    if (p.evnum >= 0 && p.evnum == number) return p;
  }
  return std::nullopt;
}

std::uint32_t count_busy_slots(EventState& work) {
  std::uint32_t n = 0;
  for (std::size_t k = 0; k < kListSlots; ++k) {
    const auto key = static_cast<std::uint16_t>(work.busy_slots[k].key);
    if (key == 3 || key == 4) ++n;
  }
  // The count is added to a total kept in the state: starting from 0 with two busy slots, a second
  // call returns 4.
  work.busy_total += n;
  return work.busy_total;
}

void set_flags(EventState& work, std::int32_t n, bool all_but, bool group_b) {
  work.operate_set |= flag_bits(n, all_but, group_b);
}

void clear_flags(EventState& work, std::int32_t n, bool all_but, bool group_b) {
  work.operate_set &= ~flag_bits(n, all_but, group_b);
}

std::array<PointBand, 5> point_bands(std::int32_t kind) {
  // Kinds below 1 share this first set, and kinds above 3 share the last.
  if (kind <= 1) return {{{0, 50}, {50, 100}, {150, 200}, {250, 300}, {350, 400}}};
  if (kind == 2) return {{{50, 100}, {100, 150}, {150, 200}, {250, 300}, {350, 400}}};
  if (kind == 3) return {{{50, 100}, {150, 200}, {200, 250}, {250, 300}, {350, 400}}};
  return {{{50, 100}, {150, 200}, {250, 300}, {300, 350}, {350, 400}}};
}

std::optional<std::uint32_t> message_number(const EventVm& vm, std::int32_t n, std::int32_t m, bool parody) {
  if (!vm.scripts) return std::nullopt;
  const ScriptMessage* message = vm.scripts->message(n, m, parody ? MessageList::Parody : MessageList::Messages);
  // The result is the mode of the message, not its place in the list.
  return message ? std::optional<std::uint32_t>{message->mode} : std::nullopt;
}

}  // namespace tovel::event
