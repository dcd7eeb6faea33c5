#pragma once
// DWARF version 1, the debugging information of the console's compiler: a `.debug`
// section of entries, each a length, a tag and attributes whose low four bits give
// their form. Entries nest through their sibling references: the entries between an
// entry and its sibling are its children, up to a null entry.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovel/data/error.h"

namespace tovel::dwarf {

namespace tag {
inline constexpr std::uint16_t kArrayType = 0x0001;
inline constexpr std::uint16_t kClassType = 0x0002;
inline constexpr std::uint16_t kEnumerationType = 0x0004;
inline constexpr std::uint16_t kGlobalVariable = 0x0007;
inline constexpr std::uint16_t kMember = 0x000d;
inline constexpr std::uint16_t kPointerType = 0x000f;
inline constexpr std::uint16_t kReferenceType = 0x0010;
inline constexpr std::uint16_t kCompileUnit = 0x0011;
inline constexpr std::uint16_t kStructureType = 0x0013;
inline constexpr std::uint16_t kSubroutineType = 0x0015;
inline constexpr std::uint16_t kTypedef = 0x0016;
inline constexpr std::uint16_t kUnionType = 0x0017;
}  // namespace tag

namespace form {
inline constexpr std::uint8_t kAddr = 0x1;
inline constexpr std::uint8_t kRef = 0x2;
inline constexpr std::uint8_t kBlock2 = 0x3;
inline constexpr std::uint8_t kBlock4 = 0x4;
inline constexpr std::uint8_t kData2 = 0x5;
inline constexpr std::uint8_t kData4 = 0x6;
inline constexpr std::uint8_t kData8 = 0x7;
inline constexpr std::uint8_t kString = 0x8;
}  // namespace form

namespace at {
inline constexpr std::uint16_t kSibling = 0x0012;
inline constexpr std::uint16_t kLocation = 0x0023;
inline constexpr std::uint16_t kName = 0x0038;
inline constexpr std::uint16_t kFundType = 0x0055;
inline constexpr std::uint16_t kModFundType = 0x0063;
inline constexpr std::uint16_t kUserDefType = 0x0072;
inline constexpr std::uint16_t kModUDType = 0x0083;
inline constexpr std::uint16_t kSubscrData = 0x00a3;
inline constexpr std::uint16_t kByteSize = 0x00b6;
inline constexpr std::uint16_t kBitOffset = 0x00c5;
inline constexpr std::uint16_t kBitSize = 0x00d6;
}  // namespace at

namespace ft {
inline constexpr std::uint16_t kChar = 0x0001;
inline constexpr std::uint16_t kSignedChar = 0x0002;
inline constexpr std::uint16_t kUnsignedChar = 0x0003;
inline constexpr std::uint16_t kShort = 0x0004;
inline constexpr std::uint16_t kSignedShort = 0x0005;
inline constexpr std::uint16_t kUnsignedShort = 0x0006;
inline constexpr std::uint16_t kInteger = 0x0007;
inline constexpr std::uint16_t kSignedInteger = 0x0008;
inline constexpr std::uint16_t kUnsignedInteger = 0x0009;
inline constexpr std::uint16_t kLong = 0x000a;
inline constexpr std::uint16_t kSignedLong = 0x000b;
inline constexpr std::uint16_t kUnsignedLong = 0x000c;
inline constexpr std::uint16_t kPointer = 0x000d;  // void*
inline constexpr std::uint16_t kFloat = 0x000e;
inline constexpr std::uint16_t kDouble = 0x000f;
inline constexpr std::uint16_t kVoid = 0x0014;
inline constexpr std::uint16_t kBoolean = 0x0015;
inline constexpr std::uint16_t kLongLong = 0x8008;
inline constexpr std::uint16_t kUnsignedLongLong = 0x8208;
}  // namespace ft

namespace mod {
inline constexpr std::uint8_t kPointerTo = 0x01;
inline constexpr std::uint8_t kReferenceTo = 0x02;
inline constexpr std::uint8_t kConst = 0x03;
inline constexpr std::uint8_t kVolatile = 0x04;
}  // namespace mod

namespace fmt_code {
inline constexpr std::uint8_t kFtCC = 0x0;
inline constexpr std::uint8_t kUtCC = 0x4;
inline constexpr std::uint8_t kEt = 0x8;
}  // namespace fmt_code

namespace op {
inline constexpr std::uint8_t kReg = 0x01;
inline constexpr std::uint8_t kBaseReg = 0x02;
inline constexpr std::uint8_t kAddr = 0x03;
inline constexpr std::uint8_t kConst = 0x04;
inline constexpr std::uint8_t kDeref2 = 0x05;
inline constexpr std::uint8_t kDeref4 = 0x06;
inline constexpr std::uint8_t kAdd = 0x07;
}  // namespace op

struct Attribute {
  std::uint16_t name = 0;
  std::uint64_t number = 0;           // addr, ref and data forms
  std::vector<std::uint8_t> block;    // block forms
  std::string text;                   // string form
  std::uint8_t form() const { return static_cast<std::uint8_t>(name & 0xF); }
};

struct Entry {
  std::uint32_t offset = 0;
  std::uint16_t tag = 0;
  bool null = false;  // a padding entry that ends a list of children
  std::vector<Attribute> attributes;
  std::optional<std::uint32_t> sibling;  // section offset, always past the entry
  std::optional<std::uint32_t> parent;   // entry index

  const Attribute* find(std::uint16_t name) const;
  std::optional<std::uint64_t> number(std::uint16_t name) const;
  // The AT_name, or empty.
  const std::string& name() const;
};

class Section {
 public:
  // Every entry checked: none runs past the section, every reference and sibling lands
  // on an entry inside it, and every sibling lies past its entry, so that walking the
  // entries always ends.
  static std::expected<Section, std::string> parse(ByteView debug);

  const std::vector<Entry>& entries() const { return entries_; }
  // The entry index at a section offset.
  std::optional<std::uint32_t> index_at(std::uint32_t offset) const;
  // The children of an entry, in order.
  std::vector<std::uint32_t> children(std::uint32_t index) const;

 private:
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> offsets_;  // entries_[i].offset, ascending
  std::uint32_t size_ = 0;
};

}  // namespace tovel::dwarf
