#include "tovel/event/host.h"

#include <cstdio>
#include <set>

#include "tovel/data/fatal.h"
#include "tovel/data/log.h"

namespace tovel::event {
namespace {

const log::Target kLog{"tovel_event::host"};

// The names this thread has reported. Compared as bytes, then by length.
struct NotPorted {
  std::set<std::string_view> names;
  bool held = false;
  ~NotPorted();
};

// Trivially destructible, so it still reads after the set is gone at thread exit.
thread_local bool t_set_gone = false;

NotPorted::~NotPorted() { t_set_gone = true; }

// Holds the set while a report works on it; reporting never calls back into a host, so a
// second hold is a broken invariant.
class Hold {
 public:
  explicit Hold(NotPorted& set) : set_(set) {
    if (set_.held) fatal("event host: the not-ported name set is held twice");
    set_.held = true;
  }
  ~Hold() { set_.held = false; }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  NotPorted& set_;
};

}  // namespace

void report_not_ported(std::string_view name) {
  if (t_set_gone) fatal("event host: a default ran while its thread was being torn down");
  thread_local NotPorted set;
  {
    Hold hold(set);
    if (!set.names.insert(name).second) return;
  }
  if (kLog.enabled(log::Level::Warn)) {
    kLog.warn("event host: `{}` is not ported by this host (the default ran)", name);
  }
}

std::int32_t party_slot(const PartyAnswer& party, std::uint16_t character) {
  for (std::int32_t k = 0; k < 3; ++k) {
    if (party.slots[static_cast<std::size_t>(k)] == character) return k;
  }
  return -1;
}

void RecordingHost::record(std::string line) {
  if (echo) fmt::print(stderr, "{}\n", line);
  lines.push_back(std::move(line));
}

}  // namespace tovel::event
