#pragma once
// A stretch of console memory built in a test, word by word and text by text, and the
// program handle of an executable that holds it: the fixture of a field's edge cases.
//
//   test::MemoryImage m(0x00200000, 0x1000);
//   m.put32(0x00200000, m.text("YES"));
//   auto v = layout::read(layout, m.handle(), 0x00200000);
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/gen/volume.h"

namespace tovel::test {

class MemoryImage {
 public:
  MemoryImage(std::uint32_t base, std::uint32_t size);
  void put(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
  void put16(std::uint32_t address, std::uint16_t half);
  void put32(std::uint32_t address, std::uint32_t word);
  // Places the text and its NUL in the image's upper half; returns its address.
  std::uint32_t text(std::string_view t);
  // An executable whose one section "main" holds the image, with these symbols.
  ProgramHandle handle(std::uint8_t volume = 0) const;
  void symbol(std::string name, std::uint32_t address, std::uint32_t size, bool function = false);
  // The program's $gp, for readers of gp-relative loads.
  void gp(std::uint32_t value) { gp_ = value; }

 private:
  struct Symbol {
    std::string name;
    std::uint32_t address, size;
    bool function;
  };
  std::uint32_t base_;
  std::vector<std::uint8_t> bytes_;
  std::uint32_t next_;
  std::vector<Symbol> symbols_;
  std::optional<std::uint32_t> gp_;
};

// The words one after another from the address.
inline void put_words(MemoryImage& m, std::uint32_t at, const std::vector<std::uint32_t>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) m.put32(at + 4 * static_cast<std::uint32_t>(i), words[i]);
}

}  // namespace tovel::test
