// Console struct layouts from DWARF 1. The section is checked when it is parsed; what is
// checked here is what only a type walk finds: references inside type blocks, loops of
// typedefs or arrays, and members without an offset or a layout.
#include "tovel/gen/dtype.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/source.h"
#include "tovel/gen/volume.h"

namespace tovel::dtype {
namespace {

using dwarf::Entry;
using LayoutResult = std::expected<Layout, std::string>;

// Bounds the recursion through types as well as the loops over parents and typedefs, so a section
// whose references run in circles ends in a result or an error instead of hanging.
constexpr int kMaxDepth = 64;

// A member's or element's type as DWARF 1 gives it: modifiers (outermost first), then a
// fundamental type or a reference to a type entry.
struct TypeRef {
  // A pointer to const char holds pointer-to, then const. convert reads from the front, because
  // the outermost modifier decides the storage; describe reads from the back, because names are
  // built from the inside out.
  std::vector<std::uint8_t> mods;
  bool fundamental = true;
  // A default TypeRef is therefore void, which stands in where a pointer entry gives no target
  // type.
  std::uint16_t ft = dwarf::ft::kVoid;
  std::uint32_t ref = 0;
};

bool is_type_attribute(std::uint16_t name) {
  return name == dwarf::at::kFundType || name == dwarf::at::kModFundType || name == dwarf::at::kUserDefType ||
         name == dwarf::at::kModUDType;
}

// The modified forms put one-byte modifiers in front of the type: the last two bytes are a
// fundamental type, or the last four a reference. A six-byte kModUDType block thus holds two
// modifiers and one reference. A block too short for its type gives nullopt, which must be tested
// before the subtraction from end().
std::optional<TypeRef> type_from(std::uint16_t name, std::uint64_t number, std::span<const std::uint8_t> block) {
  TypeRef t;
  switch (name) {
    case dwarf::at::kFundType: t.ft = static_cast<std::uint16_t>(number); return t;
    case dwarf::at::kUserDefType: t.fundamental = false; t.ref = static_cast<std::uint32_t>(number); return t;
    case dwarf::at::kModFundType:
      if (block.size() < 2) return std::nullopt;
      t.mods.assign(block.begin(), block.end() - 2);
      t.ft = le::u16(&block[block.size() - 2]);
      return t;
    case dwarf::at::kModUDType:
      if (block.size() < 4) return std::nullopt;
      t.mods.assign(block.begin(), block.end() - 4);
      t.fundamental = false;
      t.ref = le::u32(&block[block.size() - 4]);
      return t;
    default: return std::nullopt;
  }
}

// The first type attribute decides. Nullopt covers both an entry without a type and one whose type
// block is too short, so callers cannot tell the two apart.
std::optional<TypeRef> type_of(const Entry& e) {
  for (const auto& a : e.attributes)
    if (is_type_attribute(a.name)) return type_from(a.name, a.number, a.block);
  return std::nullopt;
}

// Plain char counts as signed. For a code with no kind here, convert handles float and void*
// itself and reports the others, such as double, as having no layout.
std::optional<IntKind> fundamental_kind(std::uint16_t ft) {
  switch (ft) {
    case dwarf::ft::kUnsignedChar:
    case dwarf::ft::kBoolean: return IntKind::U8;
    case dwarf::ft::kChar:
    case dwarf::ft::kSignedChar: return IntKind::I8;
    case dwarf::ft::kUnsignedShort: return IntKind::U16;
    case dwarf::ft::kShort:
    case dwarf::ft::kSignedShort: return IntKind::I16;
    case dwarf::ft::kUnsignedInteger: return IntKind::U32;
    case dwarf::ft::kInteger:
    case dwarf::ft::kSignedInteger: return IntKind::I32;
    default: return std::nullopt;
  }
}

// Used for error text alone; an empty result makes describe print the numeric code.
std::string_view fundamental_name(std::uint16_t ft) {
  switch (ft) {
    case dwarf::ft::kChar: return "char";
    case dwarf::ft::kSignedChar: return "signed char";
    case dwarf::ft::kUnsignedChar: return "unsigned char";
    case dwarf::ft::kShort:
    case dwarf::ft::kSignedShort: return "short";
    case dwarf::ft::kUnsignedShort: return "unsigned short";
    case dwarf::ft::kInteger:
    case dwarf::ft::kSignedInteger: return "int";
    case dwarf::ft::kUnsignedInteger: return "unsigned int";
    case dwarf::ft::kLong:
    case dwarf::ft::kSignedLong: return "long";
    case dwarf::ft::kUnsignedLong: return "unsigned long";
    case dwarf::ft::kPointer: return "void*";
    case dwarf::ft::kFloat: return "float";
    case dwarf::ft::kDouble: return "double";
    case dwarf::ft::kVoid: return "void";
    case dwarf::ft::kBoolean: return "bool";
    case dwarf::ft::kLongLong: return "long long";
    case dwarf::ft::kUnsignedLongLong: return "unsigned long long";
    default: return "";
  }
}

// Keeps the sign and changes the size, for a bit field whose storage unit differs from its
// declared type: an I32 in a one-byte unit becomes I8. Eight bytes give U64 for either sign.
IntKind with_width(IntKind kind, std::uint32_t bytes) {
  bool s = is_signed(kind);
  switch (bytes) {
    case 1: return s ? IntKind::I8 : IntKind::U8;
    case 2: return s ? IntKind::I16 : IntKind::U16;
    case 8: return IntKind::U64;
    default: return s ? IntKind::I32 : IntKind::U32;
  }
}

// A member's offset from its DWARF 1 location: OP_CONST n, OP_ADD on the row's address.
std::optional<std::uint32_t> member_offset(const Entry& e) {
  const dwarf::Attribute* loc = e.find(dwarf::at::kLocation);
  if (loc == nullptr) return std::nullopt;
  // The starting 0 stands for the row's address, so the result is relative to the row. For
  // OP_CONST 12, OP_ADD the stack goes {0}, {0, 12}, {12}, and the offset is 12.
  std::vector<std::uint32_t> stack{0};
  const auto& b = loc->block;
  std::size_t p = 0;
  while (p < b.size()) {
    std::uint8_t o = b[p++];
    if (o == dwarf::op::kConst) {
      // `p` never passes b.size(), so this subtraction cannot wrap, whereas `p + 4` compared with
      // the size would depend on the sum not overflowing.
      if (b.size() - p < 4) return std::nullopt;
      stack.push_back(le::u32(&b[p]));
      p += 4;
    } else if (o == dwarf::op::kAdd) {
      // OP_ADD needs two values and leaves one, so the stack is never empty when back() is read at
      // the end.
      if (stack.size() < 2) return std::nullopt;
      std::uint32_t x = stack.back();
      stack.pop_back();
      stack.back() += x;
    } else {
      return std::nullopt;  // registers, addresses and loads are no member offset
    }
  }
  return stack.back();
}

struct Dimension {
  std::optional<std::uint32_t> count;
};

// Turns type entries into layouts by mutual recursion: convert hands arrays to array() and structs
// to struct_def, and both come back to convert for elements and members. It keeps references to
// the model and its section, so the model must outlive it. The set of entries being walked lives
// in the object, so one converter must see a whole walk for loops to be noticed.
class Converter {
 public:
  explicit Converter(const TypeModel& m) : m_(m), s_(m.section()) {}

