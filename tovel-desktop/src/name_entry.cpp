/*
 * Lets the player enter two names with the pad, the user's and then the character's, and writes
 * both to the save. Each step call advances a numbered phase, turns the pad into act, x, y and
 * input, applies that input to the active buffer, moves the fade on and draws. The route is
 * explanatory pages, the letter grid for each name, a yes-or-no question and further pages. Phases
 * and fades work in step: fade_state 3 marks the moment when the picture may change, and the pad
 * is ignored until the fade is back at 0.
 */
#include "tovel/desktop/name_entry.h"

#include <fmt/format.h>

#include <algorithm>

#include "tovel/data/qrs.h"
#include "tovel/data/qrs_texture.h"
#include "tovel/data/sjis.h"

namespace tovel::desktop {

namespace {

using Bytes = NameEntryTexts::Bytes;
using Buffer = NameEntryScreen::Buffer;

constexpr std::uint32_t kUp = 0x1000, kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000, kStart = 0x0800;
constexpr std::uint32_t kSoundPick = 4, kSoundMove = 6, kSoundDelete = 7, kSoundYesNo = 17, kSoundPage = 18,
                        kSoundNo = 19;
constexpr std::uint8_t kPlaceholder = '_';
// The grid is 15 columns by 6 lines, stored as 18 strings of five two-byte cells, three strings to
// a line. These counts must agree with the max_x and max_y set in enter_grid and with the
// divisions by 3 and 5 in typing.
constexpr std::size_t kGridRows = 18, kNameRowBytes = 14, kPages = 5;

DataError shortage(std::string_view field, std::size_t has, std::size_t needs) {
  return DataError::format(fmt::format("NameEntry.{} has {} entries, the name entry needs {}", field, has, needs));
}

// A line that is not in the table becomes empty bytes instead of an error, so make can fill its
// fixed arrays from shorter lists.
Bytes line_of(const std::vector<std::string_view>& lines, std::size_t i) {
  return i < lines.size() ? sjis::encode(lines[i]) : Bytes{};
}

// The bytes of a text up to its first zero byte, at most `limit`.
template <class Range>
Bytes up_to_nul(const Range& r, std::size_t limit) {
  Bytes out;
  for (std::uint8_t b : r) {
    if (b == 0 || out.size() >= limit) break;
    out.push_back(b);
  }
  return out;
}

// Looks the object up in the file's index before loading, so a missing object is reported as
// file::object. Errors from reading the file or its index are passed on unchanged.
DataResult<ClutTexture> named_picture(const Archive& archive, std::string_view file, std::string_view object) {
  auto bytes = archive.read(file);
  if (!bytes) return std::unexpected(bytes.error());
  auto index = qrs::QrsIndex::read(std::move(*bytes));
  if (!index) return std::unexpected(index.error());
  if (!qrs::object_index(*index, object))
    return std::unexpected(DataError::not_found(fmt::format("{}::{}", file, object)));
  return ClutTexture::load(archive, file, object, std::nullopt);
}

}  // namespace

DataResult<NameEntryTexts> NameEntryTexts::make(const NameEntry& t, const NameEntry& own) {
  // The loops below index these four lists directly, so their outer sizes are checked first. The
  // other lists go through line_of or a bounded loop and may be short.
  if (t.str_msg.size() < 3) return std::unexpected(shortage("str_msg", t.str_msg.size(), 3));
  if (t.reset.size() < 3) return std::unexpected(shortage("reset", t.reset.size(), 3));
  if (t.name_info.size() < 3) return std::unexpected(shortage("name_info", t.name_info.size(), 3));
  if (t.menu.size() < 4) return std::unexpected(shortage("menu", t.menu.size(), 4));
  NameEntryTexts out;
  out.yes = sjis::encode(t.yes), out.no = sjis::encode(t.no);
  out.enter = sjis::encode(t.enter), out.all_reset = sjis::encode(t.all_reset);
  out.entry_name = sjis::encode(t.entry_name), out.entry_game_name = sjis::encode(t.entry_game_name);
  out.default_game_name = sjis::encode(t.default_game_name), out.face_dashes = sjis::encode(t.face_dashes);
  for (std::size_t s = 0; s < 3; ++s) {
    out.str_msg[s] = {line_of(t.str_msg[s], 0), line_of(t.str_msg[s], 1)};
    out.reset[s] = sjis::encode(t.reset[s]);
    out.name_info[s] = {line_of(t.name_info[s], 1), line_of(t.name_info[s], 2)};
  }
  for (std::size_t i = 0; i < 4; ++i) out.err_name[i] = line_of(t.err_name, i), out.menu[i] = line_of(t.menu, i);
  out.affirmation = {line_of(t.affirmation, 0), line_of(t.affirmation, 1)};
  for (std::size_t p = 0; p < kPages && p < t.info.size(); ++p) out.info[p] = {line_of(t.info[p], 0), line_of(t.info[p], 1)};
  for (std::size_t r = 0; r < kGridRows; ++r) {
    out.grid[r] = line_of(t.eigo_block, r);
    // Short or missing rows are padded with zero bytes. The last cell typing reads is at bytes 8
    // and 9, so a row of 14 always covers it, and a zero there means no letter.
    if (out.grid[r].size() < kNameRowBytes) out.grid[r].resize(kNameRowBytes, 0);
  }
  // The refused names come from the volume's own table, while the texts above come from t, which
  // make fills from the current one.
  for (std::string_view f : own.forbidden) out.forbidden.push_back(sjis::encode(f));
  return out;
}

DataResult<NameEntryPictures> NameEntryPictures::load(const Archive& archive, std::string_view face_tex) {
  NameEntryPictures p;
  auto window = ClutTexture::window_frame(archive);
  if (!window) return std::unexpected(DataError::not_found("xwindow::TEX_xwindo00"));
  p.window = std::move(*window);
  auto face = named_picture(archive, "xwin_f00", face_tex);
  if (!face) return std::unexpected(face.error());
  p.face = std::move(*face);
  auto font = named_picture(archive, "xasc00", "TEX_xasc00");
  if (!font) return std::unexpected(font.error());
  p.font = std::move(*font);
  return p;
}

// Finds how many letters were typed by counting back from the first placeholder, so the buffer
// must hold exactly `limit` bytes before its zero. With a limit of 14, "Tom" and eleven
// underscores give 14 - 11 = 3. Without a placeholder the name counts as full.
std::int32_t NameEntryScreen::entered_length(const Buffer& buffer, std::int32_t limit) {
  const Bytes text = up_to_nul(buffer, 20);
  const auto at = std::find(text.begin(), text.end(), kPlaceholder);
  if (at == text.end()) return limit;
  return limit - std::int32_t(text.end() - at);
}

// Fills up to 14 places with the default name and underscores, as entered_length expects; a
// four-letter name is followed by ten underscores. The zero at index 14 cuts off a longer name.
Buffer NameEntryScreen::default_character() const {
  Buffer b{};
  const Bytes name = up_to_nul(texts.default_game_name, 19);
  std::copy(name.begin(), name.end(), b.begin());
  for (std::size_t i = name.size(); i < 14; ++i) b[i] = kPlaceholder;
  b[14] = 0;
  return b;
}

NameEntryScreen NameEntryScreen::with(NameEntryTexts texts, NameEntryPictures pictures, std::uint8_t volume,
                                      KanjiFont font) {
  NameEntryScreen s;
  s.texts = std::move(texts);
  s.pictures = std::move(pictures);
  s.volume = volume;
  s.font = std::move(font);
  std::fill_n(s.buffers[0].begin(), 7, kPlaceholder);
  std::fill_n(s.buffers[1].begin(), 18, kPlaceholder);
  // The default comes from texts, so this must follow the move into s.
  s.buffers[2] = s.default_character();
  s.length = 0;
  return s;
}

DataResult<NameEntryScreen> NameEntryScreen::make(std::uint8_t volume, const Archive& archive) {
  const NameEntry& own = store::nameentry(Volume::from_index(volume));
  auto texts = NameEntryTexts::make(store::nameentry_current(), own);
  if (!texts) return std::unexpected(texts.error());
  auto pictures = NameEntryPictures::load(archive, own.face_tex);
  if (!pictures) return std::unexpected(pictures.error());
  auto font = KanjiFont::load(volume, archive);
  if (!font) return std::unexpected(font.error());
  return with(std::move(*texts), std::move(*pictures), volume, std::move(*font));
}

// Tells whether a button acts on this call: at once when pressed, then at intervals while held.
// After a held button has fired, the counter restarts at 2 and the limit is 9, so it fires again
// on the seventh call. A release puts the long limit of 30 back. Counter and limit are shared by
// the buttons, and a held button must be asked about once a frame to keep this pace.
bool NameEntryScreen::repeats(std::uint32_t bit, const PadState& pad) {
  if (pad.pressed & bit) return true;
  if (pad.released & bit) {
    repeat_limit = 30;
    return false;
  }
  if (!(pad.repeat & bit)) return false;
  if (++repeat_counter != repeat_limit) return false;
  repeat_counter = 2, repeat_limit = 9;
  return true;
}

void NameEntryScreen::enter_grid() {
  phase = 7, hold = 0;
  max_x = 14, max_y = 5, min_x = 0, min_y = 0;
}

void NameEntryScreen::phase_step() {
  switch (phase) {
    case 0: phase = 1; break;
    case 1:
    case 19:
      if (input == 1) fade_state = 1;
      input = 0;
      // fade_machine sets state 3 at the end of one step and leaves it at the end of the next, so
      // this branch runs once for each page turned.
      if (fade_state == 3) {
        ++page_count;
        // page_count runs on through both phases: phase 1 gives way to the grid when it reaches 2,
        // and phase 19 goes on from 2, shows pages 2, 3 and 4 and ends at 5.
        if (phase == 1 && page_count == 2) {
          fade_state = 2, layout = kGridLayout, act = kGrid;
          enter_grid();
        } else if (phase == 19 && page_count == 5) {
          phase = 20;
        }
      }
      break;
    case 14:
      // Reached when the first name is accepted. The copy still contains its placeholders; phase
      // 16 cuts them off.
      user_copy = {};
      for (std::size_t i = 0; i < 20 && buffers[1][i] != 0; ++i) user_copy[i] = buffers[1][i];
      slot = 2, name_step = 2, max_length = 14;
      // The second buffer may already hold a name typed before the player went back, so its length
      // is counted instead of being set to 0.
      length = std::uint16_t(entered_length(buffers[2], 14));
      reset_trails();
      act = kGrid, x = 0, y = 0;
      phase = saved_phase, layout = std::uint16_t(saved_layout);
      break;
    case 16: {
      saved_layout = std::int16_t(layout);
      // The question opens with No chosen, so pressing confirm straight away does not accept the
      // names.
      phase = 17, layout = kQuestionLayout, act = kQuestion, yes = 0;
      const auto cut = [](const Buffer& b, std::array<std::uint8_t, 24>& out) {
        out = {};
        // Stops at the first placeholder, so "Tom" followed by underscores is kept as "Tom" and a
        // zero-filled rest.
        for (std::size_t i = 0; i < b.size() && b[i] != 0 && b[i] != kPlaceholder; ++i) out[i] = b[i];
      };
      cut(user_copy, final_user);
      cut(buffers[2], final_character);
      break;
    }
    case 17:
      // Only the answer is noted here. It takes effect after the fade-out, when fade_state is 3,
      // so the question stays on screen while it fades.
      if (input == 1) answer = yes ? 1 : -1, fade_state = 1;
      else if (input == -1) answer = -1, fade_state = 1;
      input = 0;
      if (fade_state == 3 && answer != 0) {
        reset_trails();
        act = kGrid, x = 0, y = 0;
        if (answer == -1) {
          // No goes back to the grid with both buffers untouched and the Enter item chosen, which
          // replaces the kGrid set just above.
          phase = saved_phase, layout = std::uint16_t(saved_layout), act = kEnterItem;
        } else {
          length = 0, phase = 18;
        }
        answer = 0;
      }
      break;
    case 18: act = kPages, layout = kPagesLayout, phase = 19; break;
    // The grid phase comes here. Clearing the last input before the pad is read makes one press
    // type or delete a single letter.
    default: input = 0; break;
  }
}

void NameEntryScreen::grid_input(const PadState& pad, std::uint32_t confirm, std::uint32_t cancel) {
  if (repeats(kUp, pad)) --y, sound(kSoundMove);
  else if (repeats(kDown, pad)) ++y, sound(kSoundMove);
  else if (repeats(kLeft, pad)) --x, sound(kSoundMove);
  else if (repeats(kRight, pad)) ++x, sound(kSoundMove);
  else if (repeats(confirm, pad)) input = 1, sound(kSoundPick);
  else if (repeats(cancel, pad)) input = -1, sound(kSoundDelete);
  else if (repeats(kStart, pad)) y = max_y, act = kEnterItem, sound(kSoundMove);
  // Leaving the grid at the top or bottom picks the item under the column: with 15 columns, x 0 to
  // 4 is Reset, 5 to 9 Back and 10 to 14 Enter. The column is remembered for the way back. y stays
  // at -1 or 6, which typing turns into a row outside 0 to 17 and skips.
  if (y < min_y || y > max_y) {
    const std::int32_t columns = max_x + 1;
    const std::int16_t item = x < columns / 3 ? kResetItem : x >= 2 * columns / 3 ? kEnterItem : kBackItem;
    act = last_item = item;
    remembered_x = x;
  }
  if (x > max_x) x = min_x;
  if (x < min_x) x = max_x;
}

void NameEntryScreen::menu_input(const PadState& pad, std::uint32_t confirm, std::uint32_t cancel) {
  // Returning from the item the player arrived on restores the remembered column. The other items
  // use a fixed one: with max_x 14, a third is 4 and a sixth is 2, giving columns 2, 6 and 10.
  const auto column = [&](std::int16_t item) {
    if (item == last_item) return remembered_x;
    const std::int32_t third = max_x / 3, sixth = max_x / 6;
    return item == kResetItem ? sixth : item == kBackItem ? sixth + third : sixth + 2 * third;
  };
  bool moved = true;
  // Up enters the grid at its last line and Down at its first, so grid and menu form one vertical
  // loop. Left and Right step act by one, which relies on the three items having consecutive
  // values.
  if (repeats(kUp, pad)) x = column(act), y = max_y, act = kGrid;
  else if (repeats(kDown, pad)) x = column(act), y = min_y, act = kGrid;
  else if (repeats(kLeft, pad)) act = act == kResetItem ? std::int16_t(kEnterItem) : std::int16_t(act - 1);
  else if (repeats(kRight, pad)) act = act == kEnterItem ? std::int16_t(kResetItem) : std::int16_t(act + 1);
  else if (repeats(kStart, pad)) act = kEnterItem;
  else moved = false;
  if (moved) {
    // Moving away clears the message left by a refused item.
    message = 0;
    sound(kSoundMove);
    return;
  }
  if (repeats(confirm, pad)) input = 1, sound(kSoundPick);
  else if (repeats(cancel, pad)) input = -1, sound(kSoundDelete);
}

void NameEntryScreen::handle_input(const PadState& pad, std::uint32_t confirm, std::uint32_t cancel) {
  switch (act) {
    case kGrid: grid_input(pad, confirm, cancel); break;
    case kResetItem:
    case kBackItem:
    case kEnterItem: menu_input(pad, confirm, cancel); break;
    case kQuestion:
      if (repeats(kUp, pad)) yes = 1, sound(kSoundYesNo);
      else if (repeats(kDown, pad)) yes = 0, sound(kSoundYesNo);
      else if (pad.pressed & confirm) input = 1, sound(kSoundPage);
      else if (pad.pressed & cancel) input = -1, sound(kSoundNo);
      break;
    case kPages:
      if (pad.pressed & confirm) input = 1, sound(kSoundPage);
      break;
    default: break;
  }
}

void NameEntryScreen::checks_and_actions() {
  if (accept == 0 && act != kQuestion) {
    // The sign flips on every 31st call: thirty calls raise the counter from 0 to 30 and the next
    // one resets it.
    if (blink_counter == 30) blink_counter = 0, blink_sign = -blink_sign;
    else ++blink_counter;
  }
  display = {};
  const Bytes shown = up_to_nul(active(), 19);
  std::copy(shown.begin(), shown.end(), display.begin());
  // The blinking mark is put only into the display copy; the name itself keeps its placeholder. A
  // full name has no place left for it.
  if (length <= 19 && length < std::uint16_t(max_length)) display[length] = blink_sign > 0 ? kPlaceholder : ' ';

  if (hold != 1 && input == 1 && act == kEnterItem) {
    // Folds the name for comparison: it ends at the first placeholder, spaces are dropped and A to
    // Z become lower case, so "Al Bo" is compared as "albo". The whole name must match a forbidden
    // one; containing it is not enough.
    Bytes folded;
    for (std::uint8_t b : up_to_nul(active(), 19)) {
      if (b == kPlaceholder) break;
      if (b == ' ') continue;
      folded.push_back(b >= 'A' && b <= 'Z' ? std::uint8_t(b - 'A' + 'a') : b);
    }
    const auto refused = [&] {
      return std::any_of(texts.forbidden.begin(), texts.forbidden.end(),
                         [&](const Bytes& f) { return up_to_nul(f, f.size()) == folded; });
    };
    // A name made only of spaces has a length but folds to nothing, and is refused like an empty
    // one.
    if (length < 1 || folded.empty()) {
      message = 1;
    } else if (slot == 2 && refused()) {
      message = 3;
    } else {
      // input is cleared because phase 14 does not clear it and moves act to the grid; a leftover
      // 1 would type a letter into the second name.
      saved_phase = phase, saved_layout = std::int16_t(layout), input = 0;
      // The first name goes straight to state 3, so the block below changes the phase in this same
      // call. The second starts a fade-out, and accept stays 1 until that has ended.
      if (accept == 0) fade_state = slot == 2 ? 1 : 3, accept = 1;
    }
  } else if (hold != 1 && input == 1 && act == kBackItem) {
    if (slot == 1) {
      message = 2;
    } else {
      saved_phase = phase, saved_layout = std::int16_t(layout), input = 0;
      // slot becomes 1 later in this call, and the drawing shows display for the active name.
      // Without this copy the character's name would appear in the user's place for one frame.
      display = buffers[1];
      if (accept == 0) fade_state = 3, accept = 2;
    }
  }
  if (accept == 1 && fade_state == 3) {
    // name_step 1 leads to phase 14, which starts the second name, and name_step 2 to phase 16,
    // which prepares the question.
    phase = std::int16_t(12 + 2 * name_step);
    accept = 0;
  } else if (accept == 2 && fade_state == 3) {
    if (name_step == 2) {
      slot = 1, name_step = 1, max_length = 18;
      reset_trails();
      act = kGrid, x = 0, y = 0;
      length = std::uint16_t(entered_length(buffers[1], 18));
      phase = saved_phase, layout = std::uint16_t(saved_layout);
      enter_grid();
    }
    accept = 0;
  }
}

void NameEntryScreen::typing() {
  if (phase == 7) {
    // Turns the cursor into a string and a cell: x 7, y 2 is row 2 * 3 + 7 / 5 = 7, and the cell
    // starts at byte 7 % 5 * 2 = 4.
    row_index = y * 3 + x / 5;
    highlighted_row.clear();
  }
  const bool on_row = phase == 7 && row_index >= 0 && row_index < std::int32_t(kGridRows);
  if (act == kGrid && on_row) {
    const Bytes& row = texts.grid[std::size_t(row_index)];
    const std::size_t at = std::size_t(x % 5) * 2;
    cell.clear();
    for (std::size_t i = at; i < at + 2 && i < row.size() && row[i] != 0; ++i) cell.push_back(row[i]);
    const Bytes whole = up_to_nul(row, row.size());
    Bytes out(whole.begin(), whole.begin() + std::ptrdiff_t(std::min(at, whole.size())));
    // Rebuilds the row with the chosen cell between the marks #G and #W. A full-width space, 0x81
    // 0x40 in Shift JIS, is replaced by a filled square so that the choice can be seen.
    out.insert(out.end(), {'#', 'G'});
    if (cell == Bytes{0x81, 0x40}) out.insert(out.end(), {0x81, 0xA1});
    else out.insert(out.end(), cell.begin(), cell.end());
    out.insert(out.end(), {'#', 'W'});
    if (at + cell.size() < whole.size()) out.insert(out.end(), whole.begin() + std::ptrdiff_t(at + cell.size()), whole.end());
    if (out.size() > 64) out.resize(64);
    highlighted_row = std::move(out);
  }
  Buffer& buffer = active();
  if (input == 1 && act == kGrid) {
    if (length < std::uint16_t(max_length)) {
      // A name takes one byte per letter, so only the first byte of the two-byte cell is stored.
      buffer[length] = cell.empty() ? 0 : cell[0];
      ++length;
    }
    // The letter that fills the name also moves the player to the Enter item.
    if (length >= std::uint16_t(max_length)) y = max_y, act = kEnterItem;
  }
  if (input == -1 && act != kQuestion) {
    // Works from the menu items as well as from the grid. With length 3, index 2 becomes a
    // placeholder again and the length drops to 2.
    if (length >= 1 && length <= 20) buffer[length - 1u] = kPlaceholder;
    if (length > 0) --length;
  }
  if (input == 1 && act == kResetItem) {
    if (slot == 2) {
      // The console puts the text cursor at 4 whatever the default name's length.
      buffer = default_character(), length = 4;
    } else {
      buffer = {};
      std::fill_n(buffer.begin(), 18, kPlaceholder);
      length = 0;
    }
  }
}

// Runs 1, 5, 3 to fade out and 2 or 3, 6, 4, 9, 0 to fade in. State 3 lasts one frame so that the
// phase or a pending accept can react to it, and busy is released only in state 9.
void NameEntryScreen::fade_machine() {
  switch (fade_state) {
    case 1: fade_state = 5, busy = 1; break;
    case 2: fade_alpha = 0, fade_state = 6, busy = 1; break;
    case 3: fade_state = 6; break;
    case 4: fade_state = 9; break;
    case 5:
      // The explanatory pages do not fade out: alpha stays at 128 and the next page simply
      // replaces the last.
      if (layout == kPagesLayout) {
        fade_alpha = 128, fade_state = 3;
      } else if ((fade_alpha -= fade_step) < 0) {
        fade_alpha = 0, fade_state = 3;
      }
      break;
    case 6:
      if ((fade_alpha += fade_step) > 128) fade_alpha = 128, fade_state = 4;
      break;
    case 9: busy = 0, fade_state = 0; break;
    default: break;
  }
  // The active name's frame breathes once the page is fully shown.
  if (fade_alpha < 128) {
    frame_alpha = fade_alpha, frame_dir = 1;
  } else {
    frame_alpha += (fade_step / 2) * frame_dir;
    if (frame_alpha > 128) frame_alpha = 128, frame_dir = -1;
    if (frame_alpha < 0) frame_alpha = 0, frame_dir = 1;
  }
}

void NameEntryScreen::finish(SaveData& save) {
  const auto write = [&](std::size_t offset, const std::array<std::uint8_t, 24>& name) {
    // Each field is written at its full length with zeros after the name, so nothing of a longer
    // earlier name remains. kNameLength must be at least 23 for the copy to fit.
    const Bytes text = up_to_nul(name, 23);
    Bytes field(SaveData::kNameLength, 0);
    std::copy(text.begin(), text.end(), field.begin());
    save.set_bytes(offset, field);
  };
  write(SaveData::kCharacterName, final_character);
  write(SaveData::kUserName, final_user);
  finished = 1;
}

gs::GsFrame NameEntryScreen::step(const PadState& pad, SaveContext& context) {
  // 1. Done, or a game whose set-up has named the player already.
  if (finished) return {};
  SaveData& save = *context.save;
  if (save.u8_at(kNameEntrySkip) != 0) {
    finished = 1;
    return {};
  }
  // 2. The player's own confirm and cancel buttons.
  const std::uint32_t confirm = save.u16_at(SaveData::kConfirmMask), cancel = save.u16_at(SaveData::kCancelMask);
  // 3. to 7. The phase, the pad, the checks, the typing and the fades.
  if (phase == 20) {
    finish(save);
    return {};
  }
  // The order matters: phase_step consumes the last frame's input before the pad sets a new one,
  // and the fade moves last so that its state 3 is seen by the next frame's phase_step and checks.
  phase_step();
  if (busy != 1 && fade_state == 0) handle_input(pad, confirm, cancel);
  checks_and_actions();
  typing();
  fade_machine();
  // 8. The picture.
  return draw(save, PlayerNames::from_save(context));
}

DataResult<NameEntryScreen> NameEntryScreen::open(const DiscSource& source, const Archive& archive) {
  auto volume = source.volume();
  if (!volume) return std::unexpected(volume.error());
  return make(volume->index(), archive);
}

}  // namespace tovel::desktop
