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
  // Inlined into every caller: the loops that read codes spend much of their time here.
  [[gnu::always_inline]] std::uint64_t peek(unsigned n) const {
    const std::uint64_t byte = pos_ >> 3;
    std::uint64_t word = 0;
    if (byte + 8 <= data_.size()) [[likely]] {
      std::memcpy(&word, data_.data() + byte, 8);
      word = __builtin_bswap64(word);
    } else {
      word = last_bytes(byte);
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
  // The eight bytes from `byte` on, zeros past the end.
  std::uint64_t last_bytes(std::uint64_t byte) const;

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
  // The same entries in two steps, small enough to stay in the cache where the full table
  // (256 KB for the coefficient codes) does not: the first kTopBits bits index as many
  // entries; where codes longer than that share those bits, the entry's length is kLink
  // and its value the offset of 2^(bits - kTopBits) entries indexed by the bits after them.
  static constexpr std::uint32_t kTopBits = 10;
  static constexpr std::uint32_t kLink = 0xFF;
  std::vector<std::uint32_t> nested;

  // The entry for the code at the top of `word32`, in a table whose longest code has
  // kBits bits (checked when the tables are made): the shifts are constants then.
  template <std::uint32_t kBits>
  std::uint32_t nested_entry(std::uint32_t word32) const {
    static_assert(kBits > kTopBits && kBits <= 32);
    const std::uint32_t entry = nested[word32 >> (32 - kTopBits)];
    if ((entry & 0xFF) != kLink) [[likely]] return entry;
    return nested[(entry >> 8) + ((word32 >> (32 - kBits)) & ((1u << (kBits - kTopBits)) - 1))];
  }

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

enum class DctRead : std::uint8_t { kCoefficient, kEndOfBlock, kNoCode, kForbiddenLevel };
// The failure read_dct_code gives for a refused code.
std::unexpected<std::string> dct_error(DctRead refused);

// read_dct_code as the block loops want it, with no result object to fill, on `word`: the
// next bits of the stream from its top, of which it reads 25 at most (the longest code
// with its sign bit, or an escape with its 18 bits). Gives how many bits the code took,
// 0 for a code the table lacks.
struct DctStep {
  DctRead read;
  std::uint32_t bits;
};

// The longest coefficient code, without its sign bit.
inline constexpr std::uint32_t kDctCodeBits = 16;

inline DctStep decode_dct(std::uint32_t word, const VlcTable& table, std::uint32_t& run, std::int32_t& level) {
  const std::uint32_t entry = table.nested_entry<kDctCodeBits>(word);
  if (entry == 0) return {DctRead::kNoCode, 0};
  const std::uint32_t length = entry & 0xFF;
  const std::int32_t value = static_cast<std::int32_t>(entry) >> 8;
  if (value >= 0) {
    run = std::uint32_t(value) >> 8;
    const std::int32_t magnitude = value & 0xFF;
    level = (word >> (31 - length)) & 1 ? -magnitude : magnitude;
    return {DctRead::kCoefficient, length + 1};
  }
  if (value == kDctEndOfBlock) return {DctRead::kEndOfBlock, length};
  // The escape: a 6-bit run and a 12-bit two's complement level.
  const std::uint32_t bits = (word << length) >> 14;
  run = bits >> 12;
  level = static_cast<std::int32_t>(bits & 0xFFF) - ((bits & 0x800) ? 0x1000 : 0);
  return {level == 0 || level == -2048 ? DctRead::kForbiddenLevel : DctRead::kCoefficient, length + 18};
}

// The bits after a reader's position held in a register for the block loops, so that the
// next code's lookup waits on a shift rather than on a load from the stream: at least 25
// of the stream's bits wait at the top of the window after every skip.
class BitWindow {
 public:
  explicit BitWindow(const BitReader& reader) : reader_(reader) { refill(); }

  // The next 32 bits, of which the top 25 are the stream's.
  std::uint32_t peek32() const { return static_cast<std::uint32_t>(window_ >> 32); }
  void skip(std::uint32_t n) {
    window_ <<= n;
    used_ += n;
    if (used_ > 32) refill();
  }
  // The reader moved past every bit skipped.
  BitReader reader() const {
    BitReader out = reader_;
    out.skip(used_);
    return out;
  }

 private:
  void refill() {
    reader_.skip(used_);
    used_ = 0;
    window_ = reader_.peek(57) << 7;
  }

  BitReader reader_;
  std::uint64_t window_ = 0;
  std::uint32_t used_ = 0;
};

}  // namespace tovel::mpeg
