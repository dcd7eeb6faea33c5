#pragma once
// A visitor made of lambdas, one per alternative of the variant it visits.

namespace tovel {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace tovel
