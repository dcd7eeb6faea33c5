#pragma once
// What a cut-in scene leaves running while the party is moved about: foes held still. An
// event names a kind of foe and its id; the first frame after it only arms the request,
// and from then on every frame marks those foes, so that one frozen in the frame the
// scene started never takes a step it had already begun.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/note.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"

namespace tovel {
class Rand;
}

namespace tovel::battle {

struct EnemyState;
struct EntryChains;
struct Tables;

namespace evparty {

// Kinds 5 and 6: the foes of the first entry chain on that side with the id; 7 the boss.
struct FoeRequest {
  std::int32_t kind = 0;
  std::int32_t char_id = 0;
  std::uint8_t armed = 0;
  bool operator==(const FoeRequest&) const = default;
};

// The two words of the running boss encounter that name which boss a request may hold.
struct BossWords {
  std::int32_t second = 0;
  std::int32_t third = 0;
};

// What world combat hands one frame of the run besides the scene.
struct RunCx {
  // The action id each scene slot runs, 0 for none (a slot past the list runs none).
  std::span<const std::uint32_t> actions;
  Party party = Party::none();
  std::uint8_t volume = 0;
  // World combat's flag that turns the held foes of id 130 toward the player.
  bool face_player = false;
  // The boss encounter when one is set.
  std::optional<BossWords> boss;
};

// One frame of the request: armed on its first, then every held foe marked (and turned
// toward the player when the flag asks for it); the marks' notes are appended.
void apply_foe_request(FoeRequest& request, const Tables& tables, Scene& scene, const EntryChains& chains,
                       std::vector<EnemyState>& states, std::optional<Slot> player, const RunCx& cx, Rand& rand,
                       Notes& notes);

// One frame of the pending run world combat keeps; nothing while none is pending.
void run_pending(std::optional<FoeRequest>& pending, const Tables& tables, Scene& scene, const EntryChains& chains,
                 std::vector<EnemyState>& states, std::optional<Slot> player, const RunCx& cx, Rand& rand,
                 Notes& notes);

}  // namespace evparty
}  // namespace tovel::battle
