// The combat event's optional variants, copied, moved, destroyed and compared here once.
#include "tovel/world/combat.h"

namespace tovel::world {

template <class T>
HeldOptional<T>::HeldOptional(const std::optional<T>& o) : std::optional<T>(o) {}
template <class T>
HeldOptional<T>::HeldOptional(std::optional<T>&& o) noexcept : std::optional<T>(std::move(o)) {}
// The cast to the base has std::optional's own copy constructor chosen; the derived type itself
// could otherwise match its converting constructor from a value.
template <class T>
HeldOptional<T>::HeldOptional(const HeldOptional& o) : std::optional<T>(static_cast<const std::optional<T>&>(o)) {}
template <class T>
HeldOptional<T>::HeldOptional(HeldOptional&& o) noexcept : std::optional<T>(static_cast<std::optional<T>&&>(o)) {}
template <class T>
HeldOptional<T>& HeldOptional<T>::operator=(const HeldOptional& o) {
  std::optional<T>::operator=(static_cast<const std::optional<T>&>(o));
  return *this;
}
template <class T>
HeldOptional<T>& HeldOptional<T>::operator=(HeldOptional&& o) noexcept {
  std::optional<T>::operator=(static_cast<std::optional<T>&&>(o));
  return *this;
}
template <class T>
HeldOptional<T>::~HeldOptional() = default;
template <class T>
bool HeldOptional<T>::operator==(const HeldOptional& o) const {
  // Compared as bases, since comparing two HeldOptionals here would call this operator again.
  return static_cast<const std::optional<T>&>(*this) == static_cast<const std::optional<T>&>(o);
}

// The members above are templates defined in a source file, so other sources link only against the
// types instantiated here; another T needs its own line.
template struct HeldOptional<battle::BattleNote>;
template struct HeldOptional<battle::BattleCommand>;

}  // namespace tovel::world
