#pragma once
// The tables of the symbol passes whose walk order decides a result, and the five section
// labels of an executable. Hash maps are seeded differently on every run; a pass that
// walks one of these sees its keys in the order they first went in, so the carried list
// and the report come out the same every time.
//
//   tovel::syms::InsertionOrderedMap<std::pair<std::string_view, std::string>, std::uint32_t> va;
//   va.insert({"main", "qrInit"}, 0x00100000);
//   va.walk([](const auto& key, std::uint32_t address) { ... });
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovel/data/fatal.h"

namespace tovel::syms {

// Hashes a key of any parts: pairs and tuples combine their parts' std::hash.
template <class K>
struct KeyHash {
  std::size_t operator()(const K& k) const { return std::hash<K>{}(k); }
};
namespace detail {
inline void mix(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2); }
}  // namespace detail
template <class... Parts>
struct KeyHash<std::tuple<Parts...>> {
  std::size_t operator()(const std::tuple<Parts...>& k) const {
    std::size_t seed = 0;
    std::apply([&](const auto&... p) { (detail::mix(seed, KeyHash<std::decay_t<decltype(p)>>{}(p)), ...); }, k);
    return seed;
  }
};
template <class A, class B>
struct KeyHash<std::pair<A, B>> {
  std::size_t operator()(const std::pair<A, B>& k) const {
    std::size_t seed = KeyHash<A>{}(k.first);
    detail::mix(seed, KeyHash<B>{}(k.second));
    return seed;
  }
};

// A hash map walked in first-insertion order. Replacing a value keeps the key's place;
// removing a key keeps the others' order. Removal leaves a gap in the order that later
// insertions compact away, so every operation stays constant time on average.
template <class K, class V, class Hash = KeyHash<K>>
class InsertionOrderedMap {
 public:
  // Sets the key's value; a new key goes to the end of the order.
  void insert(const K& key, V value) {
    if (auto it = entries_.find(key); it != entries_.end()) {
      it->second.value = std::move(value);
      return;
    }
    entries_.emplace(key, Entry{order_.size(), std::move(value)});
    order_.emplace_back(key);
  }

  bool contains(const K& key) const { return entries_.contains(key); }

  const V* get(const K& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second.value;
  }
  V* get(const K& key) {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second.value;
  }
  // The value of a key the caller put there itself: missing, it is a broken invariant.
  const V& at(const K& key) const {
    const V* v = get(key);
    if (!v) fatal("no entry found for key");
    return *v;
  }

  // The value for update; an absent key goes to the end of the order with an empty value.
  V& get_or_insert_empty(const K& key) {
    if (auto it = entries_.find(key); it != entries_.end()) return it->second.value;
    auto it = entries_.emplace(key, Entry{order_.size(), V{}}).first;
    order_.emplace_back(key);
    return it->second.value;
  }

  std::optional<V> remove(const K& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    std::optional<V> out(std::move(it->second.value));
    order_[it->second.position].reset();
    entries_.erase(it);
    if (++gaps_ > 16 && gaps_ > entries_.size()) compact();
    return out;
  }

  // Calls f(key, value) for every key in order.
  template <class F>
  void walk(F&& f) const {
    for (const std::optional<K>& key : order_) {
      if (!key) continue;
      auto it = entries_.find(*key);
      if (it == entries_.end()) fatal("no entry found for key");
      f(*key, it->second.value);
    }
  }
  template <class F>
  void walk(F&& f) {
    for (const std::optional<K>& key : order_) {
      if (!key) continue;
      auto it = entries_.find(*key);
      if (it == entries_.end()) fatal("no entry found for key");
      f(*key, it->second.value);
    }
  }

  // The keys in order.
  std::vector<K> keys() const {
    std::vector<K> out;
    out.reserve(entries_.size());
    walk([&](const K& k, const V&) { out.push_back(k); });
    return out;
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    std::size_t position;  // in order_
    V value;
  };

  void compact() {
    std::size_t kept = 0;
    for (std::optional<K>& key : order_) {
      if (!key) continue;
      auto it = entries_.find(*key);
      if (it == entries_.end()) fatal("no entry found for key");
      it->second.position = kept;
      if (&order_[kept] != &key) order_[kept] = std::move(key);
      ++kept;
    }
    order_.resize(kept);
    gaps_ = 0;
  }

  std::vector<std::optional<K>> order_;
  std::unordered_map<K, Entry, Hash> entries_;
  std::size_t gaps_ = 0;
};

// The label equal to the text: "main", "gcmn", "demo", "desktop" or "toppage". Any other
// text stops the process: the callers only ever pass labels they took from a program.
std::string_view known_section(std::string_view text);

// One whole line straight to standard error in one write, so that lines of other threads
// never cut into it: the recovery's reports have fixed texts, and standard output carries
// the build job's wire lines.
void error_line(std::string_view line);

}  // namespace tovel::syms
