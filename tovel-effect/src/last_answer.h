#pragma once
// The last answer of a pure function of a few values, for the thousands of particles and
// sprites a frame whose neighbours mostly share those values: kept per thread by its user.
#include <tuple>

namespace tovel::effect {

template <typename R, typename... K>
struct LastAnswer {
  bool valid = false;
  std::tuple<K...> key{};
  R value{};

  // f() for these keys, worked out again only when they differ from the last ones.
  template <typename F>
  const R& of(F f, const K&... k) {
    if (!valid || key != std::tie(k...)) {
      value = f();
      key = {k...};
      valid = true;
    }
    return value;
  }
};

}  // namespace tovel::effect
