/*
 * Keeps the books of the event machine: lookups in the point and position slots, a ring of recent
 * trace records, the step budget, a capped problem list and the current block settings. The
 * constructor walks the scripts once to size the budget. apply_setting writes into one shared
 * current_settings, so the outcome depends on the order in which settings are applied.
 */
#include "tovel/event/vm/vm.h"

#include "tovel/data/log.h"
#include "tovel/event/vm/work.h"

namespace tovel::event {
namespace {

const log::Target kProblemLog{"tovel_event::host"};

std::int16_t setting_word(const ScriptSetting& s, std::size_t j) { return static_cast<std::int16_t>(s.words[j]); }

}  // namespace

std::optional<RoomPoint> EventState::set_point_room(std::int32_t event) const {
  for (const SetPointSlot& p : set_points) {
    // A negative evnum marks a free slot, so a negative event matches nothing. Among equal numbers
    // the first slot wins.
    if (p.evnum >= 0 && p.evnum == event) return RoomPoint{p.floor, p.block};
  }
  return std::nullopt;
}

const PositionSlot* EventState::position(std::int32_t posnum) const {
  for (const PositionSlot& p : positions) {
    if (p.posnum >= 0 && p.posnum == posnum) return &p;
  }
  return nullptr;
}

void TraceLog::append(const TraceRecord& record) {
  if (ring_.size() < kCapacity) {
    if (ring_.capacity() == 0) ring_.reserve(kCapacity);
    ring_.push_back(record);
    return;
  }
  // Once the ring is full, next_ names the oldest record. Overwriting it and stepping on lets
  // records() read from next_ and return oldest to newest.
  ring_[next_] = record;
  next_ = (next_ + 1) % kCapacity;
}

std::vector<TraceRecord> TraceLog::records() const {
  std::vector<TraceRecord> out;
  out.reserve(ring_.size());
  for (std::size_t k = 0; k < ring_.size(); ++k) out.push_back(ring_[(next_ + k) % ring_.size()]);
  return out;
}

EventVm::EventVm(std::shared_ptr<const ScriptSet> set) : scripts(std::move(set)) {
  // A step considers each event of a pass once, examines each of its blocks once and
  // calls each instruction once; restarts of the walk add a few units per event.
  std::uint64_t budget = 1000;
  for (std::int32_t n = 0; n < static_cast<std::int32_t>(ScriptSet::kSlots); ++n) {
    // An event whose two blocks hold 3 and 5 instructions adds 4 + 5 + 7 = 16; a slot with no
    // event still adds 4.
    budget += 4;
    const ScriptEvent* e = scripts ? scripts->event(n) : nullptr;
    if (!e) continue;
    for (const ScriptBlock& b : e->blocks) budget += 2 + b.instructions.size();
  }
  budget_ = budget;
}

void EventVm::push_problem(std::uint32_t event, std::uint32_t block, std::string_view text) {
  if (problems.size() < kProblemCap) {
    problems.push_back({text, event, block});
    return;
  }
  if (problems_dropped++ == 0) {
    kProblemLog.warn("event scripts: more than {} problems; the rest are counted, not kept (first dropped: \"{}\" in event {} block {})",
              kProblemCap, text, event, block);
  }
}

void EventVm::apply_setting(const ScriptSetting& s) {
  BlockSettings& c = state.current_settings;
  const auto w = [&](std::size_t j) { return setting_word(s, j); };
  auto place = [&](std::int16_t kind, std::int16_t town, std::int16_t field, std::int16_t dungeon) {
    c.area_kind = kind, c.town = town, c.field = field, c.dungeon = dungeon, c.floor = -1, c.block = -1;
  };
  switch (s.id) {
    case 0: c.done_bit = w(0); break;
    case 1: c.phase_value = w(0), c.phase_comparison = w(1); break;
    case 2:
      c.game_status = w(0);
      // A status other than 5 wipes the whole place, so a place setting survives only if it is
      // applied after this one.
      if (w(0) != 5) place(-1, -1, -1, -1);
      break;
    case 3:
      // An unknown point leaves floor and block as they were. Settings 5 to 7 reset both to -1, so
      // applying one of them afterwards loses the room.
      if (const auto room = state.set_point_room(w(0))) {
        c.floor = static_cast<std::int16_t>(room->floor), c.block = static_cast<std::int16_t>(room->block);
      }
      break;
    case 4:
      c.area_kind = w(0), c.town = w(1), c.field = w(2), c.dungeon = w(3), c.floor = w(4), c.block = w(5);
      break;
    case 5: place(0, w(0), -1, -1); break;
    case 6: place(1, w(0), w(1), -1); break;
    case 7: place(2, w(0), w(1), w(2)); break;
    // Ids 8 and 9 share these fields and the later one wins. With status_range 0, status_low holds
    // the number and status_high the comparison, not two bounds.
    case 8: c.status_index = w(0), c.status_low = w(1), c.status_high = w(2), c.status_range = 0; break;
    case 9: c.status_index = w(0), c.status_low = w(1), c.status_high = w(2), c.status_range = 1; break;
    default: break;
  }
}

void EventVm::store_position(std::uint16_t floor, std::uint16_t block, std::int32_t posnum, std::uint32_t x,
                             std::uint32_t y, std::uint32_t z, std::uint32_t angle) {
  add_place(state, {x, y, z}, posnum, angle, floor, block);
}

}  // namespace tovel::event
