#pragma once
// The console game's boot executable, read at console addresses: a 32-bit little-endian
// MIPS ELF whose loadable segments are kept, so that pointers of the console program are
// followed as the console saw them in memory. Memory past a segment's file part reads as
// zeros; an address outside every segment reads as nothing, never as an error.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tovel::event::official {

struct LoadSegment {
  std::uint32_t address = 0;
  std::uint32_t file_offset = 0;
  std::uint32_t file_size = 0;
  std::uint32_t memory_size = 0;
  bool executable = false;

  bool operator==(const LoadSegment&) const = default;
};

struct CodeWord {
  std::uint32_t address = 0;
  std::uint32_t word = 0;
};

class BootElf {
 public:
  // Takes the file's bytes; the error texts name what is wrong with its header.
  static std::expected<BootElf, std::string> parse(std::vector<std::uint8_t> bytes);

  // n bytes from the address on, also across adjacent segments; none when any of them
  // lies outside every segment.
  std::optional<std::vector<std::uint8_t>> read(std::uint32_t address, std::uint32_t n) const;
  std::optional<std::uint32_t> read_u32(std::uint32_t address) const;
  // A zero-ended string without its zero, at most n bytes long; none when a byte before
  // its end cannot be read.
  std::optional<std::string> read_cstr(std::uint32_t address, std::uint32_t n) const;
  // (i, the u32 at base + 4i) for each i in lo..hi that can be read and is not zero.
  std::vector<std::pair<std::uint16_t, std::uint32_t>> read_table(std::uint32_t base, std::uint16_t lo,
                                                                  std::uint16_t hi) const;
  // The u32 at base + 4i for each i in lo..hi, 0 where it cannot be read.
  std::vector<std::uint32_t> read_words(std::uint32_t base, std::uint16_t lo, std::uint16_t hi) const;
  // Every whole word of the file part of every executable segment, in segment order; at
  // most the 32 MiB of the console's memory.
  std::vector<CodeWord> code_words() const;

  // How many bytes from the address on read as zeros because they lie past the file
  // part of the segment that holds them (0 inside a file part or outside every segment).
  std::uint64_t zero_run(std::uint32_t address) const;

  std::span<const LoadSegment> segments() const { return segments_; }

 private:
  BootElf(std::vector<std::uint8_t> bytes, std::vector<LoadSegment> segments)
      : bytes_(std::move(bytes)), segments_(std::move(segments)) {}

  std::vector<std::uint8_t> bytes_;
  std::vector<LoadSegment> segments_;
};

}  // namespace tovel::event::official
