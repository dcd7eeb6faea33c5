#pragma once
// A stretch of console data made of named globals laid out one after another, whose
// words may point at other globals (or into them) once all are placed, and the ELF
// symbols that name them. The sound, setbl and statics fixtures describe their tables
// with it; a carried list of the same symbols stands in for a stripped volume's names.
//
//   tovel::test::GlobalsImage g(0x00300000);
//   g.add("typeA", words({1, 2, 3, 4, 5, 6}));
//   g.add("sqDataField", Bytes(48)).point(0, "typeA");
//   auto image = g.build();   // image.address("typeA") == 0x00300000
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "area_fixture.h"
#include "iso_builder.h"  // test::Bytes
#include "tovel/data/bytes.h"

namespace tovel::test {

// A name, its address and size, and whether it is a function, as the area fixture's.
using ImageSymbol = AreaSymbol;

struct BuiltImage {
  std::uint32_t base = 0;
  Bytes bytes;
  std::vector<ImageSymbol> symbols;
  std::map<std::string, std::uint32_t, std::less<>> addresses;  // every global's, named or not

  std::uint32_t address(std::string_view key) const;
};

class GlobalsImage {
 public:
  struct Global {
    std::string key;
    Bytes bytes;
    bool named = true;
    bool function = false;
    std::optional<std::uint32_t> size;  // the recorded size; none: the bytes' count
    std::uint32_t align = 4;
    std::uint32_t slack = 0;            // bytes left free after it
    // Byte offset of a word, the global it points at and how far into it.
    struct Pointer {
      std::uint32_t at;
      std::string target;
      std::uint32_t offset;
    };
    std::vector<Pointer> pointers;

    Global& point(std::uint32_t at, std::string target, std::uint32_t offset = 0) {
      pointers.push_back({at, std::move(target), offset});
      return *this;
    }
    Global& recorded(std::uint32_t s) { return size = s, *this; }
    Global& leave(std::uint32_t bytes) { return slack = bytes, *this; }
  };

  explicit GlobalsImage(std::uint32_t base) : base_(base) {}

  // A named global; its reference stays valid until the next add.
  Global& add(std::string name, Bytes bytes);
  // A NUL-ended text nobody names, found by `key` (the text itself when empty).
  Global& text(std::string text, std::string key = "");
  // A table of pointers, one word per target (an empty target is a 0 word).
  Global& pointers(std::string name, const std::vector<std::string>& targets);
  bool has(std::string_view key) const;
  // The global of that key, to change before build; a missing key stops the test.
  Global& at(std::string_view key);
  // Leaves the global out of the symbols (it still takes its place).
  void unname(std::string_view key);

  BuiltImage build() const;

 private:
  std::uint32_t base_;
  std::vector<Global> globals_;
};

// The symbols as a carried list's lines, all in the section `label` ("gcmn").
std::string carried_lines(const std::vector<ImageSymbol>& symbols, std::string_view label);

}  // namespace tovel::test