  std::string full_name(std::uint32_t index) const {
    const Entry& e = s_.entries()[index];
    std::string name = e.name();
    std::optional<std::uint32_t> p = e.parent;
    // Climbs while the parent is a struct, class or union and stops at anything else, so `Inner`
    // declared in `Outer` becomes `Outer::Inner`. The guard ends a chain of parents that never
    // does.
    for (int guard = 0; p && guard < kMaxDepth; ++guard) {
      const Entry& pe = s_.entries()[*p];
      if (pe.tag != dwarf::tag::kStructureType && pe.tag != dwarf::tag::kClassType &&
          pe.tag != dwarf::tag::kUnionType)
        break;
      name = pe.name() + "::" + name;
      p = pe.parent;
    }
    return name;
  }

  // A reference that lands on a null entry is refused like one that lands on no entry, so the
  // returned pointer is never null on success.
  std::expected<const Entry*, std::string> entry_at(std::uint32_t offset) const {
    auto i = s_.index_at(offset);
    if (!i || s_.entries()[*i].null)
      return std::unexpected(fmt::format("DWARF: a reference to 0x{:x} outside the section", offset));
    return &s_.entries()[*i];
  }

  std::string describe(const TypeRef& t) const {
    std::string base;
    if (t.fundamental) {
      base = fundamental_name(t.ft);
      if (base.empty()) base = fmt::format("fundamental type 0x{:04x}", t.ft);
    } else if (auto e = entry_at(t.ref); e) {
      // A reference that cannot be resolved leaves the base empty, and the modifiers are still
      // written; describe has no error path because its text goes into error messages.
      base = (*e)->name().empty() ? fmt::format("<anonymous 0x{:x}>", t.ref) : full_name(*s_.index_at(t.ref));
      if ((*e)->tag == dwarf::tag::kPointerType) base += "*";
    }
    // For pointer-to, const over char, the reverse walk first makes `const char` and then `const
    // char*`. The forward order would give `const char*` for a const pointer instead.
    for (auto it = t.mods.rbegin(); it != t.mods.rend(); ++it) {
      if (*it == dwarf::mod::kPointerTo) base += "*";
      if (*it == dwarf::mod::kReferenceTo) base += "&";
      if (*it == dwarf::mod::kConst) base = "const " + base;
    }
    return base;
  }

