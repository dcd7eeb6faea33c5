#pragma once
// The desktop's mailer, and what every desktop application draws and steps with: the
// desktop text in its default colour, the cursor sheet of "xddesk01", the pulsing cursor
// and the key repeat of the list cursors.
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/desktop_tables.h"
#include "tovel/desktop/anm.h"
#include "tovel/desktop/desktop.h"
#include "tovel/desktop/desktop_mail.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/desktop/sprite.h"

namespace tovel::desktop {

// Sounds the applications ask the desktop for.
inline constexpr std::uint32_t kSoundConfirm = 4, kSoundMailList = 5, kSoundStep = 6, kSoundBack = 7,
                               kSoundReplySent = 15, kSoundRefusal = 20, kSoundChime = 74;
// The desktop text's colour: entry 7 of the sprite colour table.
inline constexpr std::size_t kDesktopTextColour = 7;

// One line of desktop text: a small-glyph style (8192-byte picture, 16 quads) in colour
// entry 7, alpha factor 1.0, the flag as the style's shadow switch, the pen at (x, y).
void draw_desktop_text(DesktopContext& context, std::int16_t layer, const Viewport& viewport, TextBytes text,
                       std::uint8_t flag, float x, float y);
// The same with the colour's alpha byte replaced.
void draw_desktop_text_alpha(DesktopContext& context, std::int16_t layer, const Viewport& viewport, TextBytes text,
                             std::uint8_t flag, float x, float y, std::uint8_t alpha);
// The same in a given colour (r in bits 0-7 up to b in 16-23) with alpha byte 128.
void draw_desktop_text_colour(DesktopContext& context, std::int16_t layer, const Viewport& viewport,
                              TextBytes text, std::uint8_t flag, float x, float y, std::uint32_t rgb);
// The text behind the green escape "#G", as a cursor row shows it.
std::vector<std::uint8_t> with_green(TextBytes text);
// Colour entry `index` of the font's table as a text colour word; a table too short for it
// stops the process, naming the table.
std::uint32_t desktop_colour(const DesktopContext& context, std::size_t index);

// The applications' cursor, marker and scroll-bar picture: "TEX_xddcurs1" with
// "CLT_xddcurs1" of the desktop's file (index 0 for a name the file lacks), 64 rows.
struct CursorSheet {
  gs::TexRef texture;
  static CursorSheet of(const QrsFile& desk);
  // A sheet sprite at that layer, colour 0x80808080, scale 1.0, one column.
  Sprite sprite(std::int16_t layer) const;
};

// Draws one cell (width x height texels from u, v in sixteenths of a texel) of the sheet
// at (x, y), w x h design units.
void draw_sheet_cell(Sprite& sheet, const Viewport& viewport, std::int32_t cell_w, std::int32_t cell_h,
                     std::int32_t u, std::int32_t v, float x, float y, float w, float h);

// The cursor's pulsing alpha: 48 plus a triangle of the frame counter (period 160 in steps
// of 5, or 128 at 30 frames a second), at most 128.
std::uint8_t pulse_alpha(std::int32_t frame_counter, std::int32_t frame_rate_mode);

// The list cursors' key repeat: a newly pressed direction acts at once; while it stays in
// the repeat mask one shared counter counts frames and acts at the delay (30 after a
// release), then restarts at 2 with delay 9, so a held direction moves every 7 frames.
struct KeyRepeat {
  std::int32_t counter = 0;
  std::int16_t delay = 30;
  bool first = false;

  bool acts(std::uint32_t bit, const PadState& pad);
  void clear() { first = false, counter = 0; }
};

// The confirm and cancel masks the save keeps.
std::uint32_t confirm_mask(const SaveContext& ctx);
std::uint32_t cancel_mask(const SaveContext& ctx);

inline constexpr std::size_t kMailStates = SaveData::kMailStates, kMailOrder = SaveData::kMailOrder,
                              kMailIds = SaveData::kMailCount;

// A rectangle of the window space (448 lines) that a window viewport shows.
struct WindowRect {
  float x = 0, y = 0, width = 0, height = 0;
  Viewport viewport() const;
};

class MailScreen {
 public:
  static constexpr std::int32_t kOpening = 0, kList = 1, kPlainMail = 2, kReplyMail = 3, kClosing = 4;
  static constexpr std::int32_t kPageShow = 5, kPageRead = 6, kPageLeave = 7;
  // The reply flow's stages.
  static constexpr std::int32_t kReading = 1, kChoiceOpening = 2, kChoosing = 3, kReplyPage = 4, kConfirmBox = 5,
                                kFlowEnd = 6;

