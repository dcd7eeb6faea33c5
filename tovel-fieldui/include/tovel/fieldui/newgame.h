#pragma once
// A fresh save block for a new game of a volume: the console game's own new-game
// initialisation run over the image, the player's default name, and the party's starting
// equipment skills, items and line tables read from the volume's tables.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>

#include "tovel/data/error.h"
#include "tovel/data/item_list.h"

namespace tovel {
class DiscSource;
class SaveData;
namespace battle {
struct Tables;
}
namespace desktop {
struct SaveContext;
}
}  // namespace tovel

namespace tovel::fieldui {

inline constexpr std::size_t kNewGameState = 26480;  // 0 fresh, 2 carried over, 1 set up
inline constexpr std::size_t kKeptMembers = 8736;
inline constexpr std::size_t kStrongStart = 33835;

// A member's equipment words as its battle record holds them.
struct EquipWords {
  std::array<std::int16_t, 4> pieces{};  // +200 to +206
  std::int32_t word208 = 0;
  std::int16_t word210 = 0;
};

// The skills a member's equipment teaches, applied to its 20 skill words in place; the
// job word is passed as the weapon's category. Without one the words stay as they are.
using EquipSkillsFn =
    std::function<void(const EquipWords& equipment, std::int16_t weapon, std::array<std::uint16_t, 20>& skills)>;

// Reads member m's equipment and skill words, applies the equipment's skills and writes
// every word back in place.
void refresh_member_skills(SaveData& save, std::int32_t member, std::int16_t weapon,
                           EquipSkillsFn apply = {});

// The party's start for w = volume index + 1, by the new-game state byte: a fresh save (0)
// equips and stocks everyone, each bag that is still all zero bytes first made forty free
// entries, a carried-over one (2) only the members not kept; any other state changes
// nothing. A strong start raises the player and gives 50 of each of the
// first twelve key items.
void new_game_members(SaveData& save, const battle::Tables& tables, std::span<const items::KindOrder> order,
                      std::int32_t w, EquipSkillsFn apply = {});

// The game's new-game path: the volume's initialisation twice (prepared, then played),
// the strong-start byte between, and "Coryl" when no name was set. A volume that cannot
// be identified is its error, and nothing is written.
std::expected<void, DataError> new_game_save(desktop::SaveContext& context, const DiscSource& source,
                                             bool strong_start);
// The session's step when a new game enters play: the party's start, the state byte 1,
// and each member's line table word.
std::expected<void, DataError> new_game_party(desktop::SaveContext& context, const DiscSource& source);

}  // namespace tovel::fieldui
