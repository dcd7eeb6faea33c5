/*
 * Keeps current_ from being null after take or put: without an owned cast it points to the shared
 * NoCast.
 */
#include "tovel/world/cast.h"

namespace tovel::world {

NoCast& NoCast::shared() {
  static NoCast none;
  return none;
}

std::unique_ptr<Cast> CastHolder::take() {
  current_ = &NoCast::shared();
  return std::move(owned_);
}

void CastHolder::put(std::unique_ptr<Cast> cast) {
  owned_ = std::move(cast);
  current_ = owned_ ? owned_.get() : &NoCast::shared();
}

}  // namespace tovel::world
