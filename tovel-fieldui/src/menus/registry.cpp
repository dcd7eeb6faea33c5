// Menus 90 and 91: the keeper of the Item List greets and lists the children; the list
// registers what the player has on every entry, tells what was new, then rewards a
// complete list or lets the player browse it by group and page.
#include <algorithm>

#include "tovel/data/savedata.h"
#include "tovel/desktop/kanji.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/registry.h"
#include "tovel/fieldui/menus/talk.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"
#include "item_flow.h"

namespace tovel::fieldui {

namespace registry_menu {

namespace fm = field_menu;
using item_flow::close_message;
using item_flow::kRecordsEmpty;
using item_flow::pressed;
using item_flow::waited;

constexpr MenuId kKeeperMenu = 90, kListMenu = 91;
constexpr std::uint8_t kRegistryTag = 8;
constexpr std::int16_t kWallpaper = 56, kMusic = 51, kFirstMovie = 90, kLastLoop = 5;
constexpr std::size_t kWallpaperBits = 8760, kMusicBits = 8772, kMovieBits = 8784, kRewardByte = 25900;
constexpr std::int32_t kAnnounceSound = 74;
constexpr std::size_t kBookWallpaper = 1, kBookMusic = 2, kBookMovie = 3;

std::int32_t partner_id(const FieldUiFrame& frame) { return frame.subject ? frame.subject->reference : 0; }
MenuList& current_list(MenuController& c) { return menu_list(c.lists, c.current); }
const RegistryTexts& texts(const FieldUiState& state) { return state.personal.registry; }
// The volume value 1 also decides word order: its number messages put text before the number,
// while other volumes start with the number.
bool second_volume(const FieldUiState& state) { return state.personal.volume == 1; }

// Returns a reference, so a missing index needs the static empty text to refer to. Otherwise the
// reference points into the caller's pieces and lasts no longer than they do.
const Bytes& piece(std::span<const Bytes> pieces, std::size_t n) {
  static const Bytes kEmpty;
  return n < pieces.size() ? pieces[n] : kEmpty;
}

Bytes joined(std::initializer_list<std::span<const std::uint8_t>> parts) {
  Bytes out;
  for (const auto p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

void registry_say(FieldUiState& state, const FieldUiFrame& frame, const Bytes& first, const Bytes& second) {
  std::array<desktop::OptText, 4> lines{fm::opt_text(first), fm::opt_text(second)};
  state.ctrl.box.say_hold(lines, frame_names(frame));
}

// The keeper's menus close to the field with the payload byte.
MenuStep keeper_close(FieldUiState& state, FieldUiFrame& frame, std::uint8_t value) {
  std::array<std::uint8_t, MenuStep::kCloseBytes> bytes{};
  bytes[0] = value;
  state.ctrl.cover_state = 3;
  MenuStep s = close_menu(state, frame, bytes);
  s.complete = s.payload[1];
  return s;
}

// The list leaves the field to the area host, which hands the step back next frame.
MenuStep registry_leave(FieldUiState& state, FieldUiFrame& frame, std::uint8_t value) {
  frame.push({event_kind::kResume});
  display_pass(state, frame);
  MenuStep s;
  s.payload[0] = kRegistryTag;
  s.payload[1] = value;
  return s;
}

void restore_list_window(FieldUiFrame& frame) { set_partner_record(frame, frame.previous_subject); }

// The box's answer closes it and moves on a phase.
void on_answer(FieldUiState& state, const FieldUiFrame& frame) {
  if (step_own_box(state, frame) == 0) return;
  close_message(state);
  state.ctrl.sub_counter = 0;
  ++state.ctrl.step;
}

// With 120 registered out of 150 the two numbers are 120 and 30. An absent third piece becomes an
// empty line, so shorter text tables are accepted.
void count_line(FieldUiState& state, const FieldUiFrame& frame) {
  const RegistryWords& w = state.ctrl.registry_words;
  const std::vector<Bytes>& p = texts(state).count;
  const Bytes have = desktop::format_number(w.registered, 3, 0);
  const Bytes missing = desktop::format_number(w.total - w.registered, 3, 0);
  const Bytes first = joined({piece(p, 0), have});
  const Bytes second = second_volume(state) ? joined({piece(p, 1), missing}) : joined({missing, piece(p, 1)});
  const Bytes third = p.size() >= 3 ? p[2] : Bytes{};
  state.ctrl.box.tell_wait(256, std::nullopt, {fm::opt_text(first), fm::opt_text(second), fm::opt_text(third)},
                           frame_names(frame));
}

// Looks up the page by group and cursor_column, so both must be set before the call. A group or
// page outside the volume's layout, or a page with no category, counts as having no entries.
std::int16_t page_entries(const FieldUiState& state) {
  const auto layout = registry_layout(state.personal.volume);
  const RegistryWords& w = state.ctrl.registry_words;
  const MenuList& list = menu_list(state.ctrl.lists, state.ctrl.current);
  if (w.group < 0 || std::size_t(w.group) >= layout.size()) return 0;
  const auto& pages = layout[std::size_t(w.group)];
  if (list.cursor_column < 0 || std::size_t(list.cursor_column) >= pages.size()) return 0;
  const RegistryCategory* cat = registry_category(pages[std::size_t(list.cursor_column)]);
  return cat ? std::int16_t(cat->entries()) : 0;
}

// Chooses the path for this visit. New items lead to phase 3, an incomplete list with nothing new
// gets a message, and a complete list with nothing new goes straight to browsing. The reward is
// therefore reached on a visit that registers something new.
std::optional<MenuStep> registration(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = current_list(c);
  list.display = 4;
  c.window_state = 3, c.cover_state = 1;
  list.cursor_row = 0;
  c.registry_words.group = 0;
  RegistryWords& w = c.registry_words;
  if (!registry_layout(state.personal.volume).empty()) {
    const RegistryCount n = registry_register(item_flow::save_of(frame));
    w.new_in_bag = n.new_in_bag, w.new_in_storage = n.new_in_storage;
    w.registered = n.registered, w.total = n.total;
  } else {
    // Without a layout all counts are zero, so neither test below holds and the visit goes to
    // phase 40.
    w = {};
  }
  if (w.new_in_bag + w.new_in_storage > 0) {
    c.step = 3;
  } else if (w.registered < w.total) {
    const std::vector<Bytes>& p = texts(state).none;
    registry_say(state, frame, piece(p, 0), second_volume(state) ? Bytes{} : piece(p, 1));
    c.step = 1;
  } else {
    c.step = 40;
  }
  return std::nullopt;
}

// Cancel returns the partner record and leaves with 1, which closes the list on resume. Confirm
// keeps the chosen row in cursor_row, and phase 42 reads it after its pause. On frames with
// neither, the count line is told again.
std::optional<MenuStep> group_menu(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  cursor_step_grid(state, 0, 0, false, frame);
  const std::uint32_t p = pressed(frame);
  if (p & frame_cancel_mask(frame)) {
    push_se(frame, 19);
    c.sub_lists = kRecordsEmpty;
    restore_list_window(frame);
    return registry_leave(state, frame, 1);
  }
  if (p & frame_confirm_mask(frame)) {
    push_se(frame, 18);
    c.sub_lists = kRecordsEmpty;
    c.window_state = 3;
    c.sub_counter = 0;
    c.step = 42;
    return std::nullopt;
  }
  count_line(state, frame);
  return std::nullopt;
}

void page_list_set_up(FieldUiState& state) {
  MenuController& c = state.ctrl;
  MenuList& list = current_list(c);
  const auto layout = registry_layout(state.personal.volume);
  const std::int16_t g = c.registry_words.group;
  c.levels.menu_shown = 1;
  c.window_state = 1;
  c.registry_words.pages = g >= 0 && std::size_t(g) < layout.size() ? std::int16_t(layout[std::size_t(g)].size()) : 0;
  // The page must be back at 0 before page_entries reads it below; a page number left from a
  // longer group could lie outside this one and give a count of 0.
  list.cursor_column = 0;
  list.rows_shown = 8;
  list.display = 4, list.width = 15;
  list.item_count = page_entries(state);
  list.cursor_row = 0, list.first_row = 0;
  c.sub_lists = kRecordsEmpty;
  c.step = 51;
}

void page_list(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = current_list(c);
  // Bit value 2 in the result sets the text level to the page fade, so the new rows do not appear
  // at full strength at once.
  if (cursor_step_list(state, c.registry_words.pages, 0, 0, frame) & 2) c.levels.text = item_flow::kPageFade;
  list.item_count = page_entries(state);
  // A shorter page pulls its first row back, and the cursor with it.
  const std::int16_t last_first = std::int16_t(list.item_count - list.rows_shown);
  // Going from 20 entries with first row 12 and cursor 14 to a page of 15, the last possible first
  // row is 7. Both move back by 5, to 7 and 9, and the cursor stays third in the window.
  if (last_first < list.first_row) {
    const std::int16_t first = std::max<std::int16_t>(last_first, 0);
    list.cursor_row = std::int16_t(list.cursor_row - (list.first_row - first));
    list.first_row = first;
    // A page shorter than the window gives a negative last first row, so it reaches this clamp
    // even from row 0: with 5 entries the cursor stays within 0 to 4. An empty page leaves it at
    // 0.
    list.cursor_row = std::clamp<std::int16_t>(list.cursor_row, 0, std::max<std::int16_t>(list.item_count - 1, 0));
  }
  if (pressed(frame) & frame_cancel_mask(frame)) {
    push_se(frame, 19);
    c.window_state = 3;
    c.step = 52;
  }
}

// Ends the talk begun in phase 11. The partner record is dropped here, and the announcements from
// phase 13 on run without it.
void close_talk_window(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  close_message(state);
  set_partner_record(frame, std::nullopt);
  c.cover_state = 1;
  push_getitem_events(state, frame);
  c.sub_counter = 0;
  c.step = 13;
}

// Phase 11 is reached when registry_resume steps on from 10. Each reward is announced and its save
// bit set on the same frame, so the bit does not wait for the player to answer the box.
std::optional<MenuStep> rewards(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  SaveData& save = item_flow::save_of(frame);
  switch (c.step) {
    case 11:
      if (waited(c, 7)) {
        const std::optional<PcCard> card = talk_partner_card(state, frame);
        open_talk(state, frame, registry_done_talk(state.personal.volume), card ? card->name : Bytes{}, -1, -1);
        c.step = 12;
      }
      break;
    case 12:
      if (talk_step(state, frame) != 0) close_talk_window(state, frame);
      break;
    case 13:
      if (waited(c, 7)) {
        announce_desktop_item(state, frame, kBookWallpaper, kWallpaper);
        set_save_bit(save, kWallpaperBits, kWallpaper - 1);
        c.step = 14;
      }
      break;
    case 15:
      if (waited(c, 7)) {
        announce_desktop_item(state, frame, kBookMusic, kMusic);
        set_save_bit(save, kMusicBits, kMusic);
        c.step = 16;
      }
      break;
    case 16:
      on_answer(state, frame);
      // on_answer moves to 17 on the frame the box is answered. The loop counter is cleared at
      // that moment, before phase 17 first reads it.
      if (c.step == 17) c.registry_words.loop = 0;
      break;
    case 17:
      if (waited(c, 7)) {
        const std::int32_t n = c.registry_words.loop;
        announce_desktop_item(state, frame, kBookMovie, kFirstMovie + n);
        set_save_bit(save, kMovieBits, kFirstMovie + n - 1);
        c.step = 18;
      }
      break;
    case 18:
      if (step_own_box(state, frame) == 0) break;
      close_message(state);
      c.sub_counter = 0;
      // The test comes before the increment, so loop takes the values 0 to 6: seven announcements,
      // numbers 90 to 96. Loop 5 still goes round once more, and the list leaves after 6.
      if (c.registry_words.loop > kLastLoop) {
        save.set_u8(kRewardByte, 0);
        c.cover_state = 3;
        return registry_leave(state, frame, 0);
      }
      ++c.registry_words.loop;
      c.step = 17;
      break;
    case 19:
      // The counter is compared before it is raised. Starting from the 0 set on resume, calls 1 to
      // 91 compare 0 to 90 and wait, and the 92nd closes the menu.
      if (c.sub_counter++ >= 91) {
        c.dim_state = 1;
        static constexpr std::array<std::uint8_t, MenuStep::kCloseBytes> kNoBytes{};
        return close_menu(state, frame, kNoBytes);
      }
      break;
    default: on_answer(state, frame); break;  // 14: the wallpaper's answer
  }
  return std::nullopt;
}

}  // namespace registry_menu

void registry_count_message(FieldUiState& state, const FieldUiFrame& frame, std::span<const Bytes> p,
                            std::uint32_t count) {
  using namespace registry_menu;
  // Two digits are shown, so a count of 150 is given as 99. The cap applies to the message and
  // leaves the stored count as it is.
  const Bytes number = desktop::format_number(std::int32_t(std::min<std::uint32_t>(count, 99)), 2, 0);
  const std::size_t c = p.size();
  Bytes first, second;
  if (second_volume(state)) {
    // For volume 1 the number stands between pieces 0 and 1 and piece 2 is the second line.
    // Otherwise the number comes before piece 0 and piece 1 is the second line. With no pieces the
    // number stands alone.
    first = c == 0 ? number : joined({piece(p, 0), number, c == 1 ? Bytes{} : piece(p, 1)});
    if (c >= 3) second = p[2];
  } else {
    first = joined({number, piece(p, 0)});
    if (c >= 2) second = p[1];
  }
  registry_say(state, frame, first, second);
}

// Piece n and the number form the first line, and piece 0 is the second line for every kind of
// reward, so n has to start at 1.
void announce_desktop_item(FieldUiState& state, const FieldUiFrame& frame, std::size_t n, std::int32_t number) {
  using namespace registry_menu;
  const std::vector<Bytes>& book = texts(state).book;
  const Bytes first = joined({piece(book, n), desktop::format_number(number, 3, 0)});
  std::array<desktop::OptText, 4> lines{fm::opt_text(first), fm::opt_text(piece(book, 0))};
  state.ctrl.box.say(lines, frame_names(frame));
  push_se(frame, kAnnounceSound);
}

std::optional<MenuStep> registry_keeper_update(FieldUiState& state, FieldUiFrame& frame) {
  using namespace registry_menu;
  MenuController& c = state.ctrl;
  if (c.step == 0) {
    frame.push({event_kind::kMenuOpen, 1});
    if (!frame.subject) return keeper_close(state, frame, 0);
    c.layers.texts[fm::kRowLayer] = current_menu_texts(state);
    // When host_open is 0 the greeting is skipped and the cursor row is left where it was.
    if (c.host_open != 0) {
      if (const std::optional<PcCard> card = talk_partner_card(state, frame); card && card->c != 0) {
        push_event_21(frame, partner_id(frame), 14);
        open_talk(state, frame, talk_word(state.talk_pages, card->c), card->name, -1, -1);
      }
      current_list(c).cursor_row = 0;
    }
    c.talk_words.index = 1;
    c.dim_state = 3;
    c.step = 1;
    return std::nullopt;
  }
  if (c.step != 1) return std::nullopt;
  cursor_step_grid(state, 0, 0, false, frame);
  // Checked on each frame and not just on opening, since the subject belongs to the frame and may
  // be missing from a later one. The payload is then 1, as it is for cancel; a missing subject on
  // opening gives 0.
  if (!frame.subject) return keeper_close(state, frame, 1);
  const std::uint32_t p = pressed(frame);
  if (p & frame_cancel_mask(frame)) {
    push_se(frame, 19);
    push_event_21(frame, partner_id(frame), 0);
    return keeper_close(state, frame, 1);
  }
  if (!(p & frame_confirm_mask(frame))) return std::nullopt;
  push_se(frame, 18);
  // Choosing any row but the first drops the partner record before the child opens, and the item
  // events are pushed first unless the menu is on hold. Row 0 keeps the record.
  if (current_list(c).cursor_row != 0) {
    if (c.hold == 0) push_getitem_events(state, frame);
    set_partner_record(frame, std::nullopt);
  }
  std::optional<MenuStep> opened = open_child_menu(state, frame);
  state.message_close();
  return opened;
}

// Phases 1, 4 and 7 wait for a box to be answered and the phase after each is a pause. The bag
// count is told in 3 and the storage count in 6; a zero count skips its message. Phases 40 to 42
// choose a group, 50 to 52 browse its pages, and the rest fall to rewards.
std::optional<MenuStep> registry_update(FieldUiState& state, FieldUiFrame& frame) {
  using namespace registry_menu;
  MenuController& c = state.ctrl;
  MenuList& list = current_list(c);
  RegistryWords& w = c.registry_words;
  switch (c.step) {
    case 0: return registration(state, frame);
    case 1: case 4: case 7: on_answer(state, frame); return std::nullopt;
    case 2:
      if (waited(c, 7)) c.step = 40;
      return std::nullopt;
    case 3:
      if (w.new_in_bag == 0) {
        c.step = 6;
        return std::nullopt;
      }
      registry_count_message(state, frame, texts(state).bag, w.new_in_bag);
      c.step = 4;
      return std::nullopt;
    case 5:
      if (waited(c, 7)) c.step = 6;
      return std::nullopt;
    case 6:
      if (w.new_in_storage == 0) {
        c.step = 10;
        return std::nullopt;
      }
      registry_count_message(state, frame, texts(state).haven, w.new_in_storage);
      c.step = 7;
      return std::nullopt;
    case 8:
      if (waited(c, 7)) c.step = 10;
      return std::nullopt;
    case 10:
      // A total of 0 also makes registered equal to total, so it is tested separately; otherwise a
      // volume without a list would count as complete.
      if (w.registered < w.total || w.total == 0) {
        c.step = 40;
        return std::nullopt;
      }
      restore_list_window(frame);
      c.cover_state = 3;
      return registry_leave(state, frame, 0);
    case 40:
      list.display = 7, list.width = 9;
      list.item_count = 4, list.rows_shown = 4;
      // The group chosen last is put back under the cursor, so returning from the pages lands on
      // the same row. A new visit starts at 0 because registration clears the group.
      list.cursor_row = w.group;
      c.window_state = 1;
      c.layers.texts[fm::kRowLayer] = texts(state).rows;
      c.sub_lists = kRecordsEmpty;
      c.step = 41;
      return std::nullopt;
    case 41: return group_menu(state, frame);
    case 42:
      if (waited(c, 7)) {
        w.group = list.cursor_row;
        list.cursor_row = 0;
        c.step = 50;
      }
      return std::nullopt;
    case 50: page_list_set_up(state); return std::nullopt;
    case 51: page_list(state, frame); return std::nullopt;
    case 52:
      if (c.window_state == 0) {
        c.levels.menu_shown = 0;
        c.step = 40;
      }
      return std::nullopt;
    default: return rewards(state, frame);
  }
}

// Setting step to 0 on the closing path makes the next visit register again. On the other path the
// phase is raised by one, which is correct because the leaving phase kept its own number.
std::optional<MenuStep> registry_resume(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  using namespace registry_menu;
  MenuController& c = state.ctrl;
  c.hold = 0;
  frame.push({event_kind::kHold, 0});
  if (step.b1() == 1) {
    c.cover_state = 3;
    c.requested = static_cast<MenuId>(current_list(c).parent);
    c.window_state = 3;
    c.step = 0, c.sub_counter = 0;
    c.sub_lists = kRecordsEmpty;
  } else {
    c.sub_counter = 0;
    ++c.step;
  }
  return std::nullopt;
}

void install_registry_menus(MenuHandlers& handlers) {
  using registry_menu::kKeeperMenu, registry_menu::kListMenu;
  handlers.slot(kKeeperMenu).update = &registry_keeper_update;
  handlers.slot(kListMenu) = {&registry_update, &registry_draw};
  handlers.at(Continuation::Registry) = &registry_resume;
}

}  // namespace tovel::fieldui
