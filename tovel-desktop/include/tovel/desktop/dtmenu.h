#pragma once
// The system menu the desktop-style screens share: pages described by the volume's
// DtMenu table, on which the player edits the save image's options in place, answers
// the reset and quit questions and sees event messages. It never acts on the game: it
// appends MenuCode records its owner drains and exposes a few fields the owner reads.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/data/desktop_tables.h"
#include "tovel/data/error.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/save_context.h"
#include "tovel/desktop/savesys.h"

namespace tovel::desktop {

// The twelve guides of the screen-position page, as x, y, width and height: the corners
// and the middles of the edges. The desktop's option page and the field UI's draw them.
inline constexpr std::array<std::array<float, 4>, 12> kScreenGuides{{{0, 0, 10, 80},
                                                                    {10, 0, 70, 10},
                                                                    {0, 368, 10, 80},
                                                                    {10, 438, 70, 10},
                                                                    {502, 0, 10, 80},
                                                                    {432, 0, 70, 10},
                                                                    {502, 368, 10, 80},
                                                                    {432, 438, 70, 10},
                                                                    {251, 112, 10, 48},
                                                                    {251, 288, 10, 48},
                                                                    {128, 219, 48, 10},
                                                                    {336, 219, 48, 10}}};

// Each text encoded, then cut to its first 16 bytes or padded with blanks to 16; the
// cells concatenated. The cut counts bytes, so it may split a two-byte character.
std::vector<std::uint8_t> names_padded16(std::span<const std::string_view> texts);

struct DtMenuPage {
  std::vector<std::uint8_t> name, title;
  std::vector<std::int16_t> items;  // the page each row leads to
  std::int16_t disp = 0, width = 0, count = 0, cursor = 0;
  std::int16_t parent = -1;
  std::int16_t value = 0;
  std::int16_t pos_x = 0, pos_y = 0;
  std::int16_t slot_cursor = 0, port_cursor = 0, last_step = 0;
};

// The save image's option block.
namespace menu_save {
inline constexpr std::size_t kScreenX = 33818, kScreenY = 33820;
inline constexpr std::size_t kLevel0 = 33822, kLevel2 = 33824, kLevel1 = 33826, kSoundSwitch = 33828;
inline constexpr std::size_t kVibration = 33832, kController = 33833, kVoice = 33836, kMessageWindow = 33840;
}  // namespace menu_save

inline constexpr std::uint8_t kCodeReset = 3, kCodeScreenOffset = 7, kCodeSoundLevels = 8, kCodeVibration = 9,
                              kCodeController = 10, kCodeEnd = 255;
inline constexpr std::uint32_t kSoundMenuOpen = 16, kSoundMenuCancel = 19, kSoundTitleConfirm = 4,
                               kSoundTitleCancel = 7, kSoundRefused = 20;
inline constexpr std::uint32_t kPadStart = 0x0800, kPadLeft = 0x8000, kPadRight = 0x2000;

// What the owner hands the menu each frame.
struct DtMenuInput {
  PlayerNames names;
  SaveContext& context;
  std::vector<MenuCode>& codes;
  std::uint32_t pressed = 0, repeat = 0;
  std::uint8_t open_allowed = 1;
  // Set by an owner whose later-volume saves need no pause after the saved chime; none
  // sets it yet.
  std::uint8_t notice_pause_off = 0;
  // The owner's card step machine, which the save page drives; without one the save page
  // closes at once. The owner runs it each frame while `save_flag` is 2 and it is active.
  SaveSys* save_sys = nullptr;
};

// The card step machine's messages by number, each up to four lines in Shift-JIS; none
// where the table has no entry.
using SaveMessages = std::vector<std::optional<std::array<std::vector<std::uint8_t>, 4>>>;
SaveMessages save_messages_from(const std::vector<std::optional<std::vector<std::string_view>>>& table);

// A cell of the toolkit's fixed sprite table as the menu places it: the table entry, the
// cell (low byte) with its grey level (high byte, 0x80 full), the rectangle, the alpha, a
// colour-table entry (none: the grey level) and the mirror flags (bit 5 across, bit 6 up
// and down).
struct DtMenuCell {
  std::uint8_t entry = 0;
  std::uint16_t cell = 0;
  float x = 0, y = 0, width = 0, height = 0;
  std::uint8_t alpha = 0;
  std::optional<std::uint8_t> colour;
  std::uint8_t flags = 0;
  bool operator==(const DtMenuCell&) const = default;
};

// A flat rectangle added onto the picture in colour 10: the screen-position guides.
struct DtMenuRect {
  float x = 0, y = 0, width = 0, height = 0;
  std::uint8_t alpha = 0;
  bool operator==(const DtMenuRect&) const = default;
};

// The entry of the fixed sprite table whose cells the window-frame picture's 14 x 16 grid
// gives: frames, sliders and brackets.
inline constexpr std::uint8_t kFrameEntry = 18;

struct DtMenuTrail {
  struct Bar {
    std::int16_t alpha = 0;
    float width = 0, x = 0, y = 0;
  };
  std::array<Bar, 12> bars{};
  std::uint32_t current = 0;
  std::array<std::array<float, 2>, 6> pointers{};
  void clear() {
    for (Bar& b : bars) b.alpha = 0;
    current = 0;
  }
  // One frame of the trail at the cursor row `row` of a window `columns` cells wide, the
  // row's text at (x, y); `row_seen` is the menu's trail row (-2 snaps the pointers, -1
  // starts a bar at the next row drawn).
  void step(std::int32_t& row_seen, std::int32_t row, float x, float y, std::int32_t columns, std::uint16_t openness,
            std::uint32_t frame_param);
  // The bars still lit and the six pointers, the last pointer first.
  void cells(std::vector<DtMenuCell>& out, std::uint16_t openness) const;
};

struct DtMenuDim {
  std::uint32_t flag = 0, colour = 0, target = 0, step = 0, steps = 0;
  void start() { *this = {1, 0, 0x60000000, 0, 6}; }
  void restart_towards_clear();
  bool finished() const { return step >= steps; }
};

class DtMenuScreen {
 public:
  static constexpr std::size_t kPages = 14;
  static constexpr std::int16_t kEventPage = 7, kConfirmPage = 6, kNoHandlerPage = 12;

