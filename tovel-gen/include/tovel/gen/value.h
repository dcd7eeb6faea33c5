#pragma once
// What reading a table out of a console program yields, before it is written into a
// table file: nothing, an integer, raw bytes (a text stays in the console's Shift-JIS
// until it is written) or a list of values.
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

namespace tovel {

// The integer kinds of table values, with their widths in PS2 memory and in the file.
enum class IntKind : std::uint8_t { U8, I8, U16, I16, U32, I32, U64 };

constexpr unsigned width(IntKind kind) {
  switch (kind) {
    case IntKind::U8:
    case IntKind::I8: return 1;
    case IntKind::U16:
    case IntKind::I16: return 2;
    case IntKind::U32:
    case IntKind::I32: return 4;
    case IntKind::U64: return 8;
  }
  return 0;
}
constexpr bool is_signed(IntKind kind) {
  return kind == IntKind::I8 || kind == IntKind::I16 || kind == IntKind::I32;
}
std::string_view name(IntKind kind);

// Wide enough for every kind: signed kinds sign-extended, unsigned zero-extended.
using Int128 = __int128;

// The integer of the given kind held by the low bytes of a raw word.
constexpr Int128 int_of_kind(std::uint64_t raw, IntKind kind) {
  switch (kind) {
    case IntKind::U8: return static_cast<std::uint8_t>(raw);
    case IntKind::I8: return static_cast<std::int8_t>(static_cast<std::uint8_t>(raw));
    case IntKind::U16: return static_cast<std::uint16_t>(raw);
    case IntKind::I16: return static_cast<std::int16_t>(static_cast<std::uint16_t>(raw));
    case IntKind::U32: return static_cast<std::uint32_t>(raw);
    case IntKind::I32: return static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
    case IntKind::U64: return raw;
  }
  return 0;
}

std::string to_string(Int128 value);

class Value {
 public:
  using Bytes = std::vector<std::uint8_t>;
  using List = std::vector<Value>;

  Value() noexcept {}
  Value(const Value& o) : tag_(o.tag_) { construct_from(o); }
  [[gnu::always_inline]] Value(Value&& o) noexcept : tag_(o.tag_) { construct_from(std::move(o)); }
  Value& operator=(const Value& o) {
    if (this != &o) *this = Value(o);
    return *this;
  }
  // The source may live inside this value (a list element): it is taken out first.
  Value& operator=(Value&& o) noexcept {
    if (this != &o) {
      Value taken(std::move(o));
      destroy();
      tag_ = taken.tag_;
      construct_from(std::move(taken));
    }
    return *this;
  }
  [[gnu::always_inline]] ~Value() { destroy(); }

  static Value none() { return Value(); }
  static Value integer(Int128 v) {
    Value out;
    out.tag_ = Tag::Int;
    out.wide_ = Wide::of(v);
    return out;
  }
  static Value bytes(Bytes b) {
    Value out;
    new (&out.bytes_) Bytes(std::move(b));
    out.tag_ = Tag::Bytes;
    return out;
  }
  // A text's bytes, as written in the source (tests and fixed values).
  static Value text(std::string_view t) { return bytes(Bytes(t.begin(), t.end())); }
  static Value list(List items) {
    Value out;
    new (&out.list_) List(std::move(items));
    out.tag_ = Tag::List;
    return out;
  }

  bool is_none() const { return tag_ == Tag::None; }
  bool is_int() const { return tag_ == Tag::Int; }
  bool is_bytes() const { return tag_ == Tag::Bytes; }
  bool is_list() const { return tag_ == Tag::List; }

  // The accessors are for values known to be of that kind; the wrong kind is a broken
  // invariant ("not a number: ...") and stops the process.
  Int128 as_int() const {
    if (tag_ != Tag::Int) wrong_kind("not a number: ");
    return wide_.get();
  }
  const Bytes& as_bytes() const {
    if (tag_ != Tag::Bytes) wrong_kind("not text: ");
    return bytes_;
  }
  const List& as_list() const {
    if (tag_ != Tag::List) wrong_kind("not a list: ");
    return list_;
  }
  List& as_list() {
    if (tag_ != Tag::List) wrong_kind("not a list: ");
    return list_;
  }

  // Deep equality: lists compare element by element.
  bool operator==(const Value& other) const {
    if (tag_ != other.tag_) return false;
    switch (tag_) {
      case Tag::None: return true;
      case Tag::Int: return wide_ == other.wide_;
      case Tag::Bytes: return bytes_ == other.bytes_;
      case Tag::List: return list_ == other.list_;
    }
    return false;
  }

  // The debug form used in messages: None, Int(5), Bytes([65, 66]), List([...]).
  std::string debug() const;

 private:
  // The integer as two 64-bit halves: a 16-byte-aligned __int128 would make every value
  // 48 bytes instead of 32, and tables hold hundreds of thousands of them.
  struct Wide {
    std::uint64_t lo;
    std::uint64_t hi;
    static constexpr Wide of(Int128 v) {
      const auto u = static_cast<unsigned __int128>(v);
      return {static_cast<std::uint64_t>(u), static_cast<std::uint64_t>(u >> 64)};
    }
    constexpr Int128 get() const {
      return static_cast<Int128>((static_cast<unsigned __int128>(hi) << 64) | lo);
    }
    bool operator==(const Wide&) const = default;
  };
  // A plain tagged union rather than a std::variant: moving and destroying a value is
  // then a switch the compiler inlines, which tables of many rows do millions of times.
  enum class Tag : std::uint8_t { None, Int, Bytes, List };

  // Constructs this value's member of kind tag_ from the same member of o.
  template <class V>
  [[gnu::always_inline]] void construct_from(V&& o) {
    switch (tag_) {
      case Tag::None: break;
      case Tag::Int: wide_ = o.wide_; break;
      case Tag::Bytes: new (&bytes_) Bytes(std::forward<V>(o).bytes_); break;
      case Tag::List: new (&list_) List(std::forward<V>(o).list_); break;
    }
  }
  [[gnu::always_inline]] void destroy() noexcept {
    if (tag_ >= Tag::Bytes) destroy_owned();
    tag_ = Tag::None;
  }
  void destroy_owned() noexcept;
  [[noreturn]] void wrong_kind(const char* what) const;

  union {
    Wide wide_;
    Bytes bytes_;
    List list_;
  };
  Tag tag_ = Tag::None;
};

}  // namespace tovel

template <>
struct fmt::formatter<tovel::Value> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  template <class Ctx>
  auto format(const tovel::Value& v, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}", v.debug());
  }
};
