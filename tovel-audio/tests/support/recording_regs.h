#pragma once
// A fake sound processor that logs every register call in order, for tests of the code
// that drives one. Reads answer from `param_answers` and `bits_answers` (0 when absent).
//
//   test::RecordingRegs regs;
//   synth.key_on(regs, ...);
//   EXPECT_EQ(regs.calls[0], (test::RegCall{test::RegOp::WriteParam, addr, 0x3FFF}));
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tovel/audio/spu.h"

namespace tovel::test {

enum class RegOp : std::uint8_t { WriteParam, ReadParam, WriteBits, ReadBits, WriteAddress, WriteCoreAttr };

struct RegCall {
  RegOp op = RegOp::WriteParam;
  std::uint16_t address = 0;
  std::uint32_t value = 0;  // written, or answered for a read
  bool operator==(const RegCall&) const = default;
};

// "write_param(0x0203, 0x1000)" and the like, for failure messages.
std::string describe(const RegCall& call);

class RecordingRegs final : public audio::SpuRegs {
 public:
  void write_param(std::uint16_t address, std::uint16_t value) override;
  std::uint16_t read_param(std::uint16_t address) override;
  void write_bits(std::uint16_t address, std::uint32_t mask) override;
  std::uint32_t read_bits(std::uint16_t address) override;
  void write_address(std::uint16_t address, std::uint32_t value) override;
  void write_core_attr(std::uint16_t address, std::uint16_t value) override;

  // The calls of one kind, in order.
  std::vector<RegCall> of(RegOp op) const;

  std::vector<RegCall> calls;
  std::map<std::uint16_t, std::uint16_t> param_answers;
  std::map<std::uint16_t, std::uint32_t> bits_answers;
};

}  // namespace tovel::test
