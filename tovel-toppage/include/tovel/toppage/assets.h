#pragma once
// What the top page loads when its scene is entered: the game font, the page's scene file
// "xdttopen0", the volume's idle animation and the board's texts and picture.
#include <cstdint>
#include <optional>
#include <string>

#include "tovel/data/archive.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/error.h"
#include "tovel/desktop/kanji.h"
#include "tovel/toppage/bbs.h"

namespace tovel::toppage {

// The construction animation a volume without an idle animation of its own shows.
inline constexpr std::string_view kDefaultIdle = "ANM_xdttop1a";

struct TopPageAssets {
  desktop::KanjiFont font;
  std::string idle_name;
  BoardData board;
  ArchiveRef archive;
  std::uint8_t volume_number = 1;  // 1 to 4
  std::uint8_t volume = 0;         // 0 to 3

  // "xdttopen0", the volume, the font, the idle animation and the board; the file's, the
  // volume's and the font's errors pass through, a missing board picture is none.
  static DataResult<TopPageAssets> load(const DiscSource& source, ArchiveRef archive);
  // The same for a volume already known, over a given table.
  static DataResult<TopPageAssets> make(ArchiveRef archive, std::uint8_t volume, desktop::KanjiFont font,
                                        const TopPage& table);
  static TopPageAssets with_file(ArchiveRef archive, std::uint8_t volume, desktop::KanjiFont font,
                                 const TopPage& table, desktop::QrsFileRef file,
                                 std::optional<desktop::ClutTexture> picture);
};

// The volume's entry of the table's idle animations; a list without one gives the
// construction animation, and says so once.
std::string idle_animation(const TopPage& table, std::uint8_t volume);

}  // namespace tovel::toppage
