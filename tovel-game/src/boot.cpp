/*
 * Opens a disc, reads its archive and builds a new game mode from it, giving back the error text
 * of the first step that fails. run_capture calls it when a frame requests another disc, and keeps
 * the running game on failure.
 */
#include "tovel/game/boot.h"

#include "tovel/data/disc_source.h"
#include "tovel/game/mode_select.h"

namespace tovel {

std::expected<BootedGame, std::string> boot_mode(ModeOptions options) {
  auto source = DiscSource::open(options.disc);
  if (!source) return std::unexpected(source.error().display());
  auto volume = source->volume();
  if (!volume) return std::unexpected(volume.error().display());
  auto bytes = source->read("DATA/DATA.BIN");
  if (!bytes) return std::unexpected(bytes.error().display());
  auto archive = Archive::open(std::move(*bytes));
  if (!archive) return std::unexpected(archive.error().display());
  // Held on the heap so the assets keep their address when ownership moves into BootedGame.
  auto assets = std::make_unique<gs::GsAssets>(*archive);
  // A switched disc always starts from its title, whatever mode the run began in.
  options.start_phase = 3;
  auto mode = parse_mode("game", *assets, options);
  if (!mode) return std::unexpected(mode.error());
  return BootedGame{*archive, std::move(assets), std::move(*mode), *volume};
}

}  // namespace tovel
