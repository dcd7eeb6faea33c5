/*
 * Appends each register call to the one list `calls`, so the order holds across reads and writes
 * alike. Writes do not feed later reads: answers come from the two maps, which the test fills
 * beforehand.
 */
#include "recording_regs.h"

#include <fmt/format.h>

namespace tovel::test {

std::string describe(const RegCall& call) {
  // Indexed by the numeric value of RegOp, so the names must stay in the order of its enumerators.
  static constexpr const char* kNames[] = {"write_param", "read_param", "write_bits",
                                           "read_bits",   "write_address", "write_core_attr"};
  return fmt::format("{}(0x{:04X}, 0x{:X})", kNames[static_cast<int>(call.op)], call.address, call.value);
}

void RecordingRegs::write_param(std::uint16_t address, std::uint16_t value) {
  calls.push_back({RegOp::WriteParam, address, value});
}

std::uint16_t RecordingRegs::read_param(std::uint16_t address) {
  // Looks up with find, because operator[] would add an entry to the test's own map for an unknown
  // address.
  const auto it = param_answers.find(address);
  const std::uint16_t answer = it == param_answers.end() ? 0 : it->second;
  calls.push_back({RegOp::ReadParam, address, answer});
  return answer;
}

void RecordingRegs::write_bits(std::uint16_t address, std::uint32_t mask) {
  calls.push_back({RegOp::WriteBits, address, mask});
}

std::uint32_t RecordingRegs::read_bits(std::uint16_t address) {
  const auto it = bits_answers.find(address);
  const std::uint32_t answer = it == bits_answers.end() ? 0 : it->second;
  calls.push_back({RegOp::ReadBits, address, answer});
  return answer;
}

void RecordingRegs::write_address(std::uint16_t address, std::uint32_t value) {
  calls.push_back({RegOp::WriteAddress, address, value});
}

void RecordingRegs::write_core_attr(std::uint16_t address, std::uint16_t value) {
  calls.push_back({RegOp::WriteCoreAttr, address, value});
}

// Returns copies, so the result does not grow with later calls.
std::vector<RegCall> RecordingRegs::of(RegOp op) const {
  std::vector<RegCall> out;
  for (const auto& c : calls)
    if (c.op == op) out.push_back(c);
  return out;
}

}  // namespace tovel::test
