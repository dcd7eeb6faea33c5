/*
 * Encodes the samples into one contiguous body and copies it into sound RAM, rewriting the bank's
 * records on the way. Record offsets count from the start of the body, not from `base`.
 */
#include "bank_body.h"

#include <algorithm>
#include <cstring>

namespace tovel::test {

std::uint32_t lay_bank_body(audio::Spu& spu, std::uint32_t base, SceiBank& bank,
                            const std::vector<std::vector<std::int16_t>>& samples, AdpcmEnd end, std::uint16_t rate) {
  std::vector<std::uint8_t> body;
  bank.vags.clear();
  for (const auto& s : samples) {
    bank.vags.push_back(VagInfo{.offset = static_cast<std::uint32_t>(body.size()), .sample_rate = rate,
                                .loop = end == AdpcmEnd::Loop});
    const auto blocks = encode_adpcm(s, end);
    body.insert(body.end(), blocks.begin(), blocks.end());
  }
  // A base past the end leaves no room, and the size returned is still the full body's.
  const std::size_t room = base < spu.ram.size() ? spu.ram.size() - base : 0;
  std::memcpy(spu.ram.data() + std::min<std::size_t>(base, spu.ram.size()), body.data(), std::min(room, body.size()));
  bank.body_size = static_cast<std::uint32_t>(body.size());
  return bank.body_size;
}

}  // namespace tovel::test
