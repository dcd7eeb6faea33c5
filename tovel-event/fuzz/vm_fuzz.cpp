// Reads arbitrary bytes as a volume's events and the host's answers, and steps the event
// machine 300 frames; inputs that start "EVBC" carry one event as console bytecode, which
// goes through the decoder first. No step may take more work than the script's
// instructions and a thousand host calls, and the problem list and the trace stay under
// their caps. An input marked state-only applies its events to the save image instead,
// which must return.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "vm_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel::event;
  const std::span bytes(data, size);
  const test::VmInput input = test::is_bytecode_input(bytes) ? test::decode_vm_bytecode(bytes) : test::decode_vm_input(bytes);
  if (input.state_only) {
    test::run_state_only_input(input);
    return 0;
  }
  std::uint64_t instructions = 0;
  for (const ScriptEvent& e : input.events) {
    for (const ScriptBlock& b : e.blocks) instructions += b.instructions.size();
  }
  test::VmDriver d = test::drive(input);
  d.vm.trace.emplace();
  for (int k = 0; k < 300; ++k) {
    const std::uint64_t before = d.host.calls + d.host.lines.size();
    d.vm.step(d.host);
    if (d.host.calls + d.host.lines.size() - before > instructions + 1000) std::abort();
    if (d.vm.problems.size() > EventVm::kProblemCap || d.vm.trace->size() > TraceLog::kCapacity) std::abort();
    // A scene writes phase between frames; walk it through the protocol's values.
    if (k % 97 == 96) d.vm.state.phase = test::phase_of(static_cast<std::uint8_t>(k / 97 + input.phase));
  }
  return 0;
}
