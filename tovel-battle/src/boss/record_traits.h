#pragma once
// What kind of value a command field is, for the code that walks a record's fields (the
// printer, and the tests that change one field at a time).
#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

namespace tovel::battle::record_traits {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsByteArray : std::false_type {};
template <std::size_t N>
struct IsByteArray<std::array<std::uint8_t, N>> : std::true_type {};

}  // namespace tovel::battle::record_traits
