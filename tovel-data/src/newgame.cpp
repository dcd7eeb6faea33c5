/*
 * Fetches a volume's NewGame record from the shared store, either directly or as an expected that
 * carries an error text.
 */
#include "tovel/data/newgame.h"

#include "tovel/data/store.h"

#include "group_record.h"

namespace tovel::store {

const NewGame& newgame(Volume volume) { return instance().group<NewGame>(volume, Group::NewGame, &NewGame::read); }
std::expected<const NewGame*, std::string> newgame_checked(Volume volume) {
  return instance().group_checked<NewGame>(volume, Group::NewGame, &NewGame::read);
}

template NewGame read_group_record<NewGame>(TableReader&);

}  // namespace tovel::store