  // Whether a pointer's target is a char of some signedness, through typedefs.
  bool is_char(TypeRef t, int depth) const {
    // A further pointer or reference means the target is an address, so `char**` is not text.
    // Other modifiers, const among them, make no difference.
    for (std::uint8_t m : t.mods)
      if (m == dwarf::mod::kPointerTo || m == dwarf::mod::kReferenceTo) return false;
    if (t.fundamental)
      return t.ft == dwarf::ft::kChar || t.ft == dwarf::ft::kSignedChar || t.ft == dwarf::ft::kUnsignedChar;
    // This walk does not use visiting_, so the depth alone stops a ring of typedefs.
    if (depth > kMaxDepth) return false;
    auto e = entry_at(t.ref);
    if (!e || (*e)->tag != dwarf::tag::kTypedef) return false;
    auto target = type_of(**e);
    return target && is_char(*target, depth + 1);
  }

  // The struct or class entry that holds the members: the entry itself when it has a
  // size, else the definition of the same name in another unit. A unit that only
  // declares `struct tagFILEDATA` (for a typedef or a pointer) leaves its members to the
  // unit that defines it.
  std::optional<std::uint32_t> defined(std::uint32_t index) const {
    const Entry& e = s_.entries()[index];
    if (e.find(dwarf::at::kByteSize)) return index;
    std::string name = full_name(index);
    // An unnamed entry without a size cannot be matched by name to a definition elsewhere.
    if (name.empty()) return std::nullopt;
    return m_.definition(name);
  }

  LayoutResult pointer_to(const TypeRef& target) const {
    // A char target becomes optional text. Other targets stay a 32-bit address and are not walked,
    // which lets a struct that holds a pointer to its own type be laid out without a loop.
    if (is_char(target, 0)) return Layout::opt_ptr(Layout::text());
    return Layout::int_of(IntKind::U32);
  }

