#pragma once
// Two table store records compared member by member through their visitors: the path of
// the first member that differs ("events[2].main.jp[0]"), or nothing when they agree.
// Floats compare by their bits, so a NaN read twice is the same value.
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tovel/data/record.h"

namespace tovel::test {

template <class T>
std::optional<std::string> first_difference(const T& a, const T& b, const std::string& path = {});

namespace record_compare {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

template <class List>
std::optional<std::string> elements(const List& a, const List& b, const std::string& path) {
  if (a.size() != b.size()) return path + " (" + std::to_string(a.size()) + " against " + std::to_string(b.size()) + ")";
  for (std::size_t i = 0; i < a.size(); ++i)
    if (auto d = first_difference(a[i], b[i], path + "[" + std::to_string(i) + "]")) return d;
  return std::nullopt;
}

}  // namespace record_compare

template <class T>
std::optional<std::string> first_difference(const T& a, const T& b, const std::string& path) {
  using namespace record_compare;
  if constexpr (std::is_same_v<T, float>) {
    if (std::bit_cast<std::uint32_t>(a) != std::bit_cast<std::uint32_t>(b)) return path;
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string_view>) {
    if (a != b) return path;
  } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
    return elements(a, b, path);
  } else if constexpr (IsOptional<T>::value) {
    if (a.has_value() != b.has_value()) return path + (a ? " (present against absent)" : " (absent against present)");
    if (a) return first_difference(*a, *b, path);
  } else {
    // A record: its members in order, b's visited beside a's (the visitors only read).
    std::vector<const void*> left;
    const_cast<T&>(a).each([&](const char*, auto& m) { left.push_back(&m); });
    std::optional<std::string> found;
    std::size_t i = 0;
    const_cast<T&>(b).each([&](const char* name, auto& m) {
      using M = std::remove_cvref_t<decltype(m)>;
      if (!found) found = first_difference(*static_cast<const M*>(left[i]), m, path.empty() ? name : path + "." + name);
      ++i;
    });
    return found;
  }
  return std::nullopt;
}

}  // namespace tovel::test
