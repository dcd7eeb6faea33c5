/*
 * Parses a 32-bit little-endian ELF into its loadable segments and then answers reads by memory
 * address. BootElf::parse() is the gate: it checks the file part of each loadable segment against
 * the file's size, and the reads index the bytes without asking again. Reads by address find their
 * segment through segment_at(), and memory past a segment's file part reads as zero. code_words()
 * goes through the segments themselves instead, in list order.
 */
#include "tovel/event/official/elf.h"

#include <algorithm>

#include "tovel/data/bytes.h"

namespace tovel::event::official {
namespace {

// The program header type of a segment that is loaded; parse() skips entries of other types.
constexpr std::uint32_t kLoad = 1;

// The segment whose memory holds the address, searched in list order as the console's
// loader would have laid them.
const LoadSegment* segment_at(std::span<const LoadSegment> segments, std::uint64_t address) {
  // The end is summed in 64 bits, so a segment reaching the top of the address space does not
  // wrap: 0xFFFFF000 + 0x1000 stays above its start. Where segments overlap, the first listed
  // wins.
  for (const LoadSegment& s : segments)
    if (address >= s.address && address < std::uint64_t{s.address} + s.memory_size) return &s;
  return nullptr;
}

// The subtraction comes after the first test, so no sum can overflow. In a file of 100 bytes, 4
// bytes at 96 fit and 5 do not.
bool inside(std::size_t file_size, std::uint64_t at, std::uint64_t n) { return at <= file_size && n <= file_size - at; }

}  // namespace

std::expected<BootElf, std::string> BootElf::parse(std::vector<std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  // The size tests stand before the bytes they guard. Bytes 4 and 5 are the ELF class and byte
  // order, where 1 and 1 mean 32-bit and little-endian.
  if (size < 4 || bytes[0] != 0x7F || bytes[1] != 'E' || bytes[2] != 'L' || bytes[3] != 'F' || size < 6 ||
      bytes[4] != 1 || bytes[5] != 1)
    return std::unexpected(std::string("not a 32-bit little-endian ELF"));
  // The header is read only as far as the program header count.
  if (size < 46) return std::unexpected(std::string("truncated ELF header"));
  // Offsets 28, 42 and 44 hold the program header table's place, its entry size and its entry
  // count, which ends at byte 46.
  const std::uint32_t table = le::u32(&bytes[28]);
  const std::uint16_t entry_size = le::u16(&bytes[42]);
  const std::uint16_t count = le::u16(&bytes[44]);
  if (count == 0) return std::unexpected(std::string("no loadable segment"));
  std::vector<LoadSegment> segments;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t at = std::uint64_t{table} + std::uint64_t{i} * entry_size;
    // The type alone is needed to skip an entry, so an entry of another type may be cut short
    // after it; a loadable one must have the 28 bytes up to the end of its flags.
    if (!inside(size, at, 4)) return std::unexpected(std::string("truncated ELF header"));
    const std::uint8_t* entry = &bytes[at];
    if (le::u32(entry) != kLoad) continue;
    if (!inside(size, at, 28)) return std::unexpected(std::string("truncated ELF header"));
    // LoadSegment takes the address before the file offset, the reverse of their order in the
    // entry. Bit 0 of the flags marks executable code.
    const LoadSegment s{le::u32(entry + 8), le::u32(entry + 4), le::u32(entry + 16), le::u32(entry + 20),
                        (le::u32(entry + 24) & 1) != 0};
    if (!inside(size, s.file_offset, s.file_size))
      return std::unexpected(std::string("segment runs past the end of the file"));
    segments.push_back(s);
  }
  if (segments.empty()) return std::unexpected(std::string("no loadable segment"));
  return BootElf(std::move(bytes), std::move(segments));
}

// Gathers the range piece by piece, so it may cross from one segment into another that adjoins it.
// One address outside the segments fails the whole read; n of 0 gives an empty list.
std::optional<std::vector<std::uint8_t>> BootElf::read(std::uint32_t address, std::uint32_t n) const {
  std::vector<std::uint8_t> out;
  // The reservation stops at 64 KiB, so a huge n costs no memory before its addresses are found to
  // exist.
  out.reserve(std::min<std::uint32_t>(n, 1u << 16));
  std::uint64_t at = address;
  std::uint64_t wanted = n;
  while (wanted > 0) {
    const LoadSegment* s = segment_at(segments_, at);
    if (!s) return std::nullopt;
    const std::uint64_t offset = at - s->address;
    // At least 1, since segment_at() matched, so the loop advances. With 0x80 file bytes in 0x100
    // of memory, 0x20 bytes read at offset 0x70 take 0x10 from the file and 0x10 zeros.
    const std::uint64_t take = std::min<std::uint64_t>(s->memory_size - offset, wanted);
    // Only the file part holds bytes; parse() checked that part against the file.
    const std::uint64_t held = offset < s->file_size ? std::min<std::uint64_t>(s->file_size - offset, take) : 0;
    const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(s->file_offset + offset);
    out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(held));
    out.resize(out.size() + (take - held), 0);
    at += take;
    wanted -= take;
  }
  return out;
}

