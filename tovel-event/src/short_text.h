#pragma once
// Whole-word compares of keywords and keys, which are a few bytes long and differ in
// length from line to line: up to 16 bytes take two overlapping loads a side and no loop,
// so no length costs a mispredicted loop exit.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tovel::event::detail {

template <typename Word>
inline Word load_bytes(const char* at) {
  Word w;
  std::memcpy(&w, at, sizeof w);
  return w;
}

[[gnu::always_inline]] inline bool same_bytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  const std::size_t n = a.size();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (load_bytes<std::uint64_t>(x + i) != load_bytes<std::uint64_t>(y + i)) return false;
    return load_bytes<std::uint64_t>(x + n - 8) == load_bytes<std::uint64_t>(y + n - 8);
  }
  if (n >= 4)
    return ((load_bytes<std::uint32_t>(x) ^ load_bytes<std::uint32_t>(y)) |
            (load_bytes<std::uint32_t>(x + n - 4) ^ load_bytes<std::uint32_t>(y + n - 4))) == 0;
  if (n == 0) return true;
  return ((x[0] ^ y[0]) | (x[n / 2] ^ y[n / 2]) | (x[n - 1] ^ y[n - 1])) == 0;
}

}  // namespace tovel::event::detail
