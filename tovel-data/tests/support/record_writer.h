#pragma once
// A table store record written back to the bytes of its group file, member by member
// through its visitor: the reading rules of record.h run backwards. Tests build a
// synthetic group in code and hand its bytes to the store in place of a disc's.
//
//   Mail mail{.mails = {...}};
//   files[{0, store::Group::Mail}] = test::record_bytes(mail);
#include <bit>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "record_compare.h"
#include "tovel/data/battle_rows.h"

namespace tovel::test {

namespace record_writer {

inline void number(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

template <class T>
void member(std::vector<std::uint8_t>& out, const T& v) {
  using namespace record_compare;
  if constexpr (std::is_same_v<T, float>) {
    number(out, std::bit_cast<std::uint32_t>(v), 4);
  } else if constexpr (std::is_same_v<T, bool>) {
    out.push_back(v ? 1 : 0);
  } else if constexpr (std::is_integral_v<T>) {
    number(out, static_cast<std::uint64_t>(v), sizeof(T));
  } else if constexpr (std::is_same_v<T, EntryFunc>) {
    member(out, entry_func_name(v));  // the store reads an entry's kind by its name
  } else if constexpr (std::is_same_v<T, std::string_view>) {
    number(out, v.size(), 4);
    out.insert(out.end(), v.begin(), v.end());
  } else if constexpr (IsVector<T>::value) {
    number(out, v.size(), 4);
    for (const auto& e : v) member(out, e);
  } else if constexpr (IsArray<T>::value) {
    for (const auto& e : v) member(out, e);
  } else if constexpr (IsOptional<T>::value) {
    out.push_back(v ? 1 : 0);
    if (v) member(out, *v);
  } else {
    // A record: its members in declaration order (the visitor only reads).
    const_cast<T&>(v).each([&](const char*, auto& m) { member(out, m); });
  }
}

}  // namespace record_writer

// The group file bytes the store reads back as `record`. Texts are written as they are:
// a test that wants the store's "not UTF-8" stop can write one.
template <class T>
std::vector<std::uint8_t> record_bytes(const T& record) {
  std::vector<std::uint8_t> out;
  record_writer::member(out, record);
  return out;
}

}  // namespace tovel::test
