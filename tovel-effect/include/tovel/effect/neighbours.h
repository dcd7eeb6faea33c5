#pragma once
// The parts of an effect world whose code arrives with later kinds: the thunder slots
// and the boss effects' state. Each is its own empty
// record until then, so the worlds already hold them in their places and their passes
// have somewhere to go.
#include <cstdint>

namespace tovel::effect {

struct ThunderSlot {};
struct BossState {};

}  // namespace tovel::effect