  // ctx is "{type}.{member}" for messages.
  LayoutResult convert(const TypeRef& t, const std::string& ctx, int depth) {
    if (depth > kMaxDepth) return std::unexpected(fmt::format("{}: types nested deeper than {}", ctx, kMaxDepth));
    for (std::size_t i = 0; i < t.mods.size(); ++i) {
      std::uint8_t m = t.mods[i];
      // Neither modifier changes the stored bytes, so the scan goes on to the next one.
      if (m == dwarf::mod::kConst || m == dwarf::mod::kVolatile) continue;
      if (m == dwarf::mod::kPointerTo) {
        TypeRef rest = t;
        // Drops the modifiers up to and including this pointer, leaving the target's own. For
        // const, pointer-to, const the pointer is at i = 1, two entries go, and const remains for
        // the target.
        rest.mods.erase(rest.mods.begin(), rest.mods.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return pointer_to(rest);
      }
      return Layout::int_of(IntKind::U32);  // a reference, or a modifier of the compiler's own
    }
    if (t.fundamental) {
      if (auto k = fundamental_kind(t.ft)) return Layout::int_of(*k);
      if (t.ft == dwarf::ft::kFloat) return Layout(form::Float{});
      // An untyped pointer names no target that could be text, so it is read as an address.
      if (t.ft == dwarf::ft::kPointer) return Layout::int_of(IntKind::U32);
      return no_layout(ctx, t);
    }
    auto found = entry_at(t.ref);
    if (!found) return std::unexpected(found.error());
    const Entry& e = **found;
    switch (e.tag) {
      case dwarf::tag::kPointerType: {
        auto target = type_of(e);
        // A pointer entry without a type attribute is treated as a pointer to void and read as
        // U32.
        return pointer_to(target.value_or(TypeRef{}));
      }
      case dwarf::tag::kReferenceType:
      case dwarf::tag::kSubroutineType: return Layout::int_of(IntKind::U32);
      case dwarf::tag::kTypedef: {
        auto target = type_of(e);
        if (!target) return no_layout(ctx, t);
        // Fails when this typedef is already being walked, as in A naming B naming A. The matching
        // leave() lets two members of one struct share a typedef without the second looking like a
        // loop.
        if (!enter(e.offset)) return loop(ctx, e.offset);
        auto r = convert(*target, ctx, depth + 1);
        leave(e.offset);
        return r;
      }
      case dwarf::tag::kEnumerationType: {
        // An enumeration is stored as a signed integer of its own byte size; a missing size counts
        // as 0 and gives no layout.
        auto size = e.number(dwarf::at::kByteSize).value_or(0);
        if (size == 1) return Layout::int_of(IntKind::I8);
        if (size == 2) return Layout::int_of(IntKind::I16);
        if (size == 4) return Layout::int_of(IntKind::I32);
        return no_layout(ctx, t);
      }
      case dwarf::tag::kArrayType: {
        if (!enter(e.offset)) return loop(ctx, e.offset);
        auto r = array(e, ctx, depth);
        leave(e.offset);
        return r;
      }
      case dwarf::tag::kStructureType:
      case dwarf::tag::kClassType: {
        // The entry may be a bare declaration, so the walk moves to the sized definition before
        // any member is read.
        auto index = defined(*s_.index_at(e.offset));
        if (!index) return no_layout(ctx, t);
        std::uint32_t at = s_.entries()[*index].offset;
        // The definition's offset is marked, not that of the referring entry: declarations in
        // different units can lead to the same definition, and marking them would let a loop take
        // another turn.
        if (!enter(at)) return loop(ctx, at);
        auto def = struct_def(*index, std::nullopt, {}, depth + 1);
        leave(at);
        if (!def) return std::unexpected(def.error());
        return Layout(form::RowStruct{*def});
      }
      default: return no_layout(ctx, t);
    }
  }

  LayoutResult array(const Entry& e, const std::string& ctx, int depth) {
    // The block holds one subscript per dimension and then the element type, which ends the loop.
    // Every read first checks the bytes left, and a short block is reported as a broken array.
    const dwarf::Attribute* sub = e.find(dwarf::at::kSubscrData);
    if (sub == nullptr) return std::unexpected(fmt::format("{}: an array without a bound", ctx));
    const auto& b = sub->block;
    std::vector<std::uint32_t> counts;
    std::optional<TypeRef> element;
    std::size_t p = 0;
    auto truncated = [&] { return std::unexpected(fmt::format("{}: a broken array type at 0x{:x}", ctx, e.offset)); };
    while (p < b.size() && !element) {
      std::uint8_t f = b[p++];
      if (f == dwarf::fmt_code::kEt) {
        if (b.size() - p < 2) return truncated();
        std::uint16_t name = le::u16(&b[p]);
        p += 2;
        // In DWARF 1 the low four bits of an attribute's name give the form of its value, so the
        // form says how many bytes to read. An unlisted form leaves number and block empty.
        std::uint8_t form = name & 0xF;
        std::uint64_t number = 0;
        std::span<const std::uint8_t> block;
        if (form == dwarf::form::kData2) {
          if (b.size() - p < 2) return truncated();
          number = le::u16(&b[p]);
        } else if (form == dwarf::form::kRef) {
          if (b.size() - p < 4) return truncated();
          number = le::u32(&b[p]);
        } else if (form == dwarf::form::kBlock2) {
          if (b.size() - p < 2) return truncated();
          std::uint16_t n = le::u16(&b[p]);
          if (b.size() - p - 2 < n) return truncated();
          block = std::span(b).subspan(p + 2, n);
        }
        // `p` is not moved past the value, because the element type is the last thing read.
        element = type_from(name, number, block);
        if (!element) return truncated();
        break;
      }
      bool fundamental = f < dwarf::fmt_code::kUtCC;
      if (f > 7) return truncated();
      // The index type comes before the bounds, as a two-byte fundamental code or a four-byte
      // reference. It does not affect the layout; a reference is only checked to lead to an entry.
      std::size_t index_type = fundamental ? 2 : 4;
      if (b.size() - p < index_type) return truncated();
      if (!fundamental) {
        if (auto r = entry_at(le::u32(&b[p])); !r) return std::unexpected(r.error());
      }
      p += index_type;
      // Two bits of the format say whether each bound is a constant: with f = 1 the low bound is a
      // four-byte constant and the high bound a block with a two-byte length.
      bool low_const = (f & 2) == 0;
      bool high_const = (f & 1) == 0;
      std::optional<std::int32_t> low, high;
      for (int k = 0; k < 2; ++k) {
        bool is_const = k == 0 ? low_const : high_const;
        if (is_const) {
          if (b.size() - p < 4) return truncated();
          (k == 0 ? low : high) = static_cast<std::int32_t>(le::u32(&b[p]));
          p += 4;
        } else {
          if (b.size() - p < 2) return truncated();
          std::size_t n = le::u16(&b[p]);
          if (b.size() - p - 2 < n) return truncated();
          // A bound computed at run time is stepped over and left unset, so the test after the
          // loop rejects the array. The step keeps the read position right for what follows.
          p += 2 + n;
        }
      }
      if (!low || !high || *high < *low) return std::unexpected(fmt::format("{}: an array without a bound", ctx));
      // Both bounds are inclusive: low 0 and high 3 make four elements. The difference is taken in
      // 64 bits because two 32-bit signed bounds can lie further apart than 32 signed bits can
      // hold.
      counts.push_back(static_cast<std::uint32_t>(std::int64_t{*high} - *low + 1));
    }
    if (!element || counts.empty()) return truncated();
    auto inner = convert(*element, ctx, depth + 1);
    if (!inner) return inner;
    Layout out = std::move(*inner);
    // Wraps from the last dimension outwards, so the first one read ends up outermost: counts {2,
    // 3} over u8 give an array of 2 arrays of 3 bytes, the order C stores them in.
    for (auto it = counts.rbegin(); it != counts.rend(); ++it) out = Layout::array(*it, std::move(out));
    return out;
  }

  std::expected<std::shared_ptr<const RowStructDef>, std::string> struct_def(
      std::uint32_t index, std::optional<std::string> requested, const std::vector<const Override*>& overrides,
      int depth);

  static std::expected<void, std::string> check_overrides_used(const std::string& type,
                                                                const std::vector<const Override*>& overrides,
                                                                const std::vector<bool>& used) {
    // An override that matched no member is an error, so a misspelt path cannot leave the DWARF
    // layout in place unnoticed.
    for (std::size_t i = 0; i < overrides.size(); ++i)
      if (!used[i]) return std::unexpected(fmt::format("{}: no member {} to override", type, overrides[i]->path));
    return {};
  }

 private:
  LayoutResult no_layout(const std::string& ctx, const TypeRef& t) const {
    return std::unexpected(fmt::format("{}: no layout for {}", ctx, describe(t)));
  }
  LayoutResult loop(const std::string& ctx, std::uint32_t offset) const {
    return std::unexpected(fmt::format("{}: a type loop at 0x{:x}", ctx, offset));
  }
  // False means the entry is already on the current path. Call leave() only after a successful
  // enter(), since removing an outer call's mark would hide a loop.
  bool enter(std::uint32_t offset) { return visiting_.insert(offset).second; }
  void leave(std::uint32_t offset) { visiting_.erase(offset); }

  const TypeModel& m_;
  const dwarf::Section& s_;
  std::set<std::uint32_t> visiting_;
};

// This thread's model and the definitions built from it, shared by type name.
struct ThreadTypes {
  std::shared_ptr<const TypeModel> model;
  // These definitions belong to `model`, so the two must change together, as install() does. The
  // key is the name a struct was asked for, which may be a typedef's.
  std::map<std::string, std::shared_ptr<const RowStructDef>, std::less<>> defs;
};
// One copy per thread, so the cache needs no lock; each thread parses the section for itself or is
// given a model through install().
thread_local ThreadTypes t_types;
// The constant exists for the call that initialises it, which registers the reset. The lambda
// clears the state of whichever thread runs it.
[[maybe_unused]] const bool kForgettableTypes = source::keep_forgettable([] { t_types = {}; });

std::expected<std::shared_ptr<const RowStructDef>, std::string> Converter::struct_def(
    std::uint32_t index, std::optional<std::string> requested, const std::vector<const Override*>& overrides,
    int depth) {
  const Entry& e = s_.entries()[index];
  // A struct reached through a typedef keeps the name the caller asked for, which then serves as
  // cache key, message prefix and type_name.
  std::string type = requested ? *requested : full_name(index);
  // The offset keeps unnamed structs apart in the cache, where an empty name would make them share
  // one entry.
  if (type.empty()) type = fmt::format("<anonymous 0x{:x}>", e.offset);
  // A definition with overrides is neither looked up nor stored. Otherwise one caller's override
  // would show up in the layout of the next caller asking for the same type.
  if (overrides.empty()) {
    if (auto it = t_types.defs.find(type); it != t_types.defs.end()) return it->second;
  }
  RowStructDef def;
  def.type_name = type;
  def.size = static_cast<std::uint32_t>(e.number(dwarf::at::kByteSize).value_or(0));
  // Rows of no bytes would all read the same place and step by nothing.
  if (def.size == 0) return std::unexpected(fmt::format("{}: a struct of size 0 is no row type", type));
  def.doc = fmt::format("`{}` (Saltwhirl's DWARF).", type);
  std::vector<bool> used(overrides.size(), false);
  for (std::uint32_t c : s_.children(index)) {
    const Entry& m = s_.entries()[c];
    // Children can be other entries, such as nested types, which take no place in the row.
    if (m.tag != dwarf::tag::kMember) continue;
    const std::string& dname = m.name();
    std::string name = snake_case(dname);
    std::string ctx = fmt::format("{}.{}", type, dname);
    auto offset = member_offset(m);
    if (!offset) return std::unexpected(fmt::format("{}: a member without an offset", dname));

    // Overrides of this member, and of members nested in it.
    const Override* whole = nullptr;
    // Holds copies with the head cut off, so their paths are relative to the nested struct. For
    // member `pos`, the path `pos.x` becomes `x`.
    std::vector<Override> nested_storage;
    for (std::size_t i = 0; i < overrides.size(); ++i) {
      std::string_view path = overrides[i]->path;
      std::string_view head = path.substr(0, path.find('.'));
      // The head may be spelt as in the DWARF or in snake case, so both `mPos` and `m_pos` reach a
      // member named `mPos`.
      if (head != dname && head != name) continue;
      used[i] = true;
      if (head.size() == path.size()) {
        whole = overrides[i];
      } else {
        nested_storage.push_back(Override{std::string(path.substr(head.size() + 1)), overrides[i]->layout});
      }
    }
    auto type_ref = type_of(m);
    LayoutResult layout = std::unexpected(std::string());
    if (whole != nullptr) {
      // The member's own type is not converted at all, so an override can supply a layout where
      // convert would fail. It also wins over overrides nested in the same member.
      layout = whole->layout;
    } else if (!nested_storage.empty()) {
      // Reach through typedefs to the nested struct.
      std::optional<std::uint32_t> target;
      TypeRef t = type_ref.value_or(TypeRef{});
      // Stops at the first modifier or fundamental type, so a dotted path reaches through typedefs
      // into a struct held by value, but not through a pointer or an array.
      for (int guard = 0; guard < kMaxDepth && !t.fundamental && t.mods.empty(); ++guard) {
        auto te = entry_at(t.ref);
        if (!te) return std::unexpected(te.error());
        if ((*te)->tag == dwarf::tag::kTypedef) {
          auto next = type_of(**te);
          if (!next) break;
          t = *next;
          continue;
        }
        if ((*te)->tag == dwarf::tag::kStructureType || (*te)->tag == dwarf::tag::kClassType)
          target = defined(*s_.index_at(t.ref));
        break;
      }
      if (!target) return std::unexpected(fmt::format("{}: no member {} to override", type, nested_storage.front().path));
      std::vector<const Override*> inner;
      // The pointers are taken once nested_storage is complete; adding to it afterwards could move
      // its elements and leave them dangling.
      for (const auto& o : nested_storage) inner.push_back(&o);
      // Marked as in convert, since this path calls struct_def directly and would otherwise miss a
      // struct that contains itself.
      if (!enter(s_.entries()[*target].offset)) return std::unexpected(loop(ctx, s_.entries()[*target].offset).error());
      auto nested = struct_def(*target, std::nullopt, inner, depth + 1);
      leave(s_.entries()[*target].offset);
      if (!nested) return std::unexpected(nested.error());
      layout = Layout(form::RowStruct{*nested});
    } else if (!type_ref) {
      layout = std::unexpected(fmt::format("{}: no layout for void", ctx));
    } else {
      layout = convert(*type_ref, ctx, depth + 1);
    }
    if (!layout) return std::unexpected(layout.error());

    // A replaced member is taken as given, so its bit size is not applied on top.
    if (auto bits = m.number(dwarf::at::kBitSize); bits && whole == nullptr) {
      const auto* kind = layout->as<form::Int>();
      if (kind == nullptr) return std::unexpected(fmt::format("{}: a bit field of no integer type", ctx));
      // The storage unit is the member's own byte size where given, else the width of its declared
      // type.
      std::uint32_t unit = static_cast<std::uint32_t>(m.number(dwarf::at::kByteSize).value_or(width(kind->kind)));
      std::uint64_t bit_offset = m.number(dwarf::at::kBitOffset).value_or(0);
      // Once this has passed, the subtraction below cannot go under zero and the field has at
      // least one bit.
      if (unit == 0 || unit > 8 || bit_offset + *bits > unit * 8u || *bits == 0)
        return std::unexpected(fmt::format("{}: a bit field past its storage unit", ctx));
      // The DWARF offset counts from the unit's most significant bit, while the shift counts from
      // the least. In a four-byte unit, offset 3 and size 5 give 32 - 3 - 5 = 24.
      auto shift = static_cast<std::uint32_t>(unit * 8u - bit_offset - *bits);
      // `kind` points into the layout being replaced, so it must not be used after this
      // assignment.
      layout = Layout(form::BitField{shift, static_cast<std::uint32_t>(*bits), with_width(kind->kind, unit)});
    }
    def.members.push_back(RowMember{std::move(name), *offset, std::move(*layout)});
  }
  // Can be judged only after the loop, when each member has had its chance to claim an override.
  if (auto ok = check_overrides_used(type, overrides, used); !ok) return std::unexpected(ok.error());
  auto shared = std::make_shared<const RowStructDef>(std::move(def));
  if (overrides.empty()) t_types.defs.emplace(type, shared);
  return shared;
}

}  // namespace

std::expected<TypeModel, std::string> TypeModel::parse(ByteView debug) {
  auto section = dwarf::Section::parse(debug);
  if (!section) return std::unexpected(section.error());
  TypeModel m;
  m.section_ = std::move(*section);
  // The converter serves here only to build qualified names, which need the section but not
  // names_, still being filled. It refers to the local model, so it must not outlive this
  // function.
  Converter names(m);
  const auto& entries = m.section_.entries();
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.null || e.name().empty()) continue;
    switch (e.tag) {
      case dwarf::tag::kStructureType:
      case dwarf::tag::kClassType:
      case dwarf::tag::kUnionType:
      case dwarf::tag::kEnumerationType:
      // Entries are kept by index, not by pointer, so the list stays valid when the model is moved
      // out.
      case dwarf::tag::kTypedef: m.names_.emplace_back(names.full_name(i), i); break;
      default: break;
    }
  }
  // Definitions (with a size, or typedefs) before declarations, then file order.
  auto rank = [&](std::uint32_t i) {
    // A typedef ranks with the sized entries because it has no size of its own, yet leads on to a
    // type that may.
    const Entry& e = entries[i];
    return (e.tag == dwarf::tag::kTypedef || e.find(dwarf::at::kByteSize)) ? 0 : 1;
  };
  // Sorting by name is what the binary searches in find and definition rely on. The sort must be
  // stable, since the file order among equals comes from nothing else.
  std::stable_sort(m.names_.begin(), m.names_.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return rank(a.second) < rank(b.second);
  });
  return m;
}

