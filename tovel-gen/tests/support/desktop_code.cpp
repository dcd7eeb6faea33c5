#include "desktop_code.h"

#include "mips_encoder.h"

namespace tovel::test {

std::vector<std::uint32_t> check_name_code(std::int16_t names) {
  using namespace mips;
  const auto slti = [](std::uint32_t rt, std::uint32_t rs, std::int16_t imm) {
    return itype(10, rs, rt, static_cast<std::uint16_t>(imm));
  };
  return {addiu(kV1, kZero, 0),
          addiu(kV1, kV1, 1),  // the loop
          slti(kV0, kV1, names),
          bne(kV0, kZero, -3),
          nop(),
          jr(kRa),
          nop()};
}

std::vector<std::uint32_t> pause_code(std::uint32_t make_packet, const std::vector<std::uint32_t>& texts) {
  using namespace mips;
  std::vector<std::uint32_t> code{addiu(kSp, kSp, -16)};
  for (std::uint32_t t : texts) {
    code.push_back(addiu(kA0, kZero, 0));
    load_address(code, kA1, t);
    code.push_back(jal(make_packet));
    code.push_back(nop());
  }
  code.push_back(jr(kRa));
  code.push_back(addiu(kSp, kSp, 16));
  return code;
}

}  // namespace tovel::test