std::optional<std::uint32_t> BootElf::read_u32(std::uint32_t address) const {
  // Most reads lie inside one segment's file part: no list is made for them.
  if (const LoadSegment* s = segment_at(segments_, address)) {
    const std::uint64_t offset = std::uint64_t{address} - s->address;
    if (offset + 4 <= s->file_size && offset + 4 <= s->memory_size) return le::u32(&bytes_[s->file_offset + offset]);
  }
  const auto b = read(address, 4);
  if (!b) return std::nullopt;
  return le::u32(b->data());
}

// Counts the zero bytes from the address to the end of its segment's memory. It is 0 where the
// file holds a byte and also where no segment holds the address.
std::uint64_t BootElf::zero_run(std::uint32_t address) const {
  const LoadSegment* s = segment_at(segments_, address);
  if (!s) return 0;
  const std::uint64_t offset = std::uint64_t{address} - s->address;
  return offset < s->file_size ? 0 : std::uint64_t{s->memory_size} - offset;
}

// Ends at the first zero byte or after n bytes. Running out of the segments before either gives
// nullopt, not the part read so far.
std::optional<std::string> BootElf::read_cstr(std::uint32_t address, std::uint32_t n) const {
  std::string out;
  for (std::uint64_t k = 0; k < n; ++k) {
    const std::uint64_t at = std::uint64_t{address} + k;
    const LoadSegment* s = segment_at(segments_, at);
    if (!s) return std::nullopt;
    const std::uint64_t offset = at - s->address;
    const std::uint8_t b = offset < s->file_size ? bytes_[s->file_offset + offset] : 0;
    if (b == 0) break;
    out += static_cast<char>(b);
  }
  return out;
}

// Reads entries lo up to but not including hi and drops those that are zero or unreadable, so each
// value carries its index.
std::vector<std::pair<std::uint16_t, std::uint32_t>> BootElf::read_table(std::uint32_t base, std::uint16_t lo,
                                                                         std::uint16_t hi) const {
  std::vector<std::pair<std::uint16_t, std::uint32_t>> out;
  for (std::uint32_t i = lo; i < hi; ++i) {
    const std::uint64_t at = std::uint64_t{base} + 4 * std::uint64_t{i};
    if (at > 0xFFFFFFFF) break;
    const auto v = read_u32(static_cast<std::uint32_t>(at));
    if (v && *v != 0) out.emplace_back(static_cast<std::uint16_t>(i), *v);
  }
  return out;
}

// Unlike read_table(), keeps a 0 for an unreadable entry, so that entry i always stands at
// position i - lo.
std::vector<std::uint32_t> BootElf::read_words(std::uint32_t base, std::uint16_t lo, std::uint16_t hi) const {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = lo; i < hi; ++i) {
    const std::uint64_t at = std::uint64_t{base} + 4 * std::uint64_t{i};
    out.push_back(at > 0xFFFFFFFF ? 0 : read_u32(static_cast<std::uint32_t>(at)).value_or(0));
  }
  return out;
}

std::vector<CodeWord> BootElf::code_words() const {
  // The console's main memory is 32 MiB, so no boot executable has more code than that;
  // the words past that many are left out, so a file that lists one segment thousands of
  // times cannot fill the memory here.
  constexpr std::size_t kMostWords = (32u << 20) / 4;
  std::size_t total = 0;
  for (const LoadSegment& s : segments_)
    if (s.executable) total = std::min(total + s.file_size / 4, kMostWords);
  std::vector<CodeWord> out;
  out.reserve(total);
  for (const LoadSegment& s : segments_) {
    if (!s.executable) continue;
    const std::uint8_t* file = bytes_.data() + s.file_offset;
    // A tail shorter than a word is left out: 10 file bytes give the words at 0 and 4.
    for (std::uint32_t k = 0; k + 4 <= s.file_size; k += 4) {
      if (out.size() == kMostWords) return out;
      out.push_back({static_cast<std::uint32_t>(s.address + k), le::u32(file + k)});
    }
  }
  return out;
}

}  // namespace tovel::event::official
