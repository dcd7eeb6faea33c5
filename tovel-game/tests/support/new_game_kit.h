#pragma once
// A synthetic series disc of the desktop kit's volume with the tables a new game reads:
// the story tables, and the battle, new-game, party-chat and field-UI rows its party
// set-up needs. Served through the process's store while the kit lives.
#include <cstdint>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "kanji_fixture.h"
#include "tovel/data/gcmn.h"
#include "tovel/data/tables.h"

namespace tovel::test {

// The kit's group files: the desktop's with its font and the story tables (whose area
// table names console volume `volume_num`), and the battle, new-game, party-chat and
// field-UI rows, keyed by volume index and group.
std::map<std::pair<int, store::Group>, std::vector<std::uint8_t>> new_game_groups(std::int32_t volume_num = 2);

class NewGameKit {
 public:
  // Writes the disc under `dir`; needs xorriso.
  explicit NewGameKit(const std::filesystem::path& dir);
  ~NewGameKit();
  NewGameKit(const NewGameKit&) = delete;
  NewGameKit& operator=(const NewGameKit&) = delete;

  const std::filesystem::path& disc() const { return disc_; }
  bool written() const { return written_; }

 private:
  desktop::testing::StoreFiles store_;
  std::filesystem::path disc_;
  GcmnRow row_{};
  bool written_ = false;
};

}  // namespace tovel::test
