#pragma once
// The desktop's event machine as the session carries it between the desktop, the top
// page and the title, which all run the desktop's scripts.
#include <memory>
#include <utility>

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

// What a desktop-script scene leaves: its save context and, boxed for the session, its
// event machine.
inline LeftScene left_with_desktop_vm(std::pair<desktop::SaveContext, std::unique_ptr<event::EventVm>> left) {
  LeftScene out;
  out.save = std::move(left.first);
  if (left.second) out.events = std::make_unique<DesktopEvents>(std::move(left.second));
  return out;
}

}  // namespace tovel
