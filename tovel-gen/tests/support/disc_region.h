#pragma once
// A flat stretch of a synthetic program's memory, with a bump allocator for the pointer
// targets of the tables placed in it. The allocator starts at `area` and only grows, so
// [area, next) is everything it handed out.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "iso_builder.h"  // test::Bytes
#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"

namespace tovel::test {

struct Region {
  std::uint32_t base;
  Bytes bytes;
  std::uint32_t next;  // the allocator's next free address
  std::uint32_t area = next;

  void put(std::uint32_t address, ByteView data) {
    if (address < base || address - base + data.size() > bytes.size())
      fatal(fmt::format("manifest disc: 0x{:08x} is outside its region", address));
    std::copy(data.begin(), data.end(), bytes.begin() + (address - base));
  }
  void put32(std::uint32_t address, std::uint32_t word) {
    std::uint8_t w[4];
    le::store32(w, word);
    put(address, w);
  }
  std::uint32_t alloc(std::uint32_t size) {
    const std::uint32_t at = next;
    next = (next + size + 3) & ~3u;
    return at;
  }
  // Texts one after another at a fresh address, which comes back.
  std::uint32_t texts(std::initializer_list<std::string_view> texts) {
    std::string all;
    for (std::string_view t : texts) (all += t) += '\0';
    const std::uint32_t at = alloc(static_cast<std::uint32_t>(all.size()));
    put(at, ByteView(reinterpret_cast<const std::uint8_t*>(all.data()), all.size()));
    return at;
  }
};

}  // namespace tovel::test
