/*
 * Runs the system menu as a state machine over numbered pages, drawing nothing itself. The table's
 * pages and texts are encoded once when the screen is built; after that, update first finishes
 * pending work, then takes a requested page, then switches pages, then hands the input to the
 * handler of the current page. A handler moves on by setting target and window = 3, and the switch
 * waits until advance_window has brought window back to 0. Within a page, phase selects the step,
 * so whatever leaves a page must reset it to 0. Choices go straight into the save, and effects
 * outside the menu are queued as codes.
 */
#include "tovel/desktop/dtmenu.h"

#include <algorithm>
#include <utility>

#include "tovel/data/log.h"
#include "tovel/data/sjis.h"
#include "tovel/data/title_tables.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/message_slot.h"

namespace tovel::desktop {
namespace {

constexpr log::Target kMenuLog{"tovel_desktop::dtmenu"};

std::vector<std::uint8_t> menu_encoded(std::string_view text) { return sjis::encode(text); }

DataError menu_shortage(std::string_view field, std::size_t has, std::size_t needs) {
  return DataError::format(fmt::format("DtMenu.{} has {} entries, the menu needs {}", field, has, needs));
}

// The first line of entries 0 and 1 of an on/off explanation.
DataResult<std::array<std::vector<std::uint8_t>, 2>> menu_first_lines(std::string_view field,
                                                                  const std::vector<std::vector<std::string_view>>& e) {
  // Counts only the leading entries that have a line, so a gap in entry 0 reports 0 entries even
  // if entry 1 is filled.
  std::size_t usable = 0;
  while (usable < e.size() && usable < 2 && !e[usable].empty()) ++usable;
  if (usable < 2) return std::unexpected(menu_shortage(field, usable, 2));
  return std::array<std::vector<std::uint8_t>, 2>{menu_encoded(e[0][0]), menu_encoded(e[1][0])};
}

std::uint8_t menu_save_u8(const SaveContext& c, std::size_t at) { return c.save->u8_at(at); }

}  // namespace

// Makes one flat run of fixed cells, so text i starts at byte i * 16. Short texts are filled with
// spaces and longer ones are cut at 16 bytes.
std::vector<std::uint8_t> names_padded16(std::span<const std::string_view> texts) {
  std::vector<std::uint8_t> out;
  out.reserve(texts.size() * 16);
  for (std::string_view text : texts) {
    auto bytes = sjis::encode(text);
    bytes.resize(16, 0x20);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// The new fade starts from the colour reached so far, so closing the menu in the middle of a fade
// does not jump. The blend has to be taken before target, step and steps are overwritten.
void DtMenuDim::restart_towards_clear() {
  colour = blend_rgba(colour, target, step, steps);
  target = 0, step = 0, steps = 6;
}

// Every table entry that is indexed without a further test below is checked here first, so a short
// table gives an error and not a read past the end.
DataResult<DtMenuScreen> DtMenuScreen::make(const DtMenu& table, std::uint8_t volume,
                                            std::optional<ClutTexture> frame, std::optional<ClutTexture> keyboard) {
  if (table.dialog.size() < 2) return std::unexpected(menu_shortage("dialog", table.dialog.size(), 2));
  if (table.reset_info2.size() < 2) return std::unexpected(menu_shortage("reset_info2", table.reset_info2.size(), 2));
  // Counts help entries up to the first with fewer than two lines; all four controller types need
  // both.
  std::size_t helps = 0;
  while (helps < table.help.size() && helps < 4 && table.help[helps].size() >= 2) ++helps;
  if (helps < 4) return std::unexpected(menu_shortage("help", helps, 4));
  auto vibration = menu_first_lines("vibration_info", table.vibration_info);
  if (!vibration) return std::unexpected(vibration.error());
  auto voice = menu_first_lines("voice_info", table.voice_info);
  if (!voice) return std::unexpected(voice.error());
  auto strwin = menu_first_lines("strwin_info", table.strwin_info);
  if (!strwin) return std::unexpected(strwin.error());

  DtMenuScreen m;
  // 1. The table's pages, then empty ones up to the fixed count.
  for (const MenuElement& e : table.elements) {
    if (m.pages.size() == kPages) break;
    DtMenuPage p;
    if (e.name) p.name = menu_encoded(*e.name);
    if (e.title) p.title = menu_encoded(*e.title);
    if (e.data) {
      p.items = e.data->items;
      p.disp = e.data->disp, p.width = e.data->width;
      // At most 16 items are kept, and the list is cut to match, so a cursor below count is a
      // valid index into items.
      p.count = std::int16_t(std::min<std::size_t>(p.items.size(), 16));
      p.items.resize(std::size_t(p.count));
    }
    m.pages.push_back(std::move(p));
  }
  // Page numbers are used as direct indexes, pages[2] for one, so the vector has its full length
  // even when the table is shorter.
  m.pages.resize(kPages);
  // 2. Every text the pages show, in the game's encoding.
  m.answers = names_padded16(table.dialog);
  m.reset_text = menu_encoded(table.reset_info);
  m.reset_lines = {menu_encoded(table.reset_info2[0]), menu_encoded(table.reset_info2[1])};
  m.on_off = names_padded16(table.on_off);
  m.voices = names_padded16(table.voice);
  m.sounds = names_padded16(table.sound);
  m.controllers = names_padded16(table.ctrl);
  m.buttons = names_padded16(table.ctrl_btn);
  m.sticks = names_padded16(table.ctrl_mov);
  m.cameras = names_padded16(table.ctrl_cam);
  // This order is the one option_switch counts on: pair 0 for page 3, 1 for page 10 and 2 for page
  // 11.
  m.option_lines = {std::move(*vibration), std::move(*voice), std::move(*strwin)};
  for (std::size_t t = 0; t < 4; ++t)
    m.help_lines[t] = {menu_encoded(table.help[t][0]), menu_encoded(table.help[t][1])};
  m.screen_labels = {menu_encoded(table.screen_x), menu_encoded(table.screen_y)};
  // These lines are optional, unlike the ones checked above; those the table lacks stay empty.
  for (std::size_t i = 0; i < 3 && i < table.clear_flag.size(); ++i)
    m.save_question_lines[i] = menu_encoded(table.clear_flag[i]);
  m.record = names_padded16(table.record);
  m.colon = menu_encoded(table.colon);
  m.lv = menu_encoded(table.lv);
  m.time_max = menu_encoded(table.time_max);
  m.volume = volume;
  m.frame_picture = std::move(frame);
  m.keyboard_picture = std::move(keyboard);
  return m;
}

// Turns a volume number into its table and builds the screen from it. An unknown volume or a table
// that fails its check is returned as an error.
DataResult<DtMenuScreen> DtMenuScreen::load(std::uint8_t volume, std::optional<ClutTexture> frame,
                                            std::optional<ClutTexture> keyboard) {
  const auto v = Volume::try_index(volume);
  if (!v) return std::unexpected(DataError::format(fmt::format("volume index {} is not a volume", volume)));
  auto table = store::dtmenu_checked(*v);
  if (!table) return std::unexpected(DataError::format(std::move(table.error())));
  auto menu = make(**table, volume, std::move(frame), std::move(keyboard));
  // Without the Title group the save page shows no messages; everything else works.
  if (auto title = store::title_checked(*v); menu && title) menu->save_messages = save_messages_from((*title)->save_sys_msg);
  return menu;
}

// One step of the window's movement. Opening from 0 adds 12 a step: 120 after ten steps, then 132
// is capped to 128 and window becomes 2. Closing from 128 takes 14 a step: 16, then 2, then 0, ten
// steps in all. Handlers test window, not openness, to learn that it has closed.
void DtMenuScreen::advance_window() {
  switch (window) {
    case 0: openness = 0; break;
    case 1:
      openness = std::uint16_t(openness + 12);
      if (openness > 127) openness = 128, window = 2;
      break;
    case 2: openness = 128; break;
    case 3:
      if (openness <= 14) openness = 0, window = 0;
      else openness = std::uint16_t(openness - 14);
      break;
    default: break;
  }
}

void DtMenuScreen::open_message(std::uint8_t kind, std::uint32_t flags, OptText text,
                                std::span<const TextBytes> lines, const PlayerNames& names) {
  // Only a closed menu is sent to the event page. With a page already open, the message is
  // replaced and the page stays.
  if (current == -1) requested = kEventPage;
  open_event_message(message, kind, flags, text, lines, names);
}

// ---- update ----

void DtMenuScreen::update(DtMenuInput& input) {
  // Pending work takes the whole update: no handler runs, and a requested page stays queued until
  // the next one.
  if (pending != 0) return run_pending(input);
  if (requested >= 0) {
    const std::int16_t page = requested;
    requested = -1;
    open_requested(page, input.codes);
  }
  // The old page's window must be fully closed before the new page takes over. Until then current
  // and target differ, which also keeps buttons from the desktop, since it wants both at -1.
  if (current != target || current == kNoHandlerPage) {
    if (window == 0) {
      current = target;
      if (target != -1) window = 1;
    }
    reset_trail();
  }
  // While a page is closing, its number is replaced by the one without a handler, so buttons
  // pressed during the movement do nothing. A page that took over just above runs its phase 0 in
  // this same update.
  const std::int16_t at = current == target ? current : kNoHandlerPage;
  switch (at) {
    case -1: closed_handler(input); break;
    case 0: case 1: list_handler(input); break;
    case 2: controller_page(input); break;
    case 3: case 10: case 11: option_switch(input); break;
    case 4: screen_position(input); break;
    case 5: sound_page(input); break;
    case 6: confirmation(input); break;
    case 7: event_page(input); break;
    case 8: case 9: save_pages(input); break;
    default: break;
  }
}

// Returns true when the choice must be dropped. Negative numbers pass, as -1 is the closed menu
// and not a page.
bool DtMenuScreen::refused_page(std::int32_t index, DtMenuInput& input) {
  if (index < kNoHandlerPage) return false;
  // Such a page handles no input, so the menu would never leave it.
  input.codes.push_back({.code = kCodeSound, .a = kSoundRefused});
  // The sound is queued for each refused press, but the warning is logged once per screen object.
  if (!logged_refusal_) {
    logged_refusal_ = true;
    kMenuLog.warn("the system menu's item {} leads to page {}, which has no handler", current < 0 ? -1 : page().cursor,
              index);
  }
  return true;
}

void DtMenuScreen::open_requested(std::int16_t index, std::vector<MenuCode>& codes) {
  current = target = index;
  // A page opened from outside has no parent, so back_to_parent leads from it to the closed menu.
  if (page_exists(index)) pages[std::size_t(index)].parent = -1;
  window = 1, phase = 0, counter = 0;
  if (!title_mode) {
    // Both flags go up together but come down apart. close_menu clears freeze, and the next update
    // clears freeze_set, so for one frame the desktop steps again while its kept copy is still
    // shown.
    if (freeze_set == 0) freeze_set = 1, freeze = 1;
    if (index != kEventPage) codes.push_back({.code = kCodeSound, .a = kSoundMenuOpen});
  }
  released = 0;
  reset_trail(-2);
}

// Carries out what an earlier update put off. Each case clears pending, except the first pass of
// case 4.
void DtMenuScreen::run_pending(DtMenuInput& input) {
  switch (pending) {
    case 1: pending = 0, freeze_set = 0; break;
    case 2:
      pending = 0, freeze_set = 0;
      show_save_question(input.names);
      break;
    // Second half of the controller page's opening: controller_page asks for it in phase 1, and
    // phase 2 set here lets it take input.
    case 3:
      pending = 0, window = 1, panel = 1;
      show_help(input.names);
      phase = 2;
      break;
    case 4:
      // pending_delay starts at 1, so the first update only raises it to 2 and the second goes
      // back to the parent.
      if (pending_delay == 1) {
        pending_delay = 2;
      } else {
        pending = 0;
        back_to_parent();
      }
      break;
    default: pending = 0; break;
  }
}

void DtMenuScreen::cursor_step(DtMenuInput& input) {
  DtMenuPage& p = page();
  // With no rows the wrap below would leave the cursor at -1.
  if (p.count <= 0) return;
  if (input.repeat & kPadUp) {
    --p.cursor, sound(input, kSoundCursor);
  } else if (input.repeat & kPadDown) {
    ++p.cursor, sound(input, kSoundCursor);
  }
  // The cursor wraps at both ends: with four rows, up from 0 gives 3 and down from 3 gives 0.
  if (p.cursor < 0) p.cursor = std::int16_t(p.count - 1);
  if (p.cursor >= p.count) p.cursor = 0;
}

// The parent was noted by list_handler when the page was chosen. Phase 0 makes the parent build
// its rows again once the window has closed.
void DtMenuScreen::back_to_parent() {
  target = page_exists(current) ? page().parent : -1;
  window = 3, phase = 0;
  reset_trail();
}

void DtMenuScreen::close_menu() {
  target = -1, window = 3;
  // freeze_set stays up until pending 1 runs in the next update.
  if (freeze_set) freeze = 0, pending = 1;
}

// Takes at most four lines; places without a line are passed as empty.
void DtMenuScreen::say_lines(std::span<const std::vector<std::uint8_t>> lines, const PlayerNames& names, bool hold) {
  std::array<OptText, 4> texts{};
  for (std::size_t i = 0; i < lines.size() && i < 4; ++i) texts[i] = TextBytes(lines[i]);
  if (hold) message.say_hold(texts, names);
  else message.say(texts, names);
}

void DtMenuScreen::show_help(const PlayerNames& names) {
  // Reads the confirmed value and not the cursor, so the help changes on confirm and not while
  // moving through the rows.
  const auto t = std::size_t(std::clamp<std::int16_t>(pages[2].value, 0, 3));
  say_lines(help_lines[t], names, false);
  message.position = {39, 444};
}

void DtMenuScreen::closed_handler(DtMenuInput& input) {
  if (input.open_allowed != 1 || !(input.pressed & kPadStart) || open_blocked) return;
  // The trigger is set before the lock is tested, so it stays at 11 even when a lock then refuses
  // the menu.
  if (input.context.trigger_id() < 0) input.context.set_trigger_id(11);
  const std::uint64_t lock = input.context.lock_mask();
  if (lock & ((std::uint64_t{1} << 11) | (std::uint64_t{1} << 28))) return;
  open_requested(0, input.codes);
}

// Phase 0 builds the labels, phase 1 takes input, and phase 2 waits for the dimming to clear
// before closing. Cancel closes the whole menu from either list, without going to a parent.
void DtMenuScreen::list_handler(DtMenuInput& input) {
  DtMenuPage& p = page();
  const std::uint16_t confirm = input.context.save->u16_at(SaveData::kConfirmMask);
  const std::uint16_t cancel = input.context.save->u16_at(SaveData::kCancelMask);
  if (phase == 0) {
    std::vector<std::uint8_t> text;
    for (std::int16_t item : p.items) {
      std::vector<std::uint8_t> cell;
      std::size_t chars = 0;
      if (page_exists(item)) {
        const auto& name = pages[std::size_t(item)].name;
        // Cells are 16 characters wide, not 16 bytes as in names_padded16. Three two-byte
        // characters take 6 bytes and get 13 spaces, 19 bytes in all.
        for (std::size_t i = 0; i < name.size() && name[i] != 0 && chars < 16; ++chars) {
          const bool single = name[i] >= 0x20 && name[i] <= 0x7F;
          // The minimum keeps a lone last byte from reading past the name.
          const std::size_t n = single ? 1 : std::min<std::size_t>(2, name.size() - i);
          cell.insert(cell.end(), name.begin() + std::ptrdiff_t(i), name.begin() + std::ptrdiff_t(i + n));
          i += n;
        }
      }
      cell.insert(cell.end(), 16 - chars, 0x20);
      text.insert(text.end(), cell.begin(), cell.end());
    }
    page_text = std::move(text);
    // Dimming that is already on is left alone, so moving between lists does not restart the fade.
    if (!title_mode && dim.flag == 0) dim.start();
    // The cursor survives between visits, so coming back from a page lands on the item that led
    // there.
    p.cursor = p.count > 0 ? std::clamp<std::int16_t>(p.cursor, 0, std::int16_t(p.count - 1)) : 0;
    phase = 1;
    return;
  }
  if (phase == 1) {
    cursor_step(input);
    if (input.pressed & cancel) {
      cancel_sound(input), reset_trail();
      if (dim.flag) {
        dim.restart_towards_clear();
        phase = 2;
      } else {
        close_menu();
      }
    } else if (input.pressed & confirm) {
      const std::int16_t next = p.cursor < std::int16_t(p.items.size()) ? p.items[std::size_t(p.cursor)] : -1;
      if (refused_page(next, input)) return;
      confirm_sound(input), reset_trail();
      target = next;
      if (page_exists(next)) pages[std::size_t(next)].parent = current;
      phase = 0, window = 3;
    }
    return;
  }
  // The menu must not close under a running fade; phase 2 repeats until it has finished.
  if (dim.flag && !dim.finished()) return;
  dim.flag = 0;
  close_menu();
}

// Phase 0 closes the window just opened for the page, phase 1 asks run_pending to reopen it with
// the help text, phase 2 takes the choice, and phase 3 waits for the window to close before going
// back.
void DtMenuScreen::controller_page(DtMenuInput& input) {
  DtMenuPage& p = page();
  const std::uint16_t confirm = input.context.save->u16_at(SaveData::kConfirmMask);
  const std::uint16_t cancel = input.context.save->u16_at(SaveData::kCancelMask);
  switch (phase) {
    case 0:
      panel = 0, window = 3;
      page_text = controllers;
      controller = menu_save_u8(input.context, menu_save::kController);
      // A saved value above 3 is shown as the last row: 7 puts the cursor on 3, while controller
      // itself stays 7 until a confirm.
      p.cursor = p.value = std::int16_t(std::min<std::uint8_t>(controller, 3));
      p.width = 6, p.count = 4;
      phase = 1;
      break;
    case 1: pending = 3; break;
    case 2:
      cursor_step(input);
      if (input.pressed & cancel) {
        cancel_sound(input), reset_trail();
        message.close();
        window = 3, phase = 3;
      } else if (input.pressed & confirm) {
        confirm_sound(input), reset_trail();
        p.value = p.cursor;
        controller = std::uint8_t(p.cursor);
        input.context.save->set_u8(menu_save::kController, controller);
        input.codes.push_back({.code = kCodeController, .a = controller});
        // Must follow the change of p.value, which show_help reads.
        show_help(input.names);
      }
      break;
    case 3:
      if (window == 0) panel = 0, pending = 4, pending_delay = 1;
      break;
    default: break;
  }
}

// Serves three on/off pages that differ in save byte, texts and reading of the byte. Row 0 is on
// and is stored as 1. Phase 0 does not return, so input counts from the first update.
void DtMenuScreen::option_switch(DtMenuInput& input) {
  DtMenuPage& p = page();
  const std::size_t pair = current == 3 ? 0 : current == 10 ? 1 : 2;
  const std::size_t at = current == 3 ? menu_save::kVibration : current == 10 ? menu_save::kVoice
                                                                              : menu_save::kMessageWindow;
  const bool voice = current == 10;
  const std::uint16_t confirm = input.context.save->u16_at(SaveData::kConfirmMask);
  const std::uint16_t cancel = input.context.save->u16_at(SaveData::kCancelMask);
  auto say_row = [&](bool hold) {
    const auto& line = option_lines[pair][p.cursor == 0 ? 0 : 1];
    say_lines(std::span(&line, 1), input.names, hold);
  };
  if (phase == 0) {
    page_text = current == 10 ? voices : on_off;
    const std::uint8_t saved = menu_save_u8(input.context, at);
    // Voice is on only for 1, the others are off only for 0. A saved 2 therefore starts on row 1
    // for voice and on row 0 for the others.
    p.cursor = voice ? (saved == 1 ? 0 : 1) : (saved == 0 ? 1 : 0);
    p.width = 6, p.count = 2;
    say_row(true);
    panel = 1, phase = 1;
  }
  cursor_step(input);
  if (input.pressed & cancel) {
    cancel_sound(input);
    message.close();
    back_to_parent();
  } else if (input.pressed & confirm) {
    confirm_sound(input);
    const std::uint8_t on = p.cursor == 0 ? 1 : 0;
    input.context.save->set_u8(at, on);
    if (current == 3) input.codes.push_back({.code = kCodeVibration, .flag = on});
    say_row(false);
  }
  // Read again because confirm may just have written it. For voice, a byte other than 0 or 1 gives
  // 2, which matches neither row.
  const std::uint8_t saved = menu_save_u8(input.context, at);
  option_index = voice ? (saved == 1 ? 0 : saved == 0 ? 1 : 2) : (saved == 0 ? 1 : 0);
}

void DtMenuScreen::screen_position(DtMenuInput& input) {
  DtMenuPage& p = page();
  auto& save = *input.context.save;
  if (phase == 0) {
    // The save holds signed offsets, the page positions from 0 to 96 and 0 to 32 with the middle
    // at 48 and 16. A saved x of -3 becomes 45, and one press right brings it to 48, offset 0.
    p.pos_x = std::int16_t(save.i16_at(menu_save::kScreenX) + 48);
    p.pos_y = std::int16_t(save.i16_at(menu_save::kScreenY) + 16);
    panel = 1, phase = 1;
    return;
  }
  counter = std::uint16_t((counter + 1) % 60);
  if (input.repeat & kPadDown) {
    p.pos_y = std::min<std::int16_t>(std::int16_t(p.pos_y + 1), 32), sound(input, kSoundCursor);
  } else if (input.repeat & kPadUp) {
    p.pos_y = std::max<std::int16_t>(std::int16_t(p.pos_y - 1), 0), sound(input, kSoundCursor);
  }
  if (input.repeat & kPadRight) {
    p.pos_x = std::min<std::int16_t>(std::int16_t(p.pos_x + 3), 96), sound(input, kSoundCursor);
  } else if (input.repeat & kPadLeft) {
    p.pos_x = std::max<std::int16_t>(std::int16_t(p.pos_x - 3), 0), sound(input, kSoundCursor);
  }
  // Offsets are sent and saved on every update after the first, moved or not, so cancel only
  // leaves and undoes nothing. Negative values survive the unsigned casts: -3 is stored as 0xFFFD
  // and i16_at reads it back as -3.
  const std::int32_t x = p.pos_x - 48, y = p.pos_y - 16;
  input.codes.push_back({.code = kCodeScreenOffset, .a = std::uint32_t(x), .b = std::uint32_t(y)});
  save.set_u16(menu_save::kScreenX, std::uint16_t(x));
  save.set_u16(menu_save::kScreenY, std::uint16_t(y));
  if (input.pressed & save.u16_at(SaveData::kCancelMask)) cancel_sound(input), back_to_parent();
}

void DtMenuScreen::sound_page(DtMenuInput& input) {
  DtMenuPage& p = page();
  auto& save = *input.context.save;
  if (phase == 0) {
    panel = 1, p.count = 4;
    // Levels are shown in steps of 8, so 0 to 32 stands for 0 to 256. The fourth row is the switch
    // and is not divided.
    const auto eighth = [&](std::size_t at) { return std::int16_t(save.u16_at(at) / 8); };
    sound_levels = {eighth(menu_save::kLevel0), eighth(menu_save::kLevel1), eighth(menu_save::kLevel2),
                    std::int16_t(save.u16_at(menu_save::kSoundSwitch))};
    sound_mode = save.u16_at(menu_save::kSoundSwitch);
    phase = 1;
    return;
  }
  cursor_step(input);
  const auto row = std::size_t(std::clamp<std::int16_t>(p.cursor, 0, 3));
  bool changed = false;
  if (input.repeat & kPadLeft) {
    if (sound_levels[row] > 0) --sound_levels[row], sound(input, kSoundCursor), changed = true;
  } else if (input.repeat & kPadRight) {
    const std::int16_t limit = row == 3 ? 1 : 32;
    // At a limit nothing changes and no sound plays, unlike on the screen position page.
    if (sound_levels[row] < limit) ++sound_levels[row], sound(input, kSoundCursor), changed = true;
  }
  // Does not return, so a level changed in the same update as the cancel is still saved.
  if (input.pressed & save.u16_at(SaveData::kCancelMask)) cancel_sound(input), back_to_parent();
  sound_mode = save.u16_at(menu_save::kSoundSwitch);
  if (!changed) return;
  const auto level = [&](std::size_t i) { return std::uint16_t(sound_levels[i] * 8); };
  // One change writes all four rows, so a level that is no multiple of 8 is rounded down with
  // them: 100 reads as 12 and is written as 96.
  save.set_u16(menu_save::kLevel0, level(0));
  save.set_u16(menu_save::kLevel1, level(1));
  save.set_u16(menu_save::kLevel2, level(2));
  save.set_u16(menu_save::kSoundSwitch, std::uint16_t(sound_levels[3]));
  sound_mode = std::uint16_t(sound_levels[3]);
  // Four values in three places: the first level, the second and third packed low and
  // high, then the switch.
  input.codes.push_back({.code = kCodeSoundLevels,
                         .a = level(0),
                         .b = std::uint64_t(level(1)) | std::uint64_t(level(2)) << 32,
                         .c = std::uint32_t(sound_levels[3])});
}

// Leaving the game's session takes two questions: phase 1 asks the first, phase 2 waits for the
// window to close, phase 3 asks the second, and phase 4 idles once the reset code is queued. In
// quit_mode the first yes is enough and only sets quit_confirmed.
void DtMenuScreen::confirmation(DtMenuInput& input) {
  DtMenuPage& p = page();
  const std::uint16_t confirm = input.context.save->u16_at(SaveData::kConfirmMask);
  const std::uint16_t cancel = input.context.save->u16_at(SaveData::kCancelMask);
  switch (phase) {
    case 0: {
      page_text = answers;
      // Starts on the answer that goes back, so pressing confirm without moving does no harm.
      p.cursor = 1, counter = 0;
      if (quit_mode) {
        const std::vector<std::uint8_t> lines[] = {menu_encoded("#YQuit#W and close the game."),
                                                   menu_encoded("#YData not saved will be lost.#W")};
        say_lines(lines, input.names, true);
      } else {
        say_lines(std::span(&reset_text, 1), input.names, true);
      }
      phase = 1;
      break;
    }
    case 1: case 3:
      cursor_step(input);
      if (input.pressed & cancel) {
        cancel_sound(input), message.close();
        back_to_parent();
      } else if (input.pressed & confirm) {
        confirm_sound(input), message.close();
        if (p.cursor != 0) {
          back_to_parent(), reset_trail(-2);
        } else if (quit_mode) {
          quit_confirmed = 1;
          back_to_parent(), reset_trail(-2);
        } else if (phase == 1) {
          window = 3, phase = 2;
        } else {
          input.codes.push_back({.code = kCodeReset, .a = 1, .b = 7});
          phase = 4;
        }
      }
      break;
    case 2:
      // target has not changed, so update makes no page switch when the window closes, and it can
      // reopen here for the second question.
      if (window == 0) {
        window = 1;
        say_lines(reset_lines, input.names, true);
        p.cursor = 1, phase = 3;
      }
      break;
    default: break;
  }
}

// Takes no buttons: the page stays until released is set, then fades the dimming out and closes
// the menu.
void DtMenuScreen::event_page(DtMenuInput&) {
  switch (phase) {
    case 0:
      if (dim.flag == 0) dim.start();
      // Undoes the opening that open_requested started, so the event message appears without the
      // menu's window.
      window = 0, phase = 1;
      break;
    case 1:
      if (released) {
        if (dim.flag) dim.restart_towards_clear();
        phase = 2;
      }
      break;
    default:
      if (dim.flag && !dim.finished()) return;
      dim.flag = 0;
      close_menu();
      break;
  }
}

}  // namespace tovel::desktop
