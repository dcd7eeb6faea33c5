#pragma once
// Reading an MPEG video unit bit by bit, and the variable-length code tables of MPEG-2
// video, built once from their bit strings so the tables in the source read like the
// standard's.
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::mpeg {

// Every decoder failure is a sentence beginning "mpeg: ".
template <class T>
using Result = std::expected<T, std::string>;
std::unexpected<std::string> error(std::string_view message);

// A reading position in one unit of the stream, most significant bit first. Past the last
// byte every bit reads as zero; the layers above decide when that is wrong.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> data, std::uint64_t pos = 0) : data_(data), pos_(pos) {}

  // The next n bits (1 to 57) as a number, without moving.
  std::uint64_t peek(unsigned n) const {
    const std::uint64_t byte = pos_ >> 3;
    std::uint64_t word = 0;
    if (byte + 8 <= data_.size()) {
      std::memcpy(&word, data_.data() + byte, 8);
      word = __builtin_bswap64(word);
    } else {
      for (std::uint64_t i = 0; i < 8; ++i) {
        word <<= 8;
        if (byte + i < data_.size()) word |= data_[byte + i];
      }
    }
    return (word << (pos_ & 7)) >> (64 - n);
  }
  void skip(unsigned n) { pos_ += n; }
  std::uint32_t read(unsigned n) {
    if (n == 0) return 0;
    const auto v = static_cast<std::uint32_t>(peek(n));
    pos_ += n;
    return v;
  }
  bool read_bit() { return read(1) != 0; }

  std::uint64_t pos() const { return pos_; }
  std::uint64_t size_bits() const { return std::uint64_t(data_.size()) * 8; }
  bool past_end() const { return pos_ > size_bits(); }
  std::span<const std::uint8_t> data() const { return data_; }

 private:
  std::span<const std::uint8_t> data_;
  std::uint64_t pos_;
};

struct Code {
  std::string_view bits;
  std::int32_t value;
};

// One code table: 2^bits entries, each 0 where no code starts with that prefix, else the
// code's length in the low 8 bits and its value (signed) above them.
struct VlcTable {
  std::vector<std::uint32_t> entries;
  std::uint32_t bits = 0;

  static VlcTable build(std::span<const Code> codes);

  std::optional<std::int32_t> read(BitReader& reader) const {
    const std::uint32_t entry = entries[reader.peek(bits)];
    if (entry == 0) return std::nullopt;
    reader.skip(entry & 0xFF);
    return static_cast<std::int32_t>(entry) >> 8;
  }
};

// The values of the macroblock_type tables: the sum of the flags a row sets.
inline constexpr std::int32_t kMbQuant = 16;
inline constexpr std::int32_t kMbForward = 8;
inline constexpr std::int32_t kMbBackward = 4;
inline constexpr std::int32_t kMbPattern = 2;
inline constexpr std::int32_t kMbIntra = 1;

// The values the increment and coefficient tables give besides their codes' own.
inline constexpr std::int32_t kIncrementEscape = 256;
inline constexpr std::int32_t kIncrementStuffing = 257;
inline constexpr std::int32_t kDctEscape = -2;
inline constexpr std::int32_t kDctEndOfBlock = -1;

// The code lists the ten tables are built from, in the order of CodeTables' members.
inline constexpr std::size_t kCodeTableCount = 10;
std::vector<Code> table_codes(std::size_t index);

struct CodeTables {
  VlcTable macroblock_address_increment;
  VlcTable macroblock_type_i;
  VlcTable macroblock_type_p;
  VlcTable macroblock_type_b;
  VlcTable coded_block_pattern;
  VlcTable motion_code;
  VlcTable dct_dc_size_luminance;
  VlcTable dct_dc_size_chrominance;
  VlcTable dct_zero;
  VlcTable dct_one;

  // The one shared set, built on the first call and read-only afterwards.
  static const CodeTables& get();
};

struct DctCode {
  bool end_of_block = false;
  std::uint64_t run = 0;
  std::int32_t level = 0;

  bool operator==(const DctCode&) const = default;
};

// One DCT coefficient code of either table, with the escape form of MPEG-2.
Result<DctCode> read_dct_code(BitReader& reader, const VlcTable& table);

}  // namespace tovel::mpeg
