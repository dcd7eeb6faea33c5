#pragma once
// The digest a system state gives of itself for a fight's per-frame hash: FNV-1a over
// every value it compares, each integer widened to 64 bits in little-endian order, so two
// runs of the same fight agree on every machine. Lists hash their length first, absent
// values a zero byte, so neighbouring values cannot run into each other.
#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

struct Boss;
struct BossPart;
struct BossSystem;
struct Motion;
struct Tween;
struct FadeRamp;
struct FadeRecord;
template <class EntryState>
struct SubBoss;
namespace boss {
struct ObjectRef;
struct LentPart;
struct LentParts;
}  // namespace boss

class StateHash {
 public:
  void byte(std::uint8_t b) {
    hash_ ^= b;
    hash_ *= 0x100000001B3ull;
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  template <class... Ts>
  StateHash& add(const Ts&... values);
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

template <class T>
requires std::is_integral_v<T> || std::is_enum_v<T>
void hash_value(StateHash& h, T v) {
  if constexpr (std::is_signed_v<T>) {
    h.u64(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
  } else {
    h.u64(static_cast<std::uint64_t>(v));
  }
}
void hash_value(StateHash& h, const ps2f::Vec4& v);
void hash_value(StateHash& h, const ps2f::Mat4& m);
void hash_value(StateHash& h, const std::string& s);
void hash_value(StateHash& h, const Motion& m);
void hash_value(StateHash& h, const Tween& t);
void hash_value(StateHash& h, const FadeRamp& r);
void hash_value(StateHash& h, const FadeRecord& r);
// A body by what a fight's hash follows of it: its acting state, its frame outputs and
// its systems, their owned states digested in turn. Its pool and lists are left out.
void hash_value(StateHash& h, const Boss& b);
void hash_value(StateHash& h, const BossPart& p);
void hash_value(StateHash& h, const BossSystem& s);
namespace boss {
void hash_value(StateHash& h, const ObjectRef& r);
void hash_value(StateHash& h, const LentPart& p);
void hash_value(StateHash& h, const LentParts& p);
}  // namespace boss
template <class T>
void hash_value(StateHash& h, const std::optional<T>& v);
template <class T>
void hash_value(StateHash& h, const std::vector<T>& v);
template <class T, std::size_t N>
void hash_value(StateHash& h, const std::array<T, N>& v);
template <class A, class B>
void hash_value(StateHash& h, const std::pair<A, B>& v);
template <class EntryState>
void hash_value(StateHash& h, const SubBoss<EntryState>& s);

template <class T>
void hash_value(StateHash& h, const std::optional<T>& v) {
  h.byte(v ? 1 : 0);
  if (v) hash_value(h, *v);
}
template <class T>
void hash_value(StateHash& h, const std::vector<T>& v) {
  h.u64(v.size());
  for (const T& e : v) hash_value(h, e);
}
template <class T, std::size_t N>
void hash_value(StateHash& h, const std::array<T, N>& v) {
  for (const T& e : v) hash_value(h, e);
}
template <class A, class B>
void hash_value(StateHash& h, const std::pair<A, B>& v) {
  hash_value(h, v.first);
  hash_value(h, v.second);
}
template <class EntryState>
void hash_value(StateHash& h, const SubBoss<EntryState>& s) {
  hash_value(h, s.body);
  hash_value(h, s.state);
  hash_value(h, s.word);
}

template <class... Ts>
StateHash& StateHash::add(const Ts&... values) {
  (hash_value(*this, values), ...);
  return *this;
}

}  // namespace tovel::battle