  struct Texts {
    std::vector<std::uint8_t> yes, no, nores, send_comp, sel_remail, send_mail, newmail;
    std::vector<std::vector<std::uint8_t>> count;
  };

  std::vector<MailEntry> entries;  // by mail id, 512
  std::vector<std::pair<std::int32_t, std::int32_t>> flags;  // (kind, read value) by id
  std::vector<std::int32_t> list;  // ids, the last delivered first
  std::size_t entry_count = 0;
  Texts texts;
  std::int32_t cursor = 0, top = 0, first_line = 0, reply_line = 0;
  std::int16_t unread = 0;
  std::int32_t state = kOpening, page_state = kPageShow, flow = kReading, reply_choice = 0, yes_no = 0, gate = 0;
  std::int32_t fade_alpha = 0, leave_frames = 0;
  std::int32_t open_mail = 0;  // the id being read
  KeyRepeat repeat;
  bool armed = false, sent = false, high_id_logged = false;
  float pulse = 1.0f;
  bool pulse_growing = true;
  bool photo_shown = false;
  std::int32_t photo = 0;
  std::array<std::uint32_t, 4> photo_position{};
  std::optional<Sprite> list_sheet, window_sheet;
  WindowRect window{90, 270, 224, 80};
  AnimPlayer photo_anim;
  QrsFileRef desk;
  std::int32_t notice_frames = 0;
  std::uint8_t notice_alpha = 0;

  // The mails of the volume's tables (Parody Mode's when the save has it on), the mail
  // texts of its Desktop group and the desktop's sheet.
  static MailScreen make(const Mail& mail, const DesktopTables& desktop, const DesktopAssets& files,
                         const SaveData& save);
  static MailScreen load(const DesktopAssets& files, const SaveData& save);

  // The delivered mails, the last first; true when one arrived since the last look.
  bool load_list(SaveData& save);
  void open(std::array<Viewport, 3>& viewports);
  std::int32_t step(DesktopContext& context, const PadState& pad);
  void draw(DesktopContext& context);
  void select_photo();
  // The new-mail notice in the alpha the desktop gives it; the frames it has been shown.
  std::int32_t draw_new_mail(DesktopContext& context);
  // The list's count line: the unread count in the table's words.
  std::vector<std::uint8_t> count_line() const;
  // The list's scroll thumb for that many lines: y and height.
  static std::pair<float, float> scroll_thumb(std::int32_t lines, std::int32_t first, bool at_end);

 private:
  bool confirm_pressed(const DesktopContext& context, const PadState& pad) const;
  void step_list(DesktopContext& context, const PadState& pad);
  void step_plain(DesktopContext& context, const PadState& pad);
  void step_reply_mail(DesktopContext& context, const PadState& pad);
  void step_reply(DesktopContext& context, const PadState& pad);
  void reply_choice_box(DesktopContext& context, const PadState& pad);
  void close_reply();
  void mark_read(std::int32_t id);
  void scroll_step(DesktopContext& context, const PadState& pad, std::int32_t& first, std::size_t lines);
  bool choice_step(DesktopContext& context, const PadState& pad, std::int32_t& choice, std::int32_t count);
  void draw_scroll_bar(DesktopContext& context, std::int32_t lines, std::int32_t first, bool at_end);
  void draw_list(DesktopContext& context);
  void draw_page(DesktopContext& context);
  void draw_reply_page(DesktopContext& context);
  void draw_choice(DesktopContext& context);
  void draw_reply_box(DesktopContext& context);
  void draw_sent(DesktopContext& context);
  void draw_window_frame(const WindowRect& rect, std::uint8_t alpha);
  void set_window(DesktopContext& context, const WindowRect& rect);
  const MailReply* chosen_reply() const;
};

}  // namespace tovel::desktop
