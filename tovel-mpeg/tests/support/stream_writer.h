#pragma once
// Hand-made MPEG-2 units for the decoder's edge cases: a bit writer, the sequence and
// picture headers of a 4:2:0 frame stream, and slices whose macroblocks are spelled out
// as bit strings.
//
//   test::Bytes s = test::sequence(16, 16);
//   test::append(s, test::picture(test::kI, 0));
//   test::append(s, test::slice(1, "00001" "0" + test::kFlatIntraMb));
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::test {

using Bytes = std::vector<std::uint8_t>;

class BitWriter {
 public:
  void put(std::uint32_t value, unsigned n);
  void bits(std::string_view s);  // "0" and "1"; any other character is skipped
  Bytes bytes() const;            // zero bits up to the next byte

 private:
  std::vector<bool> bits_;
};

inline constexpr std::uint8_t kI = 1, kP = 2, kB = 3;

// A start code and its value, then the payload.
Bytes unit(std::uint8_t code, const Bytes& payload);
// A sequence header (no matrices loaded) and a 4:2:0 progressive sequence extension.
Bytes sequence(std::uint32_t width, std::uint32_t height);
// A picture header of `type` and a frame picture coding extension with every f_code 1.
Bytes picture(std::uint8_t type, std::uint32_t temporal_reference);
// A slice of row `row` (0 first) whose payload is the bit string.
Bytes slice(std::uint32_t row, std::string_view bits);
void append(Bytes& to, const Bytes& more);

// An intra macroblock (type code included) whose six blocks keep the DC predictors and
// carry no AC: every sample 128 at the slice's start.
std::string flat_intra_mb(std::string_view type_code);

}  // namespace tovel::test
