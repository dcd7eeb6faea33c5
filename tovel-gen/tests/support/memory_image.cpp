/*
 * Gathers bytes, texts and symbols in one zero-filled buffer, then wraps it in an ELF and loads
 * that as a program. Writes pass the bounds check in put, and failures are fatal. A handle
 * reflects the buffer at the time of the call, so fill it first.
 */
#include "memory_image.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "elf_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"

namespace tovel::test {

// With base 0x00200000 and size 0x1000, texts start at 0x00200800.
MemoryImage::MemoryImage(std::uint32_t base, std::uint32_t size) : base_(base), bytes_(size, 0), next_(base + size / 2) {}

void MemoryImage::put(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  // The first test keeps the unsigned subtraction from wrapping; a write may end exactly at the
  // image's end.
  if (address < base_ || address - base_ + bytes.size() > bytes_.size())
    fatal(fmt::format("memory image: 0x{:08x} is outside it", address));
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + (address - base_));
}

void MemoryImage::put16(std::uint32_t address, std::uint16_t half) {
  std::vector<std::uint8_t> b(2);
  le::store16(b.data(), half);
  put(address, b);
}

void MemoryImage::put32(std::uint32_t address, std::uint32_t word) {
  std::vector<std::uint8_t> b(4);
  le::store32(b.data(), word);
  put(address, b);
}

std::uint32_t MemoryImage::text(std::string_view t) {
  const std::uint32_t at = next_;
  std::vector<std::uint8_t> b(t.begin(), t.end());
  b.push_back(0);
  put(at, b);
  // Rounds up to a multiple of four: from an aligned start, "YES" with its NUL takes 4 bytes,
  // "YEAH" 8.
  next_ = (next_ + static_cast<std::uint32_t>(b.size()) + 3) & ~3u;
  return at;
}

void MemoryImage::symbol(std::string name, std::uint32_t address, std::uint32_t size, bool function) {
  symbols_.push_back({std::move(name), address, size, function});
}

ProgramHandle MemoryImage::handle(std::uint8_t volume) const {
  ElfBuilder elf;
  const auto sec = elf.add_section("main", base_, bytes_);
  for (const Symbol& s : symbols_)
    elf.add_symbol(s.name, s.address, s.size, sec, s.function ? elf::kSttFunc : elf::kSttObject);
  elf.add_segment({sec});
  // Tests for presence, so a given $gp of 0 is still set.
  if (gp_) elf.set_gp(*gp_);
  auto p = Program::load(elf.build());
  if (!p) fatal(p.error());
  return ProgramHandle{std::make_shared<const Program>(std::move(*p)), std::nullopt, volume};
}

}  // namespace tovel::test
