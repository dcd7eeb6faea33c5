/*
 * Builds save contexts and reads the two names out of a save. new_game writes the character name
 * into a fresh save and hands it to from_data, which takes ownership; make_default is a new game
 * with empty texts.
 */
#include "tovel/desktop/save_context.h"

#include <string_view>

namespace tovel::desktop {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

constexpr std::string_view kCharacterName = "Coryl";

}  // namespace

PlayerNames PlayerNames::make_default() { return {bytes_of(kCharacterName), bytes_of("Player")}; }

// The context must hold a save, since the pointer is followed without a test.
PlayerNames PlayerNames::from_save(const SaveContext& context) { return of(*context.save); }

PlayerNames PlayerNames::of(const SaveData& save) {
  const auto character = save.character_name();
  const auto user = save.user_name();
  return {{character.begin(), character.end()}, {user.begin(), user.end()}};
}

SaveContext SaveContext::new_game(const NewSaveTexts& texts) {
  auto save = std::make_unique<SaveData>(SaveData::new_save(texts));
  // The rest of the 24-byte field stays 0, so the name is NUL-ended.
  const auto name = bytes_of(kCharacterName);
  save->set_bytes(SaveData::kCharacterName, name);
  return from_data(std::move(save));
}

SaveContext SaveContext::from_data(std::unique_ptr<SaveData> save) {
  SaveContext c;
  c.save = std::move(save);
  // The records are all zero here, their first words among them.
  return c;
}

SaveContext SaveContext::make_default() { return new_game({}); }

// The save is owned through a unique_ptr, so a copy gets its own SaveData, or null if there is
// none. A member added to the class must be listed here too.
SaveContext::SaveContext(const SaveContext& other)
    : state(other.state),
      state_block(other.state_block),
      state_value(other.state_value),
      save(other.save ? std::make_unique<SaveData>(*other.save) : nullptr),
      rng(other.rng),
      words(other.words),
      block_a(other.block_a),
      characters(other.characters),
      block_b(other.block_b),
      last_word(other.last_word) {}

SaveContext& SaveContext::operator=(const SaveContext& other) {
  // The temporary picks the move assignment; without one this line would call itself for ever.
  if (this != &other) *this = SaveContext(other);
  return *this;
}

}  // namespace tovel::desktop
