/*
 * Collects a tree of debugging entries and writes it out as section bytes. The entries live in one
 * vector and are named by their index, with index 0 as a root that is never written itself. An
 * attribute is kept as a function that yields its bytes when given a resolver, because a type
 * reference is a section offset that exists only once everything has been laid out. build()
 * therefore walks the tree twice, first to learn the offsets and then to write them.
 */
#include "dwarf_builder.h"

#include <map>

#include "tovel/data/bytes.h"

namespace tovel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes u16b(std::uint16_t v) {
  Bytes b;
  le::put16(b, v);
  return b;
}
Bytes u32b(std::uint32_t v) {
  Bytes b;
  le::put32(b, v);
  return b;
}

// The modifier bytes come first, then a 2-byte fundamental type or a 4-byte reference. One
// modifier on a user type gives 1 + 4 = 5 bytes.
Bytes type_block(const DwarfBuilder::Type& t, const DwarfBuilder::Resolve& r) {
  Bytes b(t.mods.begin(), t.mods.end());
  if (t.fundamental) {
    le::put16(b, t.ft);
  } else {
    le::put32(b, r(t.ref));
  }
  return b;
}

// The attribute's name tells a reader which of the four value layouts follows, so this choice has
// to agree with type_value.
std::uint16_t type_attr(const DwarfBuilder::Type& t) {
  if (t.fundamental) return t.mods.empty() ? dwarf::at::kFundType : dwarf::at::kModFundType;
  return t.mods.empty() ? dwarf::at::kUserDefType : dwarf::at::kModUDType;
}

// The attribute's value bytes as they follow its name.
Bytes type_value(const DwarfBuilder::Type& t, const DwarfBuilder::Resolve& r) {
  Bytes body = type_block(t, r);
  // Without modifiers the value has a fixed width and no length. With them it is a block behind a
  // 2-byte length, so the 5-byte example above takes 7 bytes.
  if (t.mods.empty()) return body;
  Bytes b = u16b(static_cast<std::uint16_t>(body.size()));
  le::put_bytes(b, body);
  return b;
}

}  // namespace

// The root takes index 0, so added entries start at 1.
DwarfBuilder::DwarfBuilder() { nodes_.push_back(NodeData{0, {}, {}}); }

// The parent must be an id that already exists. It is looked up by index after the push_back,
// which may move the vector's storage; a Ref holds an id rather than a pointer for the same
// reason.
DwarfBuilder::Ref DwarfBuilder::add(Id parent, std::uint16_t tag) {
  Id id = static_cast<Id>(nodes_.size());
  nodes_.push_back(NodeData{tag, {}, {}});
  nodes_[parent].children.push_back(id);
  return Ref(*this, id);
}

// Attributes are written in the order these setters are called. The string gets a closing zero
// byte, so "a.c" takes four bytes.
DwarfBuilder::Ref& DwarfBuilder::Ref::name(std::string n) {
  b_.nodes_[id].attrs.push_back({dwarf::at::kName, [n](const Resolve&) {
                                   Bytes b(n.begin(), n.end());
                                   b.push_back(0);
                                   return b;
                                 }});
  return *this;
}
DwarfBuilder::Ref& DwarfBuilder::Ref::byte_size(std::uint32_t n) { return data4(dwarf::at::kByteSize, n); }
DwarfBuilder::Ref& DwarfBuilder::Ref::type(const Type& t) {
  b_.put_type(id, t);
  return *this;
}
DwarfBuilder::Ref& DwarfBuilder::Ref::data2(std::uint16_t at, std::uint16_t v) {
  b_.nodes_[id].attrs.push_back({at, [v](const Resolve&) { return u16b(v); }});
  return *this;
}
DwarfBuilder::Ref& DwarfBuilder::Ref::data4(std::uint16_t at, std::uint32_t v) {
  b_.nodes_[id].attrs.push_back({at, [v](const Resolve&) { return u32b(v); }});
  return *this;
}
// The length prefix has 16 bits, so a block can hold at most 65535 bytes.
DwarfBuilder::Ref& DwarfBuilder::Ref::block2(std::uint16_t at, Bytes bytes) {
  b_.nodes_[id].attrs.push_back({at, [bytes](const Resolve&) {
                                   Bytes b = u16b(static_cast<std::uint16_t>(bytes.size()));
                                   le::put_bytes(b, bytes);
                                   return b;
                                 }});
  return *this;
}

void DwarfBuilder::put_type(Id id, const Type& t) {
  nodes_[id].attrs.push_back({type_attr(t), [t](const Resolve& r) { return type_value(t, r); }});
}

DwarfBuilder::Id DwarfBuilder::structure(Id parent, std::string name, std::uint32_t size) {
  return add(parent, dwarf::tag::kStructureType).name(std::move(name)).byte_size(size).id;
}

