/*
 * Runs a list of instructions straight against the machine and prints as short text what they
 * changed. run_instructions copies the save and the event state, runs the list, then hands the
 * copies and the new state to work_diff and save_diff. Both give an empty text when nothing they
 * compare differs, so a table row can spell out just the changes it expects.
 */
#include "vm_diff.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

namespace tovel::event::test {
namespace {

struct Out {
  std::vector<std::string> parts;
  template <class... A>
  void add(fmt::format_string<A...> f, A&&... a) {
    parts.push_back(fmt::format(f, std::forward<A>(a)...));
  }
  std::string text() const { return fmt::format("{}", fmt::join(parts, " ")); }
};

// Prints the new value only, under the slot's index. Both tables must have the same size, as a's
// size bounds the walk over b.
template <class Slots, class Print>
void slots(Out& out, const char* name, const Slots& a, const Slots& b, Print print) {
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (!(a[k] == b[k])) out.add("{}[{}]={}", name, k, print(b[k]));
  }
}

}  // namespace

std::string save_diff(const SaveData& before, const SaveData& after) {
  Out out;
  const ByteView a = before.bytes(), b = after.bytes();
  // The offset is printed in decimal and the bytes in hex: byte 10 going from 0 to 255 gives
  // "10:00>ff".
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
    if (a[k] != b[k]) out.add("{}:{:02x}>{:02x}", k, a[k], b[k]);
  }
  return out.text();
}

std::string work_diff(const EventState& a, const EventState& b) {
  Out out;
  slots(out, "targets", a.targets, b.targets, [](const TargetSlot& s) { return fmt::format("{},{}", s.type, s.code); });
  const auto entry = [](const EntrySlot& s) { return fmt::format("{},{},{},{}", s.type, s.code, s.marker, s.param); };
  slots(out, "entries", a.entries, b.entries, entry);
  slots(out, "mc_entries", a.mc_entries, b.mc_entries, entry);
  slots(out, "area_codes", a.area_codes, b.area_codes,
        [](const AreaCodeSlot& s) { return fmt::format("{},{}", s.code, s.except); });
  slots(out, "positions", a.positions, b.positions, [](const PositionSlot& s) {
    return fmt::format("{:x},{:x},{:x},{:x},{},{:x},{},{}", s.x, s.y, s.z, s.w, s.posnum, s.angle, s.floor, s.block);
  });
  slots(out, "set_points", a.set_points, b.set_points,
        [](const SetPointSlot& s) { return fmt::format("{},{},{}", s.evnum, s.floor, s.block); });
  slots(out, "busy_slots", a.busy_slots, b.busy_slots, [](const BusySlot& s) { return fmt::format("{},{}", s.key, s.value); });
  if (a.operate_set != b.operate_set) out.add("operate_set={:x}", b.operate_set);
  if (a.npc_registration != b.npc_registration) out.add("npc_registration={}", b.npc_registration);
  if (a.busy_total != b.busy_total) out.add("busy_total={}", b.busy_total);
  if (a.operated != b.operated) out.add("operated={}", b.operated);
  if (a.operate_now != b.operate_now) out.add("operate_now={}", b.operate_now);
  if (a.area_code_now != b.area_code_now) {
    out.add("area_code_now={},{},{}", b.area_code_now[0], b.area_code_now[1], b.area_code_now[2]);
  }
  if (a.phase != b.phase) out.add("phase={}", b.phase);
  if (!(a.current_settings == b.current_settings)) out.add("current_settings");
  if (!(a.answer == b.answer)) out.add("answer={},{}", b.answer.select, b.answer.msg);
  return out.text();
}

FamilyRun run_instructions(VmDriver& d, const std::vector<ScriptInstruction>& list, int mode, std::uint32_t event,
                           std::uint64_t block, int limit) {
  FamilyRun out;
  const SaveData save_before = d.host.save;
  const EventState work_before = d.vm.state;
  // Passes over lines recorded before the run, so that out.lines holds this run's alone.
  d.take_lines();
  for (const ScriptInstruction& i : list) {
    // Fresh for each instruction but kept over its repeated calls, so an instruction that waits
    // can build on its earlier calls.
    InstructionRun run{};
    std::uint8_t mark = 1;
    int k = 0;
    while (d.vm.execute(d.host, mode, event, block, i, run, mark)) {
      // With limit 200 an instruction that ends on its 200th call still counts as finished; one
      // that asks for a 201st is cut off, and the list goes on with the next.
      if (++k >= limit) {
        out.finished = false;
        break;
      }
    }
  }
  out.lines = d.take_lines();
  out.work = work_diff(work_before, d.vm.state);
  out.save = save_diff(save_before, d.host.save);
  return out;
}

}  // namespace tovel::event::test
