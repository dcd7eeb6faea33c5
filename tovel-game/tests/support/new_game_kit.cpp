/*
 * Builds the group files a new game reads and, while a NewGameKit lives, keeps them in its store
 * beside a disc image and that disc's known-GCMN row. The constructor registers the row before it
 * writes the disc.
 */
#include "new_game_kit.h"

#include "desktop_kit.h"
#include "fieldui_fixture.h"
#include "manifest_disc.h"
#include "record_writer.h"
#include "story_tables.h"
#include "tovel/data/newgame.h"
#include "tovel/data/party_chat_tables.h"
#include "tovel/data/store.h"
#include "tovel/data/tables.h"

namespace tovel::test {

std::map<std::pair<int, store::Group>, std::vector<std::uint8_t>> new_game_groups(std::int32_t volume_num) {
  auto files = desktop_groups_with_story(volume_num);
  const int v = desktop::testing::kKitVolume;
  files[{v, store::Group::Battle}] = record_bytes(fieldui::testing::small_battle());
  // try_emplace keeps a new-game or party-chat file already in the map, whereas the battle and
  // field-UI files replace theirs.
  files.try_emplace(std::pair{v, store::Group::NewGame}, record_bytes(fieldui::testing::small_newgame()));
  files.try_emplace(std::pair{v, store::Group::PartyChat}, record_bytes(PartyChat{}));
  files[{v, store::Group::FieldUi}] = record_bytes(fieldui::testing::small_fieldui());
  return files;
}

NewGameKit::NewGameKit(const std::filesystem::path& dir) : store_(new_game_groups()), disc_(dir / "desk.iso") {
  const Volume volume = Volume::from_index(desktop::testing::kKitVolume);
  row_ = manifest_disc_row(volume);
  // row_ is a member, so the span stays valid until the destructor passes an empty one.
  set_known_gcmn_for_tests({&row_, 1});
  written_ = manifest_series_disc(volume).write(disc_).has_value();
}

NewGameKit::~NewGameKit() { set_known_gcmn_for_tests({}); }

}  // namespace tovel::test
