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

// Where a compared value lies: a chain of members and elements up to the record compared.
// The path is spelled only once a difference is found, so a walk that agrees builds no
// text, and each member's step compiles to a few stores instead of string joins.
struct Where {
  const Where* up = nullptr;
  const char* name = nullptr;  // a member's name; none for an element
  std::size_t index = 0;
};

inline std::string spelled(const Where* at, const std::string& root) {
  std::vector<const Where*> chain;
  for (; at != nullptr; at = at->up) chain.push_back(at);
  std::string out = root;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->name == nullptr) {
      out += "[" + std::to_string((*it)->index) + "]";
    } else {
      if (!out.empty()) out += ".";
      out += (*it)->name;
    }
  }
  return out;
}

// The first difference found, spelled: the path and what is said of it.
struct Found {
  const std::string& root;
  std::optional<std::string> text;
  bool set(const Where* at, std::string_view note = {}) {
    text = spelled(at, root);
    *text += note;
    return true;
  }
};

template <class T>
bool differ(const T& a, const T& b, const Where* at, Found& found);

template <class List>
bool elements(const List& a, const List& b, const Where* at, Found& found) {
  if (a.size() != b.size())
    return found.set(at, " (" + std::to_string(a.size()) + " against " + std::to_string(b.size()) + ")");
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Where element{at, nullptr, i};
    if (differ(a[i], b[i], &element, found)) return true;
  }
  return false;
}

template <class T>
bool differ(const T& a, const T& b, const Where* at, Found& found) {
  if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<std::uint32_t>(a) != std::bit_cast<std::uint32_t>(b) && found.set(at);
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string_view>) {
    return a != b && found.set(at);
  } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
    return elements(a, b, at, found);
  } else if constexpr (IsOptional<T>::value) {
    if (a.has_value() != b.has_value())
      return found.set(at, a ? " (present against absent)" : " (absent against present)");
    return a && differ(*a, *b, at, found);
  } else {
    // A record: its members in order, b's visited beside a's (the visitors only read).
    std::vector<const void*> left;
    const_cast<T&>(a).each([&](const char*, auto& m) { left.push_back(&m); });
    bool differs = false;
    std::size_t i = 0;
    const_cast<T&>(b).each([&](const char* name, auto& m) {
      using M = std::remove_cvref_t<decltype(m)>;
      const Where member{at, name, 0};
      if (!differs) differs = differ(*static_cast<const M*>(left[i]), m, &member, found);
      ++i;
    });
    return differs;
  }
}

}  // namespace record_compare

template <class T>
std::optional<std::string> first_difference(const T& a, const T& b, const std::string& path) {
  record_compare::Found found{path, std::nullopt};
  record_compare::differ(a, b, nullptr, found);
  return std::move(found.text);
}

}  // namespace tovel::test
