// Player names from the save block and the save context's first state.
#include "tovel/desktop/save_context.h"

#include <gtest/gtest.h>

#include <string>

namespace tovel::desktop {
namespace {

std::vector<std::uint8_t> name_bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(PlayerNames, FromSaveReadsUpToTheFirstNul) {
  struct Case {
    const char* name;
    // Strings built with a length can hold a NUL, as the third case needs: five bytes go in and
    // the name ends after "Mo".
    std::string character, user;  // written at offsets 0 and 24
    std::string want_character, want_user;
  } cases[] = {
      {"24 bytes without a NUL", std::string(24, 'A'), std::string(24, 'B'), std::string(24, 'A'),
       std::string(24, 'B')},
      {"a zeroed field is an empty name", "", "", "", ""},
      {"a NUL ends the name", std::string("Mo\0xx", 5), "Kip", "Mo", "Kip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The block starts as zeros, so a name shorter than its field is followed by a NUL. A full
    // field has none, and reading must stop at 24 bytes: otherwise the 24 A's would run on into
    // the B's.
    auto save = std::make_unique<SaveData>(SaveData::zeroed());
    save->set_bytes(SaveData::kCharacterName, name_bytes(c.character));
    save->set_bytes(SaveData::kUserName, name_bytes(c.user));
    const SaveContext context = SaveContext::from_data(std::move(save));
    const PlayerNames names = PlayerNames::from_save(context);
    EXPECT_EQ(names.character_name, name_bytes(c.want_character));
    EXPECT_EQ(names.user_name, name_bytes(c.want_user));
  }
  const PlayerNames fixed = PlayerNames::make_default();
  EXPECT_EQ(fixed.character_name, name_bytes("Coryl"));
  EXPECT_EQ(fixed.user_name, name_bytes("Player"));
}

TEST(SaveContext, ANewContextHoldsCorylAndItsFirstValues) {
  const SaveContext context = SaveContext::make_default();
  const PlayerNames names = PlayerNames::from_save(context);
  EXPECT_EQ(names.character_name, name_bytes("Coryl"));
  EXPECT_TRUE(names.user_name.empty());
  // The five letters fill bytes 0 to 4, so byte 5 is the NUL.
  EXPECT_EQ(context.save->u8_at(5), 0) << "the name is NUL-ended";
  // The defaults of a new save block are filled (the confirm mask among them).
  EXPECT_EQ(context.save->u16_at(SaveData::kConfirmMask), SaveData::kDefaultConfirm);
  EXPECT_EQ(context.state, 0u);
  EXPECT_EQ(context.words, (std::array<std::uint64_t, 3>{0, 1, 13}));
  EXPECT_EQ(context.last_word, 0xFFFFu);
  for (const auto& record : context.characters) EXPECT_EQ(record[0] | record[1] | record[2] | record[3], 0);
  // Making a context draws nothing: the generator waits in its unseeded state until it is first
  // used.
  EXPECT_EQ(context.rng.index(), Mt19937::kUnseeded);
}

TEST(SaveContext, TheFirstDrawSeedsTheGenerator) {
  SaveContext context = SaveContext::make_default();
  std::uint16_t counter = 0;
  Mt19937 seeded = Mt19937::warmed(0, counter);
  EXPECT_EQ(context.rng.genrand(), seeded.genrand());
  // The states are compared after one draw from each, since before it one generator was unseeded
  // and the other already warmed.
  EXPECT_EQ(context.rng, seeded);
}

TEST(SaveContext, ACopyOwnsItsOwnSaveBlock) {
  SaveContext a = SaveContext::make_default();
  (void)a.rng.genrand();
  SaveContext b = a;
  b.save->set_u8(0, 'K');
  // A shared block would show the 'K' here; 'C' is the first letter of the default name.
  EXPECT_EQ(a.save->u8_at(0), 'C');
  EXPECT_EQ(b.rng, a.rng);
  a = b;
  EXPECT_EQ(a.save->u8_at(0), 'K');
  // Assignment copies the bytes into a block of its own, as construction does, so the two contexts
  // don't come to share one.
  EXPECT_NE(a.save.get(), b.save.get());
}

}  // namespace
}  // namespace tovel::desktop
