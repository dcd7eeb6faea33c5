// The per-thread collection of a frame's play events, and the session's hand-over of
// them to its sinks. The game step and everything that raises events run on the game's
// thread; an event raised on any other thread finds no collection there and is dropped.
#include "tovel/events/journal.h"

#include <utility>

namespace tovel::events {
namespace {

// Nothing while no collection runs; a list that costs no allocation until its first
// event otherwise.
thread_local std::optional<std::vector<Event>> t_slot;

}  // namespace

void emit_event(Event event) {
  if (t_slot) t_slot->push_back(std::move(event));
}

bool is_collecting() { return t_slot.has_value(); }

CollectionGuard::CollectionGuard(CollectionGuard&& other) noexcept
    : previous_(std::move(other.previous_)), active_(std::exchange(other.active_, false)) {}

CollectionGuard& CollectionGuard::operator=(CollectionGuard&& other) noexcept {
  if (this != &other) {
    restore();
    previous_ = std::move(other.previous_);
    active_ = std::exchange(other.active_, false);
  }
  return *this;
}

CollectionGuard::~CollectionGuard() { restore(); }

void CollectionGuard::restore() {
  if (!active_) return;
  active_ = false;
  t_slot = std::move(previous_);
  previous_.reset();
}

CollectionGuard begin_collection(const JournalSinks& sinks) {
  CollectionGuard guard;
  if (sinks.empty()) return guard;
  guard.previous_ = std::exchange(t_slot, std::vector<Event>{});
  guard.active_ = true;
  return guard;
}

std::vector<Event> finish_collection(CollectionGuard guard) {
  if (!guard.active_) return {};
  std::vector<Event> collected = t_slot ? std::move(*t_slot) : std::vector<Event>{};
  guard.restore();
  return collected;
}

void feed_journal(SinkHolder& holder, std::uint32_t frame, std::vector<Event> collected, Volume volume,
                  const SaveData* save) {
  const std::vector<Event> queued = std::exchange(holder.pending, {});
  if (holder.sinks.empty() || (queued.empty() && collected.empty())) return;
  const EventContext context{save, volume};
  for (const auto& sink : holder.sinks) {
    for (const Event& e : queued) sink->record(frame, e, context);
    for (const Event& e : collected) sink->record(frame, e, context);
    sink->write(frame);
  }
}

}  // namespace tovel::events