  // Builds the menu from a DtMenu table; a table short of what the pages need is a
  // DataError "DtMenu.{} has {} entries, the menu needs {}".
  static DataResult<DtMenuScreen> make(const DtMenu& table, std::uint8_t volume, std::optional<ClutTexture> frame,
                                       std::optional<ClutTexture> keyboard);
  // The same over the volume's own table.
  static DataResult<DtMenuScreen> load(std::uint8_t volume, std::optional<ClutTexture> frame,
                                       std::optional<ClutTexture> keyboard);

  void update(DtMenuInput& input);
  // Adds the menu's picture to the owner's layers (frame parameter 1 at 60 frames a
  // second, 2 at 30) and advances the window openness and the dimming on which update
  // waits.
  void draw(Layers& layers, const KanjiFont& font, const PlayerNames& names, std::uint32_t frame_param);
  // The same two animations without a picture, for an owner that draws nothing.
  void advance_animations() {
    advance_window();
    if (dim.flag == 1 && dim.step < dim.steps) ++dim.step;
  }
  // This frame's frames, rows and texts, and the cells of the frame grid, in the message
  // window's records.
  std::vector<MessageItem> draw_list(std::span<const Rgba> colours) const;
  // Every fixed-table cell of this frame: the trail, title tags, icons, sliders, brackets.
  std::vector<DtMenuCell> cell_list() const;
  // The screen-position page's twelve guides while it shows its panel.
  std::vector<DtMenuRect> guide_list() const;
  // Opens an event message in the menu's own window, asking for page 7 when closed.
  void open_message(std::uint8_t kind, std::uint32_t flags, OptText text, std::span<const TextBytes> lines,
                    const PlayerNames& names);

  // The page the title sequence asks for: current when it is settled, else 12.
  std::int16_t effective_page() const { return current == target ? current : kNoHandlerPage; }
  bool fully_closed() const { return current == -1 && target == -1 && window == 0 && requested < 0; }

