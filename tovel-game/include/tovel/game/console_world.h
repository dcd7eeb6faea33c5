#pragma once
// The debug console's four commands on the world of the current area: heal the party,
// fell the foes before it, break every protect, and give experience. Each answers how
// many characters it changed, and writes only through the world's own records and
// operations.
#include <cstdint>

namespace tovel {

struct AreaScene;

// Every listed party character still standing back to full HP and SP.
std::uint64_t heal_party(AreaScene& scene);
// Status 1 with 9999 on every active slot of the party's side, the player as the source;
// 0 without a player.
std::uint64_t fell_foes(AreaScene& scene);
// Every listed slot with a shared parameter block gets its protect word 0x07080000 and
// the two protect notices.
std::uint64_t break_protects(AreaScene& scene);
// The amount added to each listed member's own experience, held to -32768..32767.
std::uint64_t give_exp(AreaScene& scene, std::int32_t amount);

}  // namespace tovel
