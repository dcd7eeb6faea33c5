// The desktop's assets: the overlay check, the first loads and the cache of QRS files.
#include "tovel/desktop/desktop_assets.h"

#include <fmt/format.h>

#include "tovel/data/overlay.h"

namespace tovel::desktop {
namespace {

constexpr std::string_view kDesk = "xddesk01";

std::string ascii_lower(std::string_view name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return key;
}

}  // namespace

DataResult<void> check_desktop_overlay(std::vector<std::uint8_t> bytes) {
  auto module = OverlayModule::parse(std::move(bytes));
  if (!module) return std::unexpected(module.error());
  if (module->name != "desktop.prg") return std::unexpected(DataError::format(fmt::format("{} is {}", kDesktopOverlay, module->name)));
  return {};
}

DataResult<DesktopAssets> DesktopAssets::create(const DiscSource& source, ArchiveRef archive) {
  auto prg = source.read(kDesktopOverlay);
  if (!prg) return std::unexpected(prg.error());
  if (auto checked = check_desktop_overlay(std::move(*prg)); !checked) return std::unexpected(checked.error());
  // The desk file loads before the volume is asked for, so a missing desk file is the
  // error even on a disc whose volume cannot be told.
  auto desk = QrsFile::load(*archive, kDesk);
  if (!desk) return std::unexpected(desk.error());
  auto volume = source.volume();
  if (!volume) return std::unexpected(volume.error());
  return with_desk(std::move(archive), std::move(*desk), volume->index());
}

DataResult<DesktopAssets> DesktopAssets::create(ArchiveRef archive, std::uint8_t volume) {
  auto desk = QrsFile::load(*archive, kDesk);
  if (!desk) return std::unexpected(desk.error());
  return with_desk(std::move(archive), std::move(*desk), volume);
}

DataResult<DesktopAssets> DesktopAssets::with_desk(ArchiveRef archive, QrsFileRef desk, std::uint8_t volume) {
  auto font = KanjiFont::load(volume, *archive);
  if (!font) return std::unexpected(font.error());
  DesktopAssets a;
  a.font = std::move(*font);
  a.archive = std::move(archive);
  a.desk = std::move(desk);
  a.volume = volume;
  a.qrs_cache_.emplace(std::string(kDesk), a.desk);
  return a;
}

DataResult<QrsFileRef> DesktopAssets::qrs_file(std::string_view name) {
  std::string key = ascii_lower(name);
  if (const auto it = qrs_cache_.find(key); it != qrs_cache_.end()) return it->second;
  auto file = QrsFile::load(*archive, key);
  if (!file) return std::unexpected(file.error());
  qrs_cache_.emplace(std::move(key), *file);
  return *file;
}

}  // namespace tovel::desktop