  std::vector<DtMenuPage> pages;
  std::vector<std::uint8_t> answers, reset_text;
  std::array<std::vector<std::uint8_t>, 2> reset_lines;
  std::vector<std::uint8_t> on_off, voices, sounds, controllers, buttons, sticks, cameras;
  std::array<std::array<std::vector<std::uint8_t>, 2>, 3> option_lines;
  std::array<std::array<std::vector<std::uint8_t>, 2>, 4> help_lines;
  std::array<std::vector<std::uint8_t>, 2> screen_labels;
  // The save pages' texts: the volume's save question and the slot list's words.
  std::array<std::vector<std::uint8_t>, 3> save_question_lines;
  std::vector<std::uint8_t> record, colon, lv, time_max;
  // The Title group's save messages (load reads them; make leaves none).
  SaveMessages save_messages;
  // The step machine's twelve records, as the last update of the save page saw them.
  std::array<SlotInfo, kSlots> slots{};
  std::optional<std::vector<std::uint8_t>> page_text;
  MessageBox message;
  std::optional<ClutTexture> frame_picture, keyboard_picture;
  std::array<std::int16_t, 4> sound_levels{};
  std::uint64_t option_index = 0;
  DtMenuTrail trail;
  std::int32_t trail_row = -2;
  DtMenuDim dim;
  std::uint32_t frame_param = 1;
  std::uint8_t pending = 0, pending_delay = 0;
  std::int16_t current = -1, target = -1, window = 0, requested = -1;
  std::uint16_t phase = 0, counter = 0, panel = 0, openness = 0, sound_mode = 1, message_mode = 0;
  std::uint8_t freeze_set = 0, freeze = 0, released = 0, open_blocked = 0, title_mode = 0, quit_mode = 0,
               quit_confirmed = 0, volume = 0, controller = 0, save_flag = 0;
  bool wants_keyboard = false;

 private:
  DtMenuScreen() = default;
  DtMenuPage& page() { return pages[std::size_t(current)]; }
  bool page_exists(std::int32_t index) const { return index >= 0 && std::size_t(index) < pages.size(); }

  void open_requested(std::int16_t index, std::vector<MenuCode>& codes);
  void run_pending(DtMenuInput& input);
  void closed_handler(DtMenuInput& input);
  void list_handler(DtMenuInput& input);
  void controller_page(DtMenuInput& input);
  void option_switch(DtMenuInput& input);
  void screen_position(DtMenuInput& input);
  void sound_page(DtMenuInput& input);
  void confirmation(DtMenuInput& input);
  void event_page(DtMenuInput& input);
  void save_pages(DtMenuInput& input);
  void save_question(DtMenuInput& input);
  void save_page_update(DtMenuInput& input);
  void close_save_page(std::uint8_t after);
  void show_save_question(const PlayerNames& names);
  void show_top(const std::array<OptText, 4>& lines, const PlayerNames& names);
  void save_phase(DtMenuInput& input, SaveSys& sys);
  // The save page's counter was 0 when this update began and nothing has set it since.
  bool save_quiet() const { return save_idle_ && counter == 0; }
  void save_message(DtMenuInput& input, SaveSys& sys);
  void advance_window();
  void step_trail();
  void push_text(std::vector<MessageItem>& items, std::span<const std::uint8_t> text, float x, float y,
                 std::uint8_t colour, std::span<const Rgba> colours) const;
  void push_rows(std::vector<MessageItem>& items, std::span<const Rgba> colours, float x, float y0, float step,
                 std::int16_t count, std::int16_t marked) const;
  void push_save_panel(std::vector<MessageItem>& items, std::span<const Rgba> colours) const;
  void push_controller_labels(std::vector<MessageItem>& items, std::span<const Rgba> colours) const;
  void push_panel_cells(std::vector<DtMenuCell>& cells) const;
  void push_title_tag(std::vector<DtMenuCell>& cells, std::span<const std::uint8_t> title, float x, float y) const;
  void draw_guides(Layers& layers, std::span<const Rgba> colours) const;
  void draw_keyboard(Layers& layers) const;

  void cursor_step(DtMenuInput& input);
  void sound(DtMenuInput& input, std::uint32_t n) { input.codes.push_back({.code = kCodeSound, .a = n}); }
  void confirm_sound(DtMenuInput& input) { sound(input, title_mode & 1 ? kSoundTitleConfirm : kSoundAnswer); }
  void cancel_sound(DtMenuInput& input) { sound(input, title_mode & 1 ? kSoundTitleCancel : kSoundMenuCancel); }
  void reset_trail(std::int32_t row = -1) { trail_row = row, trail.clear(); }
  void back_to_parent();
  void close_menu();
  void show_help(const PlayerNames& names);
  void say_lines(std::span<const std::vector<std::uint8_t>> lines, const PlayerNames& names, bool hold);
  bool refused_page(std::int32_t index, DtMenuInput& input);
  bool logged_refusal_ = false, save_idle_ = false;
  // The trail ran in this frame's drawing, so its cells are drawn.
  bool trail_shown_ = false;
};

}  // namespace tovel::desktop
