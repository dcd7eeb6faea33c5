#pragma once
// What reading a table out of a console program yields, before it is written into a
// table file: nothing, an integer, raw bytes (a text stays in the console's Shift-JIS
// until it is written) or a list of values.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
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

  Value() = default;
  static Value none() { return Value(); }
  static Value integer(Int128 v) { return Value(Store(std::in_place_index<1>, Wide::of(v))); }
  static Value bytes(Bytes b) { return Value(Store(std::in_place_index<2>, std::move(b))); }
  // A text's bytes, as written in the source (tests and fixed values).
  static Value text(std::string_view t) { return bytes(Bytes(t.begin(), t.end())); }
  static Value list(List items) { return Value(Store(std::in_place_index<3>, std::move(items))); }

  bool is_none() const { return store_.index() == 0; }
  bool is_int() const { return store_.index() == 1; }
  bool is_bytes() const { return store_.index() == 2; }
  bool is_list() const { return store_.index() == 3; }

  // The accessors are for values known to be of that kind; the wrong kind is a broken
  // invariant ("not a number: ...") and stops the process.
  Int128 as_int() const;
  const Bytes& as_bytes() const;
  const List& as_list() const;
  List& as_list();

  // Deep equality: lists compare element by element.
  bool operator==(const Value& other) const { return store_ == other.store_; }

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
  using Store = std::variant<std::monostate, Wide, Bytes, List>;
  explicit Value(Store s) : store_(std::move(s)) {}
  Store store_;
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
