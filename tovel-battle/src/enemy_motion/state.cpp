// A foe's state as the spawn leaves it before its row's values are read.
#include "tovel/battle/enemy_motion.h"

namespace tovel::battle {

EnemyState::EnemyState() noexcept = default;
EnemyState::EnemyState(const EnemyState&) = default;
EnemyState::EnemyState(EnemyState&&) noexcept = default;
EnemyState& EnemyState::operator=(const EnemyState&) = default;
EnemyState& EnemyState::operator=(EnemyState&&) noexcept = default;
EnemyState::~EnemyState() = default;
bool EnemyState::operator==(const EnemyState&) const = default;

EnemyState EnemyState::at_spawn(const FoeSpawn& spawn) {
  EnemyState s;
  s.tag = 0;
  s.spawn = spawn;
  s.home = spawn.position;
  s.home_pose = spawn.pose;
  s.rest_pose = spawn.pose;
  s.heading = spawn.pose.z;
  s.aim_heading = spawn.pose.z;
  s.row = spawn.row;
  s.kind = spawn.row;
  s.spawn_tag = spawn.tag;
  return s;
}

}  // namespace tovel::battle
