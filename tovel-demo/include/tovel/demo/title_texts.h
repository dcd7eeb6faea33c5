#pragma once
// The title's texts in Shift-JIS, the save system's messages by code and the cursor
// picture of the title pictures, read once when the title starts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovel/data/error.h"
#include "tovel/desktop/kanji.h"

namespace tovel {
struct Title;
}
namespace tovel::desktop {
class QrsFile;
}

namespace tovel::demo {

using Bytes = std::vector<std::uint8_t>;

struct TitleTexts {
  // A message row keeps at most this many texts.
  static constexpr std::size_t kMessageTexts = 5;

  desktop::KanjiFont font;
  Bytes yes, no, highlight, lv, alltime, nodeta, noflg_deta, memorycard, slot1, slot2, data, clear, parody, vol;
  std::vector<std::optional<std::vector<Bytes>>> messages;
  std::string file;  // the title pictures' file
  std::int32_t cursor_texture = 0, cursor_palette = 0;
  std::uint32_t palette_page_bit = 0;
  // The cursor texture's height in texels (0 when the file lacks its texture): the
  // sprite counts cell rows from the sheet's far end.
  std::int32_t cursor_height = 0;

  // The texts of a Title record; the cursor objects "TEX_xgtcur00" and "CLT_xgtcur00"
  // of the pictures (a missing one is NotFound naming it) and its texture.
  static DataResult<TitleTexts> make(const Title& title, const desktop::QrsFile& pictures, desktop::KanjiFont font);
  // The same over the volume's (index 0 to 3) own Title group.
  static DataResult<TitleTexts> load(std::uint8_t volume, const desktop::QrsFile& pictures, desktop::KanjiFont font);
};

// The rows of save_sys_msg in Shift-JIS: at most five texts a row, up to the first empty
// one; none for a row without texts.
std::vector<std::optional<std::vector<Bytes>>> encode_messages(
    const std::vector<std::optional<std::vector<std::string_view>>>& rows);

// The strings one after another.
Bytes join_bytes(std::initializer_list<std::span<const std::uint8_t>> parts);

}  // namespace tovel::demo
