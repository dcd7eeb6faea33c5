#pragma once
// The game's one dialogue box. A screen opens a box with one of the openers, then every
// frame steps it with the pad (the answer comes back from step), updates it (fades, the
// character-by-character reveal, the blinking marker; a list of draw records) and draws
// that list at layer 242. The bottom window (mode 5) sits at (39, 328), reveals its lines
// and can ask a two-answer question; the top window (mode 6) sits at (39, 240), grows
// upward with its line count and shows centred lines at once. Window coordinates are in
// a 512 x 448 space that the draw maps onto the 384-line design space.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "tovel/data/desktop_tables.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/save_context.h"
#include "tovel/desktop/view.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop {

class Layers;

using OptText = std::optional<TextBytes>;
using OwnedText = std::optional<std::vector<std::uint8_t>>;

// An entry of the code list that screens append to and their owners drain: a code, a
// byte argument and up to three wider ones, filled in the order the code lists them.
// Code 0 asks for sound `a`; code 11 (no arguments) tells that the confirm button was
// pressed; code 255 ends a list.
struct MenuCode {
  std::uint8_t code = 0;
  std::uint8_t flag = 0;
  std::uint32_t a = 0;
  std::uint64_t b = 0;
  std::uint32_t c = 0;
  bool operator==(const MenuCode&) const = default;
};

inline constexpr std::uint32_t kSoundCursor = 17, kSoundAnswer = 18;
inline constexpr std::uint8_t kCodeSound = 0, kCodeConfirm = 11;
inline constexpr std::uint32_t kPadUp = 0x1000, kPadDown = 0x4000;

// A cell grid of the frame picture: origin in sixteenths of a texel, cells in texels.
struct CellGrid {
  std::uint32_t u = 0, v = 0, cell_w = 0, cell_h = 0, columns = 0;
  bool operator==(const CellGrid&) const = default;
};
inline constexpr CellGrid kFrameGrid{0, 0, 14, 16, 18};
inline constexpr CellGrid kHeaderGrid{2816, 1344, 14, 16, 4};

struct MessageCell {
  float x = 0, y = 0, width = 0, height = 0;
  CellGrid grid;
  std::uint8_t cell = 0;
  std::uint8_t alpha = 0;
  std::array<std::uint8_t, 3> rgb{0x80, 0x80, 0x80};
  bool flip_x = false, flip_y = false;
  bool operator==(const MessageCell&) const = default;
};

struct MessageText {
  std::vector<std::uint8_t> text;
  std::uint64_t line = 0;
  std::uint32_t limit = 0xFFFFFFFF;  // all
  float x = 0, y = 0;
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
  std::uint8_t centred = 0;
  bool operator==(const MessageText&) const = default;
};

struct MessageFlush {
  bool operator==(const MessageFlush&) const = default;
};

using MessageItem = std::variant<MessageCell, MessageText, MessageFlush>;

// The layer every box draws at.
inline constexpr std::int16_t kMessageLayer = 242;

struct MessageBox {
  static constexpr std::uint32_t kShowAll = 0x100;
  static constexpr std::uint32_t kNarrow = 0x1000;
  static constexpr std::int16_t kModeBottom = 5, kModeTop = 6;
  static constexpr std::int16_t kHoldNormal = 7, kHoldIssued = 8, kHoldLapsed = 9;
  static constexpr std::array<float, 2> kTop{39, 240}, kBottom{39, 328};

  std::array<OwnedText, 4> lines;
  std::array<std::int16_t, 4> reveal{};   // -1 shows the whole line
  std::array<std::int16_t, 4> lengths{};  // 0 = no line
  std::uint32_t flags = 0;                // low byte the kind: 0 message, 1 note, 2 notice, 3 question
  std::array<float, 2> position{};        // also the `position` other screens name
  std::int32_t line_count = 0;
  std::int16_t text_state = 0;    // 0 hidden, 1 fading in, 2 shown, 4 fading out
  std::int16_t window_state = 0;  // 0 closed, 1 opening, 2 open, 4 closing
  std::int16_t hold = kHoldNormal;
  std::int16_t mode = kModeBottom;
  std::int16_t answer_state = 0;  // 0, then 2 (kind 0), 1 (kinds 1, 2) or 4 (question)
  std::uint16_t reveal_tick = 0;
  std::int16_t reveal_line = 0;  // 4 = all shown
  std::int16_t text_level = 0, window_level = 0;
  std::int16_t cursor = 0;
  std::uint16_t lockout = 0;
  std::int16_t delay = 0;  // -1 once the answer has been given
  std::int16_t blink_level = 0, blink_step = 0;
  bool narrow_indent = false;

