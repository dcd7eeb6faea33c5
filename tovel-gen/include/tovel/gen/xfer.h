#pragma once
// The addresses the console's code builds: a lui that loads an upper half and the addiu,
// ori, load or store that completes it, or one offset from the global pointer. Placement
// decoders and the symbol passes turn code into the globals it reaches through this one
// scan; it reads words only, never memory, and follows no branch.
//
//   auto built = tovel::xfer::built_addresses(words, program.gp());
//   if (auto address = built.at(3)) ...
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tovel::xfer {

// The instruction at `index` of the scanned run forms `address`. A run lies in the
// console's 32-bit address space, so its index fits 32 bits; entries stay small.
struct BuiltAddress {
  // No initialisers: the scan's buffer of them is left unwritten until it fills a slot.
  std::uint32_t index;
  std::uint32_t address;

  bool operator==(const BuiltAddress&) const = default;
};

// Every address a run of code forms, in ascending instruction order (each index once), so
// a walk gives the same order on every run.
class BuiltAddresses {
 public:
  // The address formed at the instruction index, found by binary search.
  std::optional<std::uint32_t> at(std::size_t index) const;
  bool contains(std::size_t index) const { return at(index).has_value(); }

  std::span<const BuiltAddress> entries() const { return {entries_.get(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const BuiltAddress* begin() const { return entries_.get(); }
  const BuiltAddress* end() const { return entries_.get() + size_; }

 private:
  friend BuiltAddresses built_addresses(std::span<const std::uint32_t>, std::optional<std::uint32_t>);
  // Room for one entry per scanned word, left uninitialised: the scan writes a slot for
  // every word and keeps it only when the word forms an address, and the pages no entry
  // reaches are never touched.
  std::unique_ptr<BuiltAddress[]> entries_;
  std::size_t size_ = 0;
};

// One pass over the words. `gp` is the program's global pointer as `Program::gp` gives it;
// a present gp of 0 leaves r28 an ordinary register.
BuiltAddresses built_addresses(std::span<const std::uint32_t> words, std::optional<std::uint32_t> gp);

}  // namespace tovel::xfer
