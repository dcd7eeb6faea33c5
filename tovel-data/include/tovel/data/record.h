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
  static std::vector<T> read(TableReader& r) { return r.vec([](TableReader& r) { return read_member<T>(r); }); }
  static std::string shape() { return "list(" + member_shape<T>() + ")"; }
};

template <class T>
struct MemberRule<std::optional<T>> {
  static std::optional<T> read(TableReader& r) { return r.option([](TableReader& r) { return read_member<T>(r); }); }
  static std::string shape() { return "opt(" + member_shape<T>() + ")"; }
};

template <class T, std::size_t N>
struct MemberRule<std::array<T, N>> {
  static std::array<T, N> read(TableReader& r) { return r.array<N>([](TableReader& r) { return read_member<T>(r); }); }
  static std::string shape() { return "array" + std::to_string(N) + "(" + member_shape<T>() + ")"; }
};

// A record: its members in declaration order.
template <class T>
  requires requires(T& t) { t.each([](const char*, auto&) {}); }
struct MemberRule<T> {
  static T read(TableReader& r) {
    T t{};
    t.each([&](const char*, auto& member) { member = read_member<std::remove_cvref_t<decltype(member)>>(r); });
    return t;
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
