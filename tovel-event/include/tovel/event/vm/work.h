#pragma once
// Small operations on the machine's work state: the place and point tables, the busy
// count of the area's character list, the two groups of the flag word, the bands of event
// numbers a pass visits and the number of an event's message.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "tovel/event/vm/vm.h"

namespace tovel::event {

// The first free place record takes (x, y, z, 1.0, key, angle, floor, block); a full
// table takes nothing. The area scene and the instructions both fill it.
void add_place(EventState& work, const std::array<std::uint32_t, 3>& at, std::int32_t key, std::uint32_t angle,
               std::uint16_t floor, std::uint16_t block);
std::optional<PositionSlot> find_place(const EventState& work, std::int32_t key);
// The first free point slot takes it; a full table takes nothing.
void add_point(EventState& work, std::int32_t number, std::uint16_t floor, std::uint16_t block);
std::optional<SetPointSlot> find_point(const EventState& work, std::int32_t number);

// Counts the busy slots among the first 16 of the character list, adds them to the
// running total and answers the total.
std::uint32_t count_busy_slots(EventState& work);

// Group A is bits 0 to 17 of the flag word, group B bits 19 to 28. With all_but every bit
// of the group but n; else bit n (mod 32) when n is not negative; else the whole group.
void set_flags(EventState& work, std::int32_t n, bool all_but, bool group_b);
void clear_flags(EventState& work, std::int32_t n, bool all_but, bool group_b);

using PointBand = std::pair<std::uint32_t, std::uint32_t>;
// The five (low, high) bands of event numbers for a kind (1 or less up to 4 or more).
std::array<PointBand, 5> point_bands(std::int32_t kind);

// The number of message m of event n, from the parody list when asked; none when the
// event is missing or m is out of range.
std::optional<std::uint32_t> message_number(const EventVm& vm, std::int32_t n, std::int32_t m, bool parody);

}  // namespace tovel::event
