#pragma once
// A synthetic series disc of the desktop kit's volume with the tables a new game reads:
// the story tables, and the battle, new-game, party-chat and field-UI rows its party
// set-up needs. Served through the process's store while the kit lives.
#include <filesystem>

#include "kanji_fixture.h"
#include "tovel/data/gcmn.h"

namespace tovel::test {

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