DwarfBuilder::Ref DwarfBuilder::member(Id parent, std::string name, const Type& type, std::uint32_t offset) {
  // The location is a six-byte expression: the constant opcode, the offset in four bytes, and the
  // add opcode that applies it to the structure's address.
  Bytes loc{dwarf::op::kConst};
  le::put32(loc, offset);
  loc.push_back(dwarf::op::kAdd);
  Ref r = add(parent, dwarf::tag::kMember);
  r.name(std::move(name)).type(type).block2(dwarf::at::kLocation, loc);
  return r;
}

DwarfBuilder::Ref DwarfBuilder::bit_member(Id parent, std::string name, const Type& type, std::uint32_t offset,
                                           std::uint32_t unit_bytes, std::uint16_t bit_offset, std::uint32_t bits) {
  // A plain member with the storage unit's size and the bit position added. A 3-bit field in the
  // lowest bits of a 4-byte unit has bit_offset 29, that is 32 - 3.
  Ref r = member(parent, std::move(name), type, offset);
  r.byte_size(unit_bytes).data2(dwarf::at::kBitOffset, bit_offset).data4(dwarf::at::kBitSize, bits);
  return r;
}

DwarfBuilder::Id DwarfBuilder::typedef_(Id parent, std::string name, const Type& type) {
  return add(parent, dwarf::tag::kTypedef).name(std::move(name)).type(type).id;
}

DwarfBuilder::Id DwarfBuilder::pointer(Id parent, const Type& target) {
  return add(parent, dwarf::tag::kPointerType).type(target).id;
}

DwarfBuilder::Id DwarfBuilder::enumeration(Id parent, std::string name, std::uint32_t size) {
  return add(parent, dwarf::tag::kEnumerationType).name(std::move(name)).byte_size(size).id;
}

DwarfBuilder::Id DwarfBuilder::array(Id parent, std::vector<std::uint32_t> dims, const Type& element) {
  Ref r = add(parent, dwarf::tag::kArrayType);
  // A dimension takes 11 bytes: format code, index type, low bound and high bound. The element
  // type closes the list with its own attribute name and value. Dimensions {3, 4} of a plain
  // fundamental type give bounds 0..2 and 0..3 and a body of 22 + 5 = 27 bytes.
  nodes_[r.id].attrs.push_back({dwarf::at::kSubscrData, [dims, element](const Resolve& res) {
                                  Bytes body;
                                  for (std::uint32_t n : dims) {
                                    body.push_back(dwarf::fmt_code::kFtCC);
                                    le::put16(body, dwarf::ft::kInteger);
                                    le::put32(body, 0);
                                    le::put32(body, n - 1);
                                  }
                                  body.push_back(dwarf::fmt_code::kEt);
                                  le::put16(body, type_attr(element));
                                  le::put_bytes(body, type_value(element, res));
                                  Bytes b = u16b(static_cast<std::uint16_t>(body.size()));
                                  le::put_bytes(b, body);
                                  return b;
                                }});
  return r.id;
}

std::vector<std::uint8_t> DwarfBuilder::build() const {
  // Two passes: sizes do not depend on the offsets references resolve to.
  std::map<Id, std::uint32_t> offsets;
  Bytes out;
  auto emit = [&](auto& self, Id id, const Resolve& r) -> void {
    const NodeData& n = nodes_[id];
    std::size_t start = out.size();
    // Noted for every entry in both passes; the first pass's values are what references resolve to
    // in the second.
    offsets[id] = static_cast<std::uint32_t>(start);
    le::put32(out, 0);
    le::put16(out, n.tag);
    // The sibling first, patched once the children are written.
    le::put16(out, dwarf::at::kSibling);
    std::size_t sibling_at = out.size();
    le::put32(out, 0);
    for (const Attr& a : n.attrs) {
      le::put16(out, a.name);
      le::put_bytes(out, a.bytes(r));
    }
    // The length covers the entry and its attributes but not its children, so it is patched before
    // they are written.
    le::store32(&out[start], static_cast<std::uint32_t>(out.size() - start));
    if (!n.children.empty()) {
      for (Id c : n.children) self(self, c, r);
      le::put32(out, 4);  // the null entry closing the children
    }
    // The sibling offset lies past the children and their null entry. A parent at 0 without
    // attributes and with one such child has length 12; the child runs from 12 to 24, the null
    // entry to 28, and the parent's sibling is 28.
    le::store32(&out[sibling_at], static_cast<std::uint32_t>(out.size()));
  };
  auto pass = [&](const Resolve& r) {
    out.clear();
    for (Id c : nodes_[0].children) emit(emit, c, r);
  };
  // A reference takes four bytes whatever its value, so zeros give the same layout as the real
  // offsets. This also lets an entry refer to one that is written later.
  pass([](Id) { return 0u; });
  // A copy, because the second pass writes to offsets again while the resolver reads. The at()
  // throws for an id that was not written, such as the root's 0.
  auto first = offsets;
  pass([&first](Id id) { return first.at(id); });
  return out;
}

}  // namespace tovel::test
