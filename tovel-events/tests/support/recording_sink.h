#pragma once
// A journal sink that keeps what it is handed, for the tests of the journal and of the
// code that raises play events.
#include <memory>
#include <string>
#include <vector>

#include "tovel/events/journal.h"

namespace tovel::events::testkit {

struct SinkCall {
  // "record" or "write".
  std::string op;
  std::uint64_t at = 0;
  std::optional<Event> event;
  const SaveData* save = nullptr;
  Volume volume;
  bool operator==(const SinkCall&) const = default;
};

// Every call in order, shared with the test after the sink went into a list.
class RecordingSink final : public JournalSink {
 public:
  explicit RecordingSink(std::shared_ptr<std::vector<SinkCall>> calls) : calls_(std::move(calls)) {}
  void record(std::uint64_t at, const Event& event, const EventContext& context) override;
  void write(std::uint64_t at) override;

 private:
  std::shared_ptr<std::vector<SinkCall>> calls_;
};

// Collects the play events raised on this thread while it lives and hands them to a
// recording sink, as a session's frame does: `take` gives those raised since the last
// take, in order.
class EventLog {
 public:
  EventLog();
  std::vector<Event> take();

 private:
  std::shared_ptr<std::vector<SinkCall>> calls_ = std::make_shared<std::vector<SinkCall>>();
  SinkHolder holder_;
  CollectionGuard guard_;
};

}  // namespace tovel::events::testkit
