#pragma once
// A table store record declared once, as a member list: the list gives the struct, its
// reader (every member read in order by its type's reading rule) and a visitor over the
// members, with which tests hold each member's shape against the manifest's layout.
//
//   #define TOVEL_TOWN_CARD(X) X(std::string_view, name) X(std::string_view, sub)
//   TOVEL_STORE_RECORD(TownCard, TOVEL_TOWN_CARD)
//
// Reading rules by member type: std::string_view a text; the integer types their own
// width; float its four bytes; std::vector<T> a u32 count and the elements; std::optional<T> a presence byte
// and the value; std::array<T, N> N elements with no count; a record its members in order.
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tovel/data/table_reader.h"

namespace tovel::store {

template <class T>
struct MemberRule;

// Reads the member into `out`, as `out = read_member<T>(r)` would. A rule with a
// `read_into` of its own fills the member where it stays: a record's rows, their records
// and their lists are built in place, with no temporary moved in and destroyed.
template <class T>
void read_member_into(TableReader& r, T& out) {
  if constexpr (requires { MemberRule<T>::read_into(r, out); })
    MemberRule<T>::read_into(r, out);
  else
    out = MemberRule<T>::read(r);
}
template <class T>
T read_member(TableReader& r) {
  return MemberRule<T>::read(r);
}
// What a member of the type is in a table file: "text", "u8" to "u64", "i8" to "i64",
// "f32", "list(T)", "opt(T)", "arrayN(T)", "{a,b}" for a record.
template <class T>
std::string member_shape() {
  return MemberRule<T>::shape();
}

// A member whose file bytes are its bytes in memory: a number other than bool (whose
// rule turns any nonzero byte into true), or a fixed array of them, on a little-endian
// machine. Rows of such members are copied at once instead of number by number.
template <class T>
inline constexpr bool kFlatMember = std::endian::native == std::endian::little &&
                                    ((std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_same_v<T, float>);
template <class T, std::size_t N>
inline constexpr bool kFlatMember<std::array<T, N>> = kFlatMember<T> && sizeof(std::array<T, N>) == N * sizeof(T);

template <>
struct MemberRule<std::string_view> {
  static std::string_view read(TableReader& r) { return r.text(); }
  static std::string shape() { return "text"; }
};

template <class T>
  requires std::is_integral_v<T>
struct MemberRule<T> {
  static T read(TableReader& r) {
    if constexpr (sizeof(T) == 1) return static_cast<T>(r.u8());
    else if constexpr (sizeof(T) == 2) return static_cast<T>(r.u16());
    else if constexpr (sizeof(T) == 4) return static_cast<T>(r.u32());
    else return static_cast<T>(r.u64());
  }
  static std::string shape() { return (std::is_signed_v<T> ? "i" : "u") + std::to_string(8 * sizeof(T)); }
};

// A single-precision float: the four bytes of its bits, as a table file holds them.
template <>
struct MemberRule<float> {
  static float read(TableReader& r) { return std::bit_cast<float>(r.f32()); }
  static std::string shape() { return "u32"; }
};

template <class T>
struct MemberRule<std::vector<T>> {
  static std::vector<T> read(TableReader& r) {
    std::vector<T> out;
    read_into(r, out);
    return out;
  }
  static void read_into(TableReader& r, std::vector<T>& out) {
    out.clear();
    const std::uint32_t count = r.u32();
    if constexpr (kFlatMember<T>) {
      if (count <= r.left() / sizeof(T)) {
        out.resize(count);
        r.copy_to(out.data(), std::size_t{count} * sizeof(T));
        return;
      }
      // Too few bytes for them all: row by row, to stop where the first row that no
      // longer fits begins.
    }
    r.rows_into(out, count, [](TableReader& r, T& row) { read_member_into(r, row); });
  }
  static std::string shape() { return "list(" + member_shape<T>() + ")"; }
};

template <class T>
struct MemberRule<std::optional<T>> {
  static std::optional<T> read(TableReader& r) {
    std::optional<T> out;
    read_into(r, out);
    return out;
  }
  static void read_into(TableReader& r, std::optional<T>& out) {
    if (r.u8() == 0) {
      out.reset();
      return;
    }
    read_member_into(r, out.emplace());
  }
  static std::string shape() { return "opt(" + member_shape<T>() + ")"; }
};

template <class T, std::size_t N>
struct MemberRule<std::array<T, N>> {
  static std::array<T, N> read(TableReader& r) {
    std::array<T, N> out{};
    read_into(r, out);
    return out;
  }
  static void read_into(TableReader& r, std::array<T, N>& out) {
    if constexpr (kFlatMember<T>) {
      if (N * sizeof(T) <= r.left()) {
        r.copy_to(out.data(), N * sizeof(T));
        return;
      }
    }
    for (T& v : out) read_member_into(r, v);
  }
  static std::string shape() { return "array" + std::to_string(N) + "(" + member_shape<T>() + ")"; }
};

// A record: its members in declaration order.
template <class T>
  requires requires(T& t) { t.each([](const char*, auto&) {}); }
struct MemberRule<T> {
  static T read(TableReader& r) {
    T t{};
    read_into(r, t);
    return t;
  }
  static void read_into(TableReader& r, T& t) {
    t.each([&](const char*, auto& member) { read_member_into(r, member); });
  }
  static std::string shape() {
    std::string out = "{";
    T t{};
    bool first = true;
    t.each([&](const char*, auto& member) {
      if (!first) out += ",";
      first = false;
      out += member_shape<std::remove_cvref_t<decltype(member)>>();
    });
    return out + "}";
  }
};

// The record's member names and shapes in order, for the tests that compare them with
// the manifest's fields.
template <class T>
std::vector<std::pair<std::string, std::string>> record_members() {
  std::vector<std::pair<std::string, std::string>> out;
  T t{};
  t.each([&](const char* name, auto& member) { out.emplace_back(name, member_shape<std::remove_cvref_t<decltype(member)>>()); });
  return out;
}

#define TOVEL_RECORD_MEMBER_(type, name) type name{};
#define TOVEL_RECORD_VISIT_(type, name) f(#name, name);
#define TOVEL_STORE_RECORD(Type, MEMBERS) TOVEL_STORE_RECORD_WITH(Type, MEMBERS, )
// The same with more declarations inside the struct (a row writer of the console layout).
#define TOVEL_STORE_RECORD_WITH(Type, MEMBERS, ...)                                          \
  struct Type {                                                                             \
    MEMBERS(TOVEL_RECORD_MEMBER_)                                                           \
    __VA_ARGS__                                                                             \
    template <class F>                                                                      \
    void each(F&& f) {                                                                      \
      MEMBERS(TOVEL_RECORD_VISIT_)                                                          \
    }                                                                                       \
    static Type read(::tovel::store::TableReader& r) { return ::tovel::store::read_member<Type>(r); } \
  }

}  // namespace tovel::store

// A large record's constructors, copies, moves and destructor, declared in its struct and
// made once in its group's source: inline, every unit that makes or copies one compiled
// them again, a hundred members at a time.
#define TOVEL_RECORD_APART(Type)                \
  Type();                                       \
  Type(const Type&);                            \
  Type(Type&&) noexcept;                        \
  Type& operator=(const Type&);                 \
  Type& operator=(Type&&) noexcept;             \
  ~Type();
#define TOVEL_RECORD_APART_DEFINE(Type)                   \
  Type::Type() = default;                                 \
  Type::Type(const Type&) = default;                      \
  Type::Type(Type&&) noexcept = default;                  \
  Type& Type::operator=(const Type&) = default;           \
  Type& Type::operator=(Type&&) noexcept = default;       \
  Type::~Type() = default;
