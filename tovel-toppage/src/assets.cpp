/*
 * Gathers what the top page needs into one TopPageAssets. load and make both read the page's scene
 * file and the optional board picture, then hand them to with_file, which loads nothing and
 * returns no error. load also asks the disc for the volume and loads the font, while make is given
 * both. The first step that fails ends the call with its own error.
 */
#include "tovel/toppage/assets.h"

#include <atomic>
#include <utility>

#include "tovel/data/log.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::toppage {

namespace {

constexpr log::Target kAssetsLog{"tovel_toppage::assets"};
constexpr std::string_view kPageFile = "xdttopen0", kBoardPicture = "TEX_xdtbbsp1";

// The board's marks; a disc without them shows the board's texts alone.
std::optional<desktop::ClutTexture> board_picture(const Archive& archive) {
  // Whatever stops the picture from loading is dropped here, so the callers see the same nullopt
  // for a missing picture and for one that fails to load.
  auto p = desktop::ClutTexture::load(archive, kPageFile, kBoardPicture, std::nullopt);
  return p ? std::optional(std::move(*p)) : std::nullopt;
}

}  // namespace

std::string idle_animation(const TopPage& table, std::uint8_t volume) {
  if (volume < table.neutral.size()) return std::string(table.neutral[volume]);
  static std::atomic<bool> logged{false};
  // The flag lasts for the whole process and is shared by all tables and volumes, so after the
  // first warning later fallbacks are silent. exchange lets one caller log even when two threads
  // arrive together.
  if (!logged.exchange(true))
    kAssetsLog.warn("TopPage.neutral has {} entries and none for volume index {}; the page shows {}",
                    table.neutral.size(), volume, kDefaultIdle);
  return std::string(kDefaultIdle);
}

DataResult<TopPageAssets> TopPageAssets::make(ArchiveRef archive, std::uint8_t volume, desktop::KanjiFont font,
                                              const TopPage& table) {
  auto file = desktop::QrsFile::load(*archive, kPageFile);
  if (!file) return std::unexpected(file.error());
  auto picture = board_picture(*archive);
  return with_file(std::move(archive), volume, std::move(font), table, std::move(*file), std::move(picture));
}

TopPageAssets TopPageAssets::with_file(ArchiveRef archive, std::uint8_t volume, desktop::KanjiFont font,
                                       const TopPage& table, desktop::QrsFileRef file,
                                       std::optional<desktop::ClutTexture> picture) {
  TopPageAssets a;
  a.font = std::move(font);
  a.idle_name = idle_animation(table, volume);
  a.board = BoardData::from_table(table, std::move(file), std::move(picture));
  a.archive = std::move(archive);
  a.volume = volume;
  // The index counts from 0 and the number from 1, so index 3 is volume number 4.
  a.volume_number = std::uint8_t(volume + 1);
  return a;
}

DataResult<TopPageAssets> TopPageAssets::load(const DiscSource& source, ArchiveRef archive) {
  // The page's file first, so a disc without it says so whatever else it lacks.
  auto file = desktop::QrsFile::load(*archive, kPageFile);
  if (!file) return std::unexpected(file.error());
  auto volume = source.volume();
  if (!volume) return std::unexpected(volume.error());
  auto font = desktop::KanjiFont::load(volume->index(), *archive);
  if (!font) return std::unexpected(font.error());
  auto picture = board_picture(*archive);
  return with_file(std::move(archive), volume->index(), std::move(*font), store::toppage_current(), std::move(*file),
                   std::move(picture));
}

}  // namespace tovel::toppage