// Gives the first entry of that name, which by the sort is a typedef or a sized type whenever
// there is one. The result can still be a union, an enumeration or a bare declaration, so callers
// check the tag.
std::optional<std::uint32_t> TypeModel::find(std::string_view name) const {
  auto it = std::lower_bound(names_.begin(), names_.end(), name,
                             [](const auto& a, std::string_view n) { return a.first < n; });
  if (it == names_.end() || it->first != name) return std::nullopt;
  return it->second;
}

std::optional<std::uint32_t> TypeModel::definition(std::string_view name) const {
  const auto& entries = section_.entries();
  auto it = std::lower_bound(names_.begin(), names_.end(), name,
                             [](const auto& a, std::string_view n) { return a.first < n; });
  // Looks at every entry of the name, not just the first: a typedef ranks equal to a sized struct
  // and may come before it. With a typedef and a struct both named `Foo`, find may give the
  // typedef, while this loop goes on to the struct.
  for (; it != names_.end() && it->first == name; ++it) {
    const Entry& e = entries[it->second];
    bool structure = e.tag == dwarf::tag::kStructureType || e.tag == dwarf::tag::kClassType;
    if (structure && e.find(dwarf::at::kByteSize)) return it->second;
  }
  return std::nullopt;
}

std::expected<std::shared_ptr<const TypeModel>, std::string> types() {
  // Parsing happens once per thread; later calls share the same model until it is replaced or
  // reset.
  if (t_types.model) return t_types.model;
  // A failure is not kept: volume 1's disc may be registered after a first try.
  auto fail = [](std::string why) -> std::expected<std::shared_ptr<const TypeModel>, std::string> {
    return std::unexpected(why + " (Saltwhirl's disc is needed for the tables' layouts)");
  };
  auto handle = volume::program(0);
  if (!handle) return fail(handle.error());
  auto debug = (*handle)->section_bytes(".debug");
  if (!debug) return fail("SAL: the main executable has no .debug section");
  auto model = TypeModel::parse(*debug);
  if (!model) return fail(fmt::format("SAL: {}", model.error()));
  // Going through install() also empties the definitions, so none built from an earlier model can
  // be served with this one.
  install(std::make_shared<const TypeModel>(std::move(*model)));
  return t_types.model;
}

