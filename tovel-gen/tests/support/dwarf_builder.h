#pragma once
// A small writer of DWARF 1 `.debug` sections for tests: entries in a tree, each given
// a sibling reference, children closed by a null entry, type references resolved when
// the section is built.
//
//   tovel::test::DwarfBuilder d;
//   auto cu = d.add(d.root(), tovel::dwarf::tag::kCompileUnit).name("a.c").id;
//   auto s = d.structure(cu, "qrFoo", 8);
//   d.member(s, "count", tovel::test::DwarfBuilder::fund(tovel::dwarf::ft::kInteger), 0);
//   auto bytes = d.build();
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tovel/gen/dwarf.h"

namespace tovel::test {

class DwarfBuilder {
 public:
  using Id = std::uint32_t;
  // Turns an entry id into its section offset.
  using Resolve = std::function<std::uint32_t(Id)>;

  // A type attribute: fundamental or user-defined, with modifiers (outermost first).
  struct Type {
    std::vector<std::uint8_t> mods;
    bool fundamental = true;
    std::uint16_t ft = 0;
    Id ref = 0;
  };
  static Type fund(std::uint16_t ft, std::vector<std::uint8_t> mods = {}) { return {std::move(mods), true, ft, 0}; }
  static Type user(Id ref, std::vector<std::uint8_t> mods = {}) { return {std::move(mods), false, 0, ref}; }

  struct Node;
  class Ref {
   public:
    Ref(DwarfBuilder& b, Id id) : b_(b), id(id) {}
    Ref& name(std::string n);
    Ref& byte_size(std::uint32_t n);
    Ref& type(const Type& t);
    Ref& data2(std::uint16_t at, std::uint16_t v);
    Ref& data4(std::uint16_t at, std::uint32_t v);
    Ref& block2(std::uint16_t at, std::vector<std::uint8_t> bytes);

   private:
    DwarfBuilder& b_;

   public:
    Id id;
  };

  DwarfBuilder();
  Id root() const { return 0; }
  Ref add(Id parent, std::uint16_t tag);

  Id structure(Id parent, std::string name, std::uint32_t size);
  // A data member at a byte offset (OP_CONST offset, OP_ADD).
  Ref member(Id parent, std::string name, const Type& type, std::uint32_t offset);
  // A bit field: bit_offset counts from the storage unit's most significant bit.
  Ref bit_member(Id parent, std::string name, const Type& type, std::uint32_t offset, std::uint32_t unit_bytes,
                 std::uint16_t bit_offset, std::uint32_t bits);
  Id typedef_(Id parent, std::string name, const Type& type);
  Id pointer(Id parent, const Type& target);
  Id enumeration(Id parent, std::string name, std::uint32_t size);
  // Bounds 0..n-1 per dimension, outermost first.
  Id array(Id parent, std::vector<std::uint32_t> dims, const Type& element);

  std::vector<std::uint8_t> build() const;

 private:
  friend class Ref;
  struct Attr {
    std::uint16_t name;
    std::function<std::vector<std::uint8_t>(const Resolve&)> bytes;
  };
  struct NodeData {
    std::uint16_t tag;
    std::vector<Attr> attrs;
    std::vector<Id> children;
  };
  void put_type(Id id, const Type& t);
  std::vector<NodeData> nodes_;
};

}  // namespace tovel::test
