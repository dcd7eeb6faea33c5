#pragma once
// What a run changed, printed for a table row to compare: the save image byte by byte and
// the machine's event state slot by slot.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tovel/data/savedata.h"
#include "tovel/event/vm/vm.h"
#include "vm_driver.h"

namespace tovel::event::test {

// "offset:old>new" for each changed byte (hex), joined by spaces; "" when none changed.
std::string save_diff(const SaveData& before, const SaveData& after);
// "name[slot]=fields" for each changed slot, "name=value" for each changed word, joined by
// spaces; "" when none changed.
std::string work_diff(const EventState& before, const EventState& after);

// A table row's set-up of the driver before its instructions run, and its host lines.
using Prepare = std::function<void(VmDriver&)>;
using Lines = std::vector<std::string>;

// A list of instructions run one after another, each called until it is done (at most
// `limit` calls), as block `block` of event `event` would run them.
struct FamilyRun {
  std::vector<std::string> lines;  // the host's lines, queries among them
  std::string work;                // work_diff over the run
  std::string save;                // save_diff over the run
  bool finished = true;            // false when an instruction stayed past the limit
};
FamilyRun run_instructions(VmDriver& d, const std::vector<ScriptInstruction>& list, int mode = 2,
                           std::uint32_t event = 52, std::uint64_t block = 0, int limit = 200);

}  // namespace tovel::event::test
