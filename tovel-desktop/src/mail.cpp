// The mailer: its entries, its list and the reading of a plain mail.
#include <fmt/format.h>

#include <algorithm>

#include "tovel/data/fatal.h"
#include "tovel/data/log.h"
#include "tovel/data/sjis.h"
#include "tovel/data/store.h"
#include "tovel/desktop/content.h"
#include "tovel/desktop/mail.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/desktop/savesys.h"

namespace tovel::desktop {

namespace {

using F = Ps2F32;

constexpr log::Target kMailLog{"tovel_desktop::mail"};
constexpr std::int16_t kMailListLayer = 127, kMailWindowLayer = 128;
// The rows a page shows. Scrolling and the scroll bar also hold this number as plain 14 and 15 (a
// page, and one row more than a page), so a change here has to reach step_list, scroll_step,
// scroll_thumb and draw_reply_page too.
constexpr std::int32_t kMailRows = 14;

float mail_row_y(std::int32_t r) { return float(48 + 17 * r); }

}  // namespace

Viewport WindowRect::viewport() const { return Viewport::make(x, y, width, height, 1, kWindowScaleY); }

// Builds the mailer's data from the mail table, with the texts encoded once for drawing. An
// entry's place in entries is its mail id, and the list, the flags and open_mail index by that id,
// so entries must keep their order.
MailScreen MailScreen::make(const Mail& mail, const DesktopTables& desktop, const DesktopAssets& files,
                            const SaveData& save) {
  MailScreen s;
  const bool parody = save.u8_at(kParodyByte) != 0;
  // This is the table's own count, taken before blank entries are added; load_list uses it to
  // bound how many order slots it reads.
  s.entry_count = mail.mails.size();
  // The table's mails, then blank entries up to the program's own mail 511.
  const std::size_t from_table = std::min<std::size_t>(s.entry_count, kExtraMail);
  for (std::size_t id = 0; id < from_table; ++id) s.entries.push_back(mail_entry(mail, id, parody));
  complete_mail_list(from_table, s.entries);
  // One pair for each entry: first is the kind that step_list opens it by (0 plain, 1 with
  // replies), second is nonzero once the mail is read. load_list and mark_read change second
  // later.
  for (const MailEntry& e : s.entries) s.flags.emplace_back(e.values[0], e.values[1]);
  // The values fill the members by position, so this order has to match the order in which the
  // struct declares them.
  s.texts = {sjis::encode(desktop.mail_yes),       sjis::encode(desktop.mail_no),
             sjis::encode(desktop.mail_nores),     sjis::encode(desktop.mail_send_comp),
             sjis::encode(desktop.mail_sel_remail), sjis::encode(desktop.mail_send_mail),
             sjis::encode(desktop.mail_newmail),   sjis_encode_list(desktop.mail_count)};
  const CursorSheet sheet = CursorSheet::of(*files.desk);
  s.list_sheet = sheet.sprite(kMailListLayer);
  s.window_sheet = sheet.sprite(kMailWindowLayer);
  s.desk = files.desk;
  return s;
}

MailScreen MailScreen::load(const DesktopAssets& files, const SaveData& save) {
  const Volume volume = Volume::from_index(files.volume);
  return make(store::mail(volume), store::desktop(volume), files, save);
}

// Fills the list from the save's order slots, 16-bit ids that end at the first negative one, and
// returns whether a mail arrived since the last load. Nothing is cleared first, so list and unread
// must still be at their starting values or mails would be listed and counted twice.
bool MailScreen::load_list(SaveData& save) {
  bool arrived = false;
  const std::size_t k = std::min(entry_count, kMailIds);
  for (std::size_t i = 0; i < k; ++i) {
    const auto v = static_cast<std::int16_t>(save.u16_at(kMailOrder + 2 * i));
    if (v < 0) break;
    const auto id = static_cast<std::size_t>(v);
    if (id >= kMailIds) {
      // No state byte: the list goes on without it.
      if (!high_id_logged) kMailLog.warn("the mail order list holds mail {}, past the 512 mails; it is skipped", id);
      high_id_logged = true;
      continue;
    }
    const std::uint8_t state = save.u8_at(kMailStates + id);
    if (state == 0) continue;
    // States 4 to 6 are a read mail: 4 without an answer, 5 and 6 with the first or second reply
    // sent. Its kind becomes 0, so it opens as a plain mail and cannot be answered again.
    if (state >= 4 && state <= 6) {
      flags[id] = {0, 1};
    } else if (state == 1) {
      // State 1 is a mail not yet announced. Moving it to 2 in the save makes it report as arrived
      // once; later loads still count it as unread.
      save.set_u8(kMailStates + id, 2);
      ++unread;
      arrived = true;
    } else if (state == 2) {
      ++unread;
    }
    // Inserting at the front turns the save's order round: slots 3, 9, -1 give the list 9, 3, so
    // the mail added last stands on top.
    list.insert(list.begin(), static_cast<std::int32_t>(id));
  }
  return arrived;
}

void MailScreen::open(std::array<Viewport, 3>& viewports) {
  // Viewport 0 carries the list, the mail pages and the scroll bar. The animation is stepped once
  // here so that it has advanced before select_photo looks up the photo's pose in it.
  viewports[0] = Viewport::make(167, 70, 318, 250, 1, kWindowScaleY);
  photo_anim.bind(desk, "ANM_xddphot0");
  photo_anim.step();
}

bool MailScreen::confirm_pressed(const DesktopContext& context, const PadState& pad) const {
  return armed && (pad.pressed & confirm_mask(context.ctx)) != 0;
}

// Runs one frame of the mailer and returns 0 while it is up. kOpening passes to the list, the list
// to a plain or a reply mail, and both come back to the list; kClosing falls to the default case,
// which returns -1 one frame after the cancel press. Sheet cells drawn here gather in the two
// sheets until draw flushes them, so draw belongs after step in a frame.
std::int32_t MailScreen::step(DesktopContext& context, const PadState& pad) {
  // The press that opened the mailer must not open a mail too.
  const std::uint32_t confirm = confirm_mask(context.ctx), cancel = cancel_mask(context.ctx);
  if (!armed && !(pad.held & confirm)) armed = true;
  if ((pad.pressed & cancel) && (armed || (pad.held & confirm))) repeat.clear();
  switch (state) {
    case kOpening:
      // With an empty list the mailer waits here, showing no rows, until cancel is pressed; the
      // list state can therefore count on having a row under the cursor.
      if (!list.empty()) {
        context.codes.push_back({.code = kCodeSound, .a = kSoundMailList});
        select_photo();
        state = kList;
      } else if (pad.pressed & cancel) {
        state = kClosing;
      }
      break;
    case kList: step_list(context, pad); break;
    case kPlainMail: step_plain(context, pad); break;
    case kReplyMail: step_reply_mail(context, pad); break;
    default:
      // Closing puts back the starting state for the next opening but keeps the list, the flags
      // and the unread count. The animation player is emptied as well, so open has to bind it
      // again.
      state = kOpening;
      cursor = top = 0;
      armed = false;
      repeat.clear();
      first_line = reply_line = reply_choice = yes_no = gate = fade_alpha = leave_frames = 0;
      flow = kReading;
      page_state = kPageShow;
      sent = false;
      photo_shown = false;
      photo_anim = AnimPlayer();
      return -1;
  }
  return 0;
}

bool MailScreen::choice_step(DesktopContext& context, const PadState& pad, std::int32_t& choice,
                             std::int32_t count) {
  std::int32_t d = 0;
  if (repeat.acts(kPadUp, pad)) {
    d = -1;
  } else if (repeat.acts(kPadDown, pad)) {
    d = 1;
  }
  if (d == 0) return false;
  // Adding count before the remainder keeps it from going negative: up from row 0 of 3 gives (0 -
  // 1 + 3) % 3 = 2, the last row.
  choice = (choice + d + count) % count;
  context.codes.push_back({.code = kCodeSound, .a = kSoundStep});
  return true;
}

void MailScreen::scroll_step(DesktopContext& context, const PadState& pad, std::int32_t& first, std::size_t lines) {
  if (repeat.acts(kPadUp, pad)) {
    if (first > 0) {
      --first;
      context.codes.push_back({.code = kCodeSound, .a = kSoundStep});
    }
  } else if (repeat.acts(kPadDown, pad)) {
    if (std::int64_t(lines) >= first + 15) {
      ++first;
      context.codes.push_back({.code = kCodeSound, .a = kSoundStep});
    }
  }
}

void MailScreen::step_list(DesktopContext& context, const PadState& pad) {
  const auto n = static_cast<std::int32_t>(list.size());
  // 1. The cursor; the photo follows it.
  bool moved = true;
  if (repeat.acts(kPadUp, pad)) {
    if (--cursor < 0) {
      // Up from the first mail wraps to the last, with the last full page in view: 20 mails give
      // cursor 19 and top 6.
      cursor = n - 1;
      top = n >= 15 ? n - kMailRows : 0;
    } else if (top > 0 && cursor - 4 < top) {
      // Going up, the page moves early so that four rows stay visible above the cursor. With top
      // 6, a move from 10 to 9 makes top 5, and the cursor stays on row 4 of the page.
      --top;
    }
  } else if (repeat.acts(kPadDown, pad)) {
    if (++cursor > n - 1) {
      cursor = 0, top = 0;
    } else if (cursor - top > 9 && n - top >= 15) {
      // Going down, the cursor rests on row 9 while the page moves, until the last full page is
      // reached; then it walks down the remaining rows.
      ++top;
    }
  } else {
    moved = false;
  }
  if (moved) {
    context.codes.push_back({.code = kCodeSound, .a = kSoundStep});
    select_photo();
  }
  // 2, 3. The scroll bar and the unread markers' pulse.
  draw_scroll_bar(context, n, top, cursor == n - 1);
  // The pulse swings between 1.0 and 1.3, about 25 frames each way, and is clamped at both ends so
  // rounding cannot carry it past them.
  if (pulse_growing) {
    pulse = F::add(pulse, 0.012f);
    if (pulse >= 1.3f) pulse = 1.3f, pulse_growing = false;
  } else {
    pulse = F::sub(pulse, 0.012f);
    if (pulse <= 1.0f) pulse = 1.0f, pulse_growing = true;
  }
  // 4, 5, 6. The rows, the count line and the cursor.
  draw_list(context);
  // 7. Opening the mail under the cursor.
  if (confirm_pressed(context, pad) && n > 0) {
    context.codes.push_back({.code = kCodeSound, .a = kSoundConfirm});
    open_mail = list[static_cast<std::size_t>(cursor)];
    const std::int32_t kind = flags[static_cast<std::size_t>(open_mail)].first;
    // A mail of another kind leaves the state as it is, and the list stays up.
    if (kind == 0) state = kPlainMail;
    if (kind == 1) state = kReplyMail;
  } else if (pad.pressed & cancel_mask(context.ctx)) {
    state = kClosing;
  }
}

void MailScreen::mark_read(std::int32_t id) {
  auto& read = flags[static_cast<std::size_t>(id)].second;
  // The count drops only on the change from unread to read, so opening a read mail again does not
  // lower it twice.
  if (read == 0) --unread;
  read = 1;
}

void MailScreen::step_plain(DesktopContext& context, const PadState& pad) {
  const MailEntry& mail = entries[static_cast<std::size_t>(open_mail)];
  const auto lines = static_cast<std::int32_t>(mail.lines.size());
  if (page_state == kPageShow) {
    draw_page(context);
    page_state = kPageRead;
  } else if (page_state == kPageRead) {
    scroll_step(context, pad, first_line, mail.lines.size());
    draw_scroll_bar(context, lines, first_line, first_line + 14 >= lines);
    draw_page(context);
    if (pad.pressed & cancel_mask(context.ctx)) {
      context.codes.push_back({.code = kCodeSound, .a = kSoundBack});
      page_state = kPageLeave;
      leave_frames = 0;
    }
  } else if (++leave_frames <= 3) {
    // For three frames after the back press only the scroll bar is drawn and input is ignored; the
    // fourth frame writes the save and returns to the list.
    draw_scroll_bar(context, lines, first_line, first_line + 14 >= lines);
  } else {
    // Read: an answered mail keeps its answer.
    first_line = 0;
    const std::size_t at = kMailStates + static_cast<std::size_t>(open_mail);
    const std::uint8_t byte = context.ctx.save->u8_at(at);
    if (byte != 5 && byte != 6) context.ctx.save->set_u8(at, 4);
    mark_read(open_mail);
    state = kList;
    page_state = kPageShow;
    leave_frames = 0;
  }
}

std::pair<float, float> MailScreen::scroll_thumb(std::int32_t lines, std::int32_t first, bool at_end) {
  const float h = std::min(F::mul(224.0f, F::div(224.0f, F::from_i32(16 * lines))), 224.0f);
  if (at_end) return {F::add(52.0f, F::sub(224.0f, h)), h};
  return {F::add(52.0f, F::mul(F::from_i32(first), F::div(F::sub(224.0f, h), F::from_i32(lines - 14)))), h};
}

void MailScreen::draw_scroll_bar(DesktopContext& context, std::int32_t lines, std::int32_t first, bool at_end) {
  const auto [y, h] = scroll_thumb(lines, first, at_end);
  draw_sheet_cell(*list_sheet, context.viewports[0], 7, 7, 0, 368, 311, y, 4, h);
}

void MailScreen::draw_list(DesktopContext& context) {
  const Viewport& vp = context.viewports[0];
  const auto n = static_cast<std::int32_t>(list.size());
  for (std::int32_t r = 0; r < kMailRows && top + r < n; ++r) {
    const auto id = static_cast<std::size_t>(list[static_cast<std::size_t>(top + r)]);
    const MailEntry& e = entries[id];
    const float y = mail_row_y(r);
    const bool on_cursor = top + r == cursor;
    draw_desktop_text(context, kMailListLayer, vp, on_cursor ? TextBytes(with_green(e.subject)) : e.subject, 1, 139, y);
    draw_desktop_text(context, kMailListLayer, vp, on_cursor ? TextBytes(with_green(e.sender)) : e.sender, 1, 20, y);
    Sprite& sheet = *list_sheet;
    if (flags[id].second != 0) {
      draw_sheet_cell(sheet, vp, 13, 10, 192, 208, 0, y, 13, 10);
    } else {
      const float s = pulse;
      // An unread marker grows with the pulse, and its offset and place are scaled along with it:
      // at 1.3 the 13 by 10 cell becomes 16.9 by 13 with an offset of -7.8, -22.1.
      sheet.offset_x = F::mul(-6.0f, s), sheet.offset_y = F::mul(-17.0f, s);
      draw_sheet_cell(sheet, vp, 13, 10, 0, 208, 8, F::add(F::add(y, 17.0f), F::mul(9.0f, F::sub(s, 1.0f))),
                      F::mul(13.0f, s), F::mul(10.0f, s));
      // The sheet is shared, so the offset must be cleared before the read markers and the cursor
      // are drawn from it.
      sheet.offset_x = sheet.offset_y = 0;
    }
  }
  draw_desktop_text_colour(context, kMailListLayer, vp, count_line(), 1, 20, 3, 0x808080u);
  list_sheet->alpha = pulse_alpha(context.frame_counter, context.frame_rate_mode);
  draw_sheet_cell(*list_sheet, vp, 14, 11, 208, 0, 0, float(53 + 17 * (cursor - top)), 14, 11);
  list_sheet->alpha = 128;
}

std::vector<std::uint8_t> MailScreen::count_line() const {
  // None unread, one, or more.
  const std::size_t needs = unread < 1 ? 3 : (unread == 1 ? 2 : 4);
  if (texts.count.size() < needs)
    tovel::fatal(fmt::format("Desktop.mail_count has {} words, the count line needs {}", texts.count.size(), needs));
  // Word 2 stands alone when nothing is unread. Otherwise word 0, the number and a tail are
  // joined: word 1 for one mail, word 3 for more.
  if (unread < 1) return texts.count[2];
  std::vector<std::uint8_t> line = texts.count[0];
  const auto digits = format_number(unread, 1, 0);
  line.insert(line.end(), digits.begin(), digits.end());
  const auto& tail = texts.count[unread == 1 ? 1 : 3];
  line.insert(line.end(), tail.begin(), tail.end());
  return line;
}

void MailScreen::draw_page(DesktopContext& context) {
  const Viewport& vp = context.viewports[0];
  const MailEntry& mail = entries[static_cast<std::size_t>(open_mail)];
  for (std::int32_t k = 0; k < kMailRows; ++k) {
    const auto at = static_cast<std::size_t>(first_line + k);
    if (at >= mail.lines.size()) break;
    draw_desktop_text(context, kMailListLayer, vp, mail.lines[at], 0, 8, mail_row_y(k));
  }
  draw_desktop_text(context, kMailListLayer, vp, mail.subject, 0, 140, 24);
  draw_desktop_text(context, kMailListLayer, vp, mail.sender, 0, 22, 24);
  const bool read = flags[static_cast<std::size_t>(open_mail)].second != 0;
  draw_sheet_cell(*list_sheet, vp, 13, 10, read ? 192 : 0, 208, 0, 27, 13, 10);
}

}  // namespace tovel::desktop
