#pragma once
// The desktop's event machine as the session carries it between the desktop, the top
// page and the title, which all run the desktop's scripts.
#include <memory>

#include "tovel/event/vm/vm.h"
#include "tovel/game/session.h"

namespace tovel {

struct DesktopEvents final : EventMachine {
  explicit DesktopEvents(std::unique_ptr<event::EventVm> vm) : vm(std::move(vm)) {}
  std::unique_ptr<event::EventVm> vm;
};

// The machine when the record is the desktop's own; the record is then emptied. Another
// scene's record stays where it is, for the session to get back with a failure.
inline std::unique_ptr<event::EventVm> take_desktop_vm(EventMachineBox& events) {
  std::unique_ptr<event::EventVm> vm;
  if (auto* ours = dynamic_cast<DesktopEvents*>(events.get())) {
    vm = std::move(ours->vm);
    events.reset();
  }
  return vm;
}

}  // namespace tovel
