#pragma once
// The world's services for battle code. Battle code reaches the world only through this
// interface; world combat implements it.
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

class BattleWorld {
 public:
  // A world point in the battle frame (the field's wrapped frame).
  virtual ps2f::Vec4 to_frame(const ps2f::Vec4& point) const = 0;

 protected:
  ~BattleWorld() = default;
};

}  // namespace tovel::battle
