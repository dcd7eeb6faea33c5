#pragma once
// The desktop's news reader: the received items in a list, an item's page a tall picture
// that scrolls in a fixed window. Reading an item marks it read in the save, which clears
// its marker and lowers the desktop's unread count.
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/desktop_tables.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/desktop/desktop.h"
#include "tovel/desktop/mail.h"

namespace tovel::desktop {

inline constexpr std::size_t kNewsStates = 10340, kNewsItems = 128;

struct NewsItem {
  std::vector<std::uint8_t> title;  // Shift-JIS
  std::vector<std::uint8_t> file, object;  // as the table holds them
  std::int32_t number = 0, read = 0, height = 0;
};

class NewsScreen {
 public:
  static constexpr std::int32_t kPageHeight = 206;

  std::optional<std::uint64_t> selected;
  std::vector<NewsItem> items;
  std::vector<std::int32_t> read_values;
  std::vector<std::uint64_t> shown;
  std::optional<Sprite> list_sheet, page_picture, page_bar;
  // The page the opening frame loaded: none before, a failed load holds none inside.
  std::optional<std::optional<ClutTexture>> pending_page;
  ArchiveRef archive;
  CursorSheet sheet;
  std::int32_t state = 0, cursor = 0, top = 0, scroll = 0, page_state = 0;
  KeyRepeat repeat;
  std::int32_t scroll_direction = 0, scroll_counter = 0;
  std::int32_t page_ready = 0, unread = 0;
  std::uint8_t closing = 0, leave_wait = 0;

  // The volume's news rows, and the cursor sheet and archive of the desktop's files.
  static NewsScreen make(const DesktopTables& tables, const DesktopAssets& files);
  static NewsScreen load(const DesktopAssets& files);

  // The items the save has delivered, in row order, and the unread count.
  void fill_list(const SaveData& save);
  std::int32_t step(DesktopContext& context, const PadState& pad);
  void draw(DesktopContext& context);
  void draw_list(DesktopContext& context);
  void draw_scroll_bar(DesktopContext& context);
  // The list's and the page's scroll thumbs: y and length.
  std::pair<float, float> list_thumb() const;
  std::pair<float, float> page_thumb() const;

 private:
  void step_list(DesktopContext& context, const PadState& pad);
  void step_opening(DesktopContext& context);
  void step_page(DesktopContext& context, const PadState& pad);
  void scroll_page(const PadState& pad);
  void draw_page(DesktopContext& context);
  std::int32_t page_height() const;
};

}  // namespace tovel::desktop
