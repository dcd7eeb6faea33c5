#pragma once
// A switch to another disc, as a Boot request asks: the disc opened and identified, its
// archive and asset store made, and the game started from its title on it.
#include <expected>
#include <memory>
#include <string>

#include "tovel/data/archive.h"
#include "tovel/data/volume.h"
#include "tovel/game/mode.h"
#include "tovel/gs/assets.h"

namespace tovel {

struct BootedGame {
  ArchiveRef archive;
  // The store the mode was made from.
  std::unique_ptr<gs::GsAssets> assets;
  std::unique_ptr<Mode> mode;
  Volume volume;
};

// `options.disc` is the disc to switch to; the start phase is set to 3 here. The error
// is the failing step's text.
std::expected<BootedGame, std::string> boot_mode(ModeOptions options);

}  // namespace tovel