// Layouts already handed out stay usable, since each holds its definition by shared pointer; only
// later lookups see the new model.
void install(std::shared_ptr<const TypeModel> model) {
  t_types.model = std::move(model);
  t_types.defs.clear();
}

std::expected<Layout, std::string> struct_layout(std::string_view type, const std::vector<Override>& overrides) {
  auto model = types();
  if (!model) return std::unexpected(fmt::format("{}: manifest::groups reads the DWARF first", model.error()));
  auto index = (*model)->find(type);
  if (!index) return std::unexpected(fmt::format("no DWARF type {}", type));
  const auto& entries = (*model)->section().entries();
  // A typedef of a struct names the struct: `typedef struct {...} STREAMDATA;`.
  Converter conv(**model);
  for (int guard = 0; entries[*index].tag == dwarf::tag::kTypedef; ++guard) {
    auto target = type_of(entries[*index]);
    // A typedef of a pointer, a const type or a fundamental type names no row, so it is refused
    // here. The guard also ends a ring of typedefs.
    if (guard > kMaxDepth || !target || target->fundamental || !target->mods.empty())
      return std::unexpected(fmt::format("no DWARF type {}", type));
    auto next = (*model)->section().index_at(target->ref);
    if (!next) return std::unexpected(fmt::format("DWARF: a reference to 0x{:x} outside the section", target->ref));
    index = next;
  }
  auto tag = entries[*index].tag;
  if (tag != dwarf::tag::kStructureType && tag != dwarf::tag::kClassType)
    return std::unexpected(fmt::format("no DWARF type {}", type));
  // A struct only declared here, and defined nowhere, has no members to read.
  index = conv.defined(*index);
  if (!index) return std::unexpected(fmt::format("no DWARF type {}", type));
  std::vector<const Override*> list;
  // These point into the caller's vector, which lives through the call below; struct_def copies
  // the layouts it uses.
  for (const auto& o : overrides) list.push_back(&o);
  // Passes on the name as asked, so a layout requested through a typedef carries the typedef's
  // name and can be matched to a console row of that name.
  auto def = conv.struct_def(*index, std::string(type), list, 0);
  if (!def) return std::unexpected(def.error());
  return Layout(form::RowStruct{*def});
}

