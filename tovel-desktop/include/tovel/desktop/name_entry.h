#pragma once
// The name entry: at the start of a volume the player types the desktop user name (up to
// 18 characters) and the character name (up to 14, prefilled with the volume's default)
// on a letter grid with a three-item menu, answers a confirmation question, reads the
// closing pages, and the two names go into the save. An event script drives it one frame
// at a time; each step returns the frame to show and leaves its sound requests.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/error.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/desktop/desktop.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/sprite.h"

namespace tovel::desktop {

inline constexpr std::size_t kNameEntrySkip = 26480, kFaceHp = 29868, kFaceSp = 29870;

// The table texts in Shift-JIS, each list as long as the screen indexes it.
struct NameEntryTexts {
  using Bytes = std::vector<std::uint8_t>;
  Bytes yes, no, enter, all_reset, entry_name, entry_game_name, default_game_name, face_dashes;
  std::array<std::array<Bytes, 2>, 3> str_msg;    // by slot: lines 0 and 1
  std::array<Bytes, 3> reset;                     // by slot
  std::array<std::array<Bytes, 2>, 3> name_info;  // by slot: its lines 1 and 2
  std::array<Bytes, 4> err_name, menu;
  std::array<Bytes, 2> affirmation;
  std::array<std::array<Bytes, 2>, 5> info;  // the five pages
  std::array<Bytes, 18> grid;                // five two-byte cells a row, padded to 14 bytes
  std::vector<Bytes> forbidden;

  // `current` gives the texts, `own` (the disc's volume) the refused names. A list short
  // of what the screen indexes is the error "NameEntry.{} has {} entries, the name entry
  // needs {}"; other missing lines are empty.
  static DataResult<NameEntryTexts> make(const NameEntry& current, const NameEntry& own);
};

// The pictures the screen draws with.
struct NameEntryPictures {
  std::optional<ClutTexture> window, face, font;

  // "xwindow::TEX_xwindo00" (NotFound) without the window picture; for the face (the
  // object `face_tex` names in "xwin_f00") and the font ("TEX_xasc00" of "xasc00"): the
  // archive's and the index's errors, "{file}::{object}" for an object the file does not
  // name, the object's name for one without a texture.
  static DataResult<NameEntryPictures> load(const Archive& archive, std::string_view face_tex);
};

// What the drawing keeps of a cursor: 12 fading afterimages, a key and six points.
struct NameCursor {
  struct Slot {
    std::int32_t alpha = 0;
    float x = 0, y = 0, width = 0;
  };
  std::array<Slot, 12> slots{};
  std::int32_t current = 0;
  std::int32_t key = -2;
  std::array<std::array<float, 2>, 6> points{};
  bool snap = true;  // the points go to the next target
  void reset() { *this = NameCursor{}; }
};

class NameEntryScreen {
 public:
  using Bytes = std::vector<std::uint8_t>;
  using Buffer = std::array<std::uint8_t, 20>;
  enum Act : std::int16_t { kGrid = 0, kResetItem = 1, kBackItem = 2, kEnterItem = 3, kQuestion = 4, kPages = 5 };
  enum Layout : std::uint16_t { kPagesLayout = 0, kGridLayout = 1, kQuestionLayout = 3 };
  static constexpr std::int16_t kLayer = 131, kFontLayer = 240;

  NameEntryTexts texts;
  NameEntryPictures pictures;
  KanjiFont font;

  std::int16_t phase = 0, saved_phase = 0, saved_layout = 0;
  std::int16_t act = kPages, last_item = 0, slot = 1, name_step = 1, max_length = 18;
  std::uint16_t length = 0, layout = kPagesLayout;
  std::int32_t x = 0, y = 0;
  std::int32_t max_x = 14, max_y = 5, min_x = 0, min_y = 0;
  std::int32_t remembered_x = 0, row_index = 0;
  Bytes cell, highlighted_row;
  std::int32_t page_count = 0, accept = 0, message = 0;
  std::int16_t yes = 0, answer = 0, input = 0, hold = 1;
  std::uint16_t fade_state = 2;
  std::int32_t busy = 0, fade_alpha = 128, fade_step = 10;
  std::int32_t blink_counter = 0, blink_sign = 1;
  std::int16_t repeat_counter = 0, repeat_limit = 30;
  std::array<Buffer, 3> buffers{};
  Buffer display{}, user_copy{};
  std::array<std::uint8_t, 24> final_user{}, final_character{};
  std::uint8_t volume = 0;
  std::vector<MenuCode> sounds;
  // Drawing state: the cursor's target, the cursors, the next-page marker's pulse and the
  // name highlight's pulse.
  std::array<float, 2> target{};
  NameCursor grid_cursor, question_cursor;
  std::int16_t marker = 0, marker_step = 0;
  std::int32_t frame_alpha = 128, frame_dir = 1;
  std::uint8_t finished = 0;

  // The volume of the source, then new.
  static DataResult<NameEntryScreen> open(const DiscSource& source, const Archive& archive);
  // The current volume's texts, the pictures and the font of the archive.
  static DataResult<NameEntryScreen> make(std::uint8_t volume, const Archive& archive);
  // Over texts and pictures already at hand.
  static NameEntryScreen with(NameEntryTexts texts, NameEntryPictures pictures, std::uint8_t volume,
                              KanjiFont font);

  gs::GsFrame step(const PadState& pad, SaveContext& context);

  // The typed length of a buffer with limit L: L less the bytes from its first "_" on.
  static std::int32_t entered_length(const Buffer& buffer, std::int32_t limit);
  Buffer& active() { return buffers[std::size_t(slot)]; }

 private:
  void phase_step();
  void enter_grid();
  void handle_input(const PadState& pad, std::uint32_t confirm, std::uint32_t cancel);
  void grid_input(const PadState& pad, std::uint32_t confirm, std::uint32_t cancel);
  void menu_input(const PadState& pad, std::uint32_t confirm, std::uint32_t cancel);
  void checks_and_actions();
  void typing();
  void fade_machine();
  void finish(SaveData& save);
  void reset_trails() { grid_cursor.reset(), question_cursor.reset(), marker = 0, marker_step = 0; }
  bool repeats(std::uint32_t bit, const PadState& pad);
  void sound(std::uint32_t n) { sounds.push_back({.code = kCodeSound, .a = n}); }
  Buffer default_character() const;
  // Drawing (name_entry_draw.cpp).
  gs::GsFrame draw(const SaveData& save, const PlayerNames& names);
  void draw_pages(Layers& layers, const PlayerNames& names, std::vector<Sprite>& sprites);
  void draw_grid(Layers& layers, const PlayerNames& names, const SaveData& save, std::vector<Sprite>& sprites);
  void draw_question(Layers& layers, const PlayerNames& names, std::vector<Sprite>& sprites);
  void draw_cursor(NameCursor& cursor, Sprite& sprite, std::int32_t key, std::int32_t bars);
  void draw_text(Layers& layers, const PlayerNames& names, std::span<const std::uint8_t> text, float x, float y,
                 std::uint8_t size_class, std::int32_t alpha);
};

}  // namespace tovel::desktop
