#pragma once
// SIGINT and SIGTERM as the launcher window's close requests. The window turns SDL's own
// handlers off: they made every signal a fresh quit event, which during a build only asked
// the close prompt's question again while the process went on.
#include <signal.h>

namespace tovel::app {

class CloseSignals {
 public:
  // Takes both signals over; the handlers before are put back when this goes.
  CloseSignals();
  ~CloseSignals();
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

  // How many arrived since the last call.
  unsigned take();

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
  unsigned seen_ = 0;
};

}  // namespace tovel::app
