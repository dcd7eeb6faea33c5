#pragma once
// What the desktop holds from the start: the game font, its own QRS file "xddesk01", and
// further QRS files loaded by name on first use and kept while the desktop lives.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/error.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::desktop {

inline constexpr std::string_view kDesktopOverlay = "DATA/DESKTOP.PRG";

// The desktop overlay's bytes must be a module named exactly "desktop.prg": a disc whose
// desktop overlay is another program's is refused before anything is loaded.
DataResult<void> check_desktop_overlay(std::vector<std::uint8_t> bytes);

class DesktopAssets {
 public:
  KanjiFont font;
  ArchiveRef archive;
  QrsFileRef desk;
  std::uint8_t volume = 0;

  // Checks the source's desktop overlay, then loads "xddesk01" and the font of the disc's
  // volume; the first failure is the result.
  static DataResult<DesktopAssets> create(const DiscSource& source, ArchiveRef archive);
  // The same past the overlay check, for a volume already known.
  static DataResult<DesktopAssets> create(ArchiveRef archive, std::uint8_t volume);

  // The file of that name in any ASCII case, loaded once; a failed load keeps nothing, so
  // the next call tries again.
  DataResult<QrsFileRef> qrs_file(std::string_view name);
  const std::map<std::string, QrsFileRef>& cache() const { return qrs_cache_; }

 private:
  static DataResult<DesktopAssets> with_desk(ArchiveRef archive, QrsFileRef desk, std::uint8_t volume);
  std::map<std::string, QrsFileRef> qrs_cache_;
};

}  // namespace tovel::desktop
