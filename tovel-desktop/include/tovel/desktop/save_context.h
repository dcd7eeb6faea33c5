#pragma once
// The player's names as game texts insert them ("#0" the character, "#1" the desktop
// user), and the game context the menus work on: the save block with the random
// generator and the small state those menus keep beside it.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"

namespace tovel::desktop {

struct SaveContext;

struct PlayerNames {
  std::vector<std::uint8_t> character_name;  // no NUL; may be empty
  std::vector<std::uint8_t> user_name;

  // "Coryl" and "Player", for screens without a save at hand.
  static PlayerNames make_default();
  // The save's names, each up to its first NUL and at most 24 bytes.
  static PlayerNames from_save(const SaveContext& context);
  static PlayerNames of(const SaveData& save);
};

// Laid out in the order the menus keep it; the meaning of the state words and blocks
// belongs to the screens that use them, the constructors only give their first values.
struct SaveContext {
  static constexpr std::size_t kCharacters = 5;
  static constexpr std::size_t kCharacterRecord = 220;

  std::uint32_t state = 0;
  std::array<std::uint8_t, 64> state_block{};
  // The word after the block: a field's value the world keeps while the party is away.
  std::int32_t state_value = 0;
  std::unique_ptr<SaveData> save;
  Mt19937 rng;  // unseeded: the first draw seeds it
  std::array<std::uint64_t, 3> words{0, 1, 13};
  std::array<std::uint8_t, 56> block_a{};
  // The save block's character record layout; each record's first word starts at 0.
  std::array<std::array<std::uint8_t, kCharacterRecord>, kCharacters> characters{};
  std::array<std::uint8_t, 140> block_b{};
  std::uint32_t last_word = 0xFFFF;

  // The lock mask (a set bit n refuses the screens' element n) is the first word, the
  // 64-bit event word the event host writes back each frame (0 in a new context); the id
  // of the first element the player picked (-1: none yet) is the 16-bit event word at the
  // end, which a new context starts at all ones. The first part (`state`, `state_block`)
  // is a scene's own and may be absent when a scene hands the context on, so neither
  // lives there.
  std::uint64_t lock_mask() const { return words[0]; }
  void set_lock_mask(std::uint64_t mask) { words[0] = mask; }
  std::int16_t trigger_id() const { return static_cast<std::int16_t>(last_word & 0xFFFF); }
  void set_trigger_id(std::int16_t id) { last_word = static_cast<std::uint16_t>(id); }

  // A fresh save block whose character name is "Coryl".
  static SaveContext new_game(const NewSaveTexts& texts);
  // The context over a given block, taken over.
  static SaveContext from_data(std::unique_ptr<SaveData> save);
  // new_game with empty texts.
  static SaveContext make_default();

  SaveContext(const SaveContext& other);
  SaveContext& operator=(const SaveContext& other);
  SaveContext(SaveContext&&) noexcept = default;
  SaveContext& operator=(SaveContext&&) noexcept = default;

 private:
  SaveContext() = default;
};

}  // namespace tovel::desktop
