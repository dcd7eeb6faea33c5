#pragma once
// The boss generator tables as the boss code names them: every row and force field under
// the address it had in the second volume, whichever volume is running.
#include <cstdint>

namespace tovel {
struct Effect;
}

namespace tovel::effect {

struct BossGenerators;

namespace boss {

// The group's 27 boss tables (the seed-shot smoke table is read but never entered): row n
// under its table's first id + 56 n, force field n under the first field id + 32 n. A
// later table's rows replace an earlier one's under the same id.
BossGenerators boss_tables(const Effect& group, std::uint8_t volume);

}  // namespace boss
}  // namespace tovel::effect
