#pragma once
// One pass of the desktop's event program over a save, the way the console plays the
// desktop's opening before anything is shown: started over, then walked through the
// phases the desktop waits on (1, then 3) and the one it sets last (4). A script that never
// reaches an awaited phase is an error after a bounded number of steps, not a hang.
#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <string>

namespace tovel {

inline constexpr std::uint32_t kDesktopPassSteps = 10000;

// `Machine` is the event machine (its `restart`, `step` and `state.phase`); `Host` the host
// it runs against, the recording one when nothing is shown.
template <class Machine, class Host>
std::expected<void, std::string> run_desktop_pass(Machine& machine, Host& host) {
  // Clears the machine's slots, the gate's murk and marks every ended event as done.
  machine.restart(host);
  const auto pass = [&](std::int32_t set, std::int32_t awaited) {
    machine.state.phase = set;
    machine.step(host);
    const auto over = [&] { return machine.state.phase == awaited || machine.state.phase < 0; };
    for (std::uint32_t k = 0; k < kDesktopPassSteps && !over(); ++k) machine.step(host);
    return over();
  };
  if (!pass(0, 1)) return std::unexpected(fmt::format("events: the pass at phase {} does not end", 0));
  if (!pass(2, 3)) return std::unexpected(fmt::format("events: the pass at phase {} does not end", 2));
  machine.state.phase = 4;
  for (int k = 0; k < 3; ++k) machine.step(host);
  return {};
}

}  // namespace tovel
