/*
 * Logs the sink's calls in a shared list, and gathers play events by passing each finished
 * collection through that sink.
 */
#include "recording_sink.h"

namespace tovel::events::testkit {

void RecordingSink::record(std::uint64_t at, const Event& event, const EventContext& context) {
  calls_->push_back({"record", at, event, context.save, context.volume});
}

void RecordingSink::write(std::uint64_t at) { calls_->push_back({"write", at, std::nullopt, nullptr, {}}); }

EventLog::EventLog() {
  holder_.sinks.push_back(std::make_unique<RecordingSink>(calls_));
  guard_ = begin_collection(holder_.sinks);
}

std::vector<Event> EventLog::take() {
  // Finishing uses up the guard, so a new collection begins before returning. Logged writes carry
  // no event and are skipped.
  feed_journal(holder_, 0, finish_collection(std::move(guard_)), Volume{}, nullptr);
  std::vector<Event> events;
  for (SinkCall& call : *calls_) {
    if (call.event) events.push_back(std::move(*call.event));
  }
  calls_->clear();
  guard_ = begin_collection(holder_.sinks);
  return events;
}

}  // namespace tovel::events::testkit