  std::uint8_t kind() const { return std::uint8_t(flags & 0xFF); }
  // Starts the window's closing fade (when it is opening or open) and the text's.
  void close();

  // Bottom window, a list of lines 1 to 3 (an empty entry counts as absent).
  void ask(std::uint32_t flags, OptText line0, std::span<const TextBytes> choices, const PlayerNames& names);
  void ask_keep(std::uint32_t flags, OptText line0, std::span<const TextBytes> choices, const PlayerNames& names);
  void ask_wait(std::uint32_t flags, OptText line0, std::span<const TextBytes> choices, const PlayerNames& names);
  // Bottom window, three optional lines 1 to 3.
  void tell(std::uint32_t flags, OptText line0, const std::array<OptText, 3>& rest, const PlayerNames& names);
  void tell_keep(std::uint32_t flags, OptText line0, const std::array<OptText, 3>& rest, const PlayerNames& names);
  void tell_wait(std::uint32_t flags, OptText line0, const std::array<OptText, 3>& rest, const PlayerNames& names);
  // Top window, four optional lines.
  void say(const std::array<OptText, 4>& texts, const PlayerNames& names);
  void say_again(const std::array<OptText, 4>& texts, const PlayerNames& names);
  void say_hold(const std::array<OptText, 4>& texts, const PlayerNames& names);

  void set_lines(std::uint32_t flags, OptText line0, const std::array<OptText, 3>& rest, const PlayerNames& names);
  void set_choices(std::uint32_t flags, OptText line0, std::span<const TextBytes> choices, const PlayerNames& names);
  void set_text(const std::array<OptText, 4>& texts, const PlayerNames& names);

  // The answer (0 while there is none) to this frame's pad: the newly pressed buttons,
  // the held buttons with auto-repeat and the player's confirm button.
  std::uint32_t step(std::uint32_t edges, std::uint32_t repeat, std::uint32_t confirm_mask,
                     std::vector<MenuCode>& codes);
  // This frame's draw records; divisor 1 at 60 frames a second, 2 at 30. The text
  // colours are entries 7 and 22 of the Kanji group's sprite colour table.
  std::vector<MessageItem> update(std::int32_t divisor, std::span<const Rgba> colours);
  // The same written over `items`: the texts of the items already there lend their room to
  // the new ones, so a window updated every frame takes no new room.
  void update(std::vector<MessageItem>& items, std::int32_t divisor, std::span<const Rgba> colours);
  // Draws the records at layer 242; without a picture only the texts.
  static void draw(std::span<const MessageItem> items, Layers& layers, const KanjiFont& font,
                   const PlayerNames& names, const ClutTexture* picture);

 private:
  void reset_to_opening();
  void rearm() { lockout = 10, delay = 0; }
  void keep_bottom();
  void keep_top();
  void set_answerable();
  std::uint32_t fire(std::vector<MenuCode>& codes);
  void push_bottom_texts(std::vector<MessageItem>& items, std::span<const Rgba> colours);
  void push_top_texts(std::vector<MessageItem>& items, std::span<const Rgba> colours);
  void push_marker(std::vector<MessageItem>& items, std::int32_t divisor);
};

// The nine cells of a plain framed window of `columns` 14-pixel columns and `rows`
// 20-pixel rows with its top-left corner at (x, y).
void push_window_frame(std::vector<MessageItem>& items, std::int32_t columns, std::int32_t rows, std::uint8_t alpha,
                       float x, float y);

struct Sprite;
// Draws one cell record with the sprite (its grid, size, colour and mirror flags taken on).
void draw_message_cell(Sprite& sprite, const MessageCell& cell, const Viewport& viewport);

// The display length of a text in window columns; a line of up to 72 fits. Names are
// measured one level deep (see inserted_name).
std::uint32_t text_len_with_names(TextBytes text, const PlayerNames& names);

// The design space with the window space's 448 lines scaled onto its 384.
Viewport full_screen_scaled();


}  // namespace tovel::desktop