std::string snake_case(std::string_view name) {
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (upper(c) && i > 0) {
      char prev = name[i - 1];
      // Marks the last capital of a run as the start of a new word: `HPMax` becomes `hp_max`,
      // because M follows a capital and precedes a small letter. In `msgID` the D ends the name,
      // so the result is `msg_id`.
      bool run_ends = upper(prev) && i + 1 < name.size() && lower(name[i + 1]);
      // A digit also ends a word, so `pos2X` becomes `pos2_x`. After an underscore none of the
      // three cases holds, and `m_Pos` becomes `m_pos` without a second one.
      if (lower(prev) || digit(prev) || run_ends) out.push_back('_');
    }
    out.push_back(upper(c) ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

}  // namespace tovel::dtype

namespace tovel::manifest {

Layout dwarf_row(std::string_view type, const std::vector<dtype::Override>& overrides) {
  auto layout = dtype::struct_layout(type, overrides);
  // Relies on fatal() not returning, because the next line dereferences the result. Callers that
  // can handle an error should use struct_layout instead.
  if (!layout) fatal(layout.error());
  return std::move(*layout);
}

// The override replaces the layout of `str` alone; its offset, and the other members, still come
// from the DWARF. If the struct had no such member, the call would end in fatal().
Layout ev_msg_data_rows() { return dwarf_row("qrEvMsgData", {{"str", Layout::opt_ptr(form::PackedTexts{3})}}); }

// The outer row is written by hand, with its offsets fixed here; the DWARF is asked only for the
// rows it points to. The console type must therefore exist there, or dwarf_row stops the program.
Layout named_rows(std::string row_type, std::string_view console_type, std::string doc) {
  return form::RowStruct::make(std::move(row_type), 0,
                               {RowMember{"name", 0, Layout::text()}, RowMember{"va", 4, Layout::int_of(IntKind::U32)},
                                RowMember{"rows", 8, Layout::rows_fixed(manifest::dwarf_row(console_type), 0)}},
                               std::move(doc));
}

}  // namespace tovel::manifest
