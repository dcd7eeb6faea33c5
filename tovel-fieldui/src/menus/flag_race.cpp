// The Flag Race's conversation, a phase a frame: the greeting and the fee, the Moggle and
// the start, the race with its pause list, the time, the result talks, the wallpapers and
// the prize. The pause list's answers and the wallpaper scenes close the menus; the
// breeder's continuation brings the value back to `race_resume`, which moves the phase on.
#include "tovel/fieldui/menus/flag_race.h"

#include <algorithm>
#include <atomic>

#include "tovel/data/log.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/kanji.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/breeder.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"
#include "item_flow.h"

namespace tovel::fieldui {

namespace {

namespace fm = field_menu;

constexpr log::Target kRaceLog{"tovel_fieldui::flag_race"};
constexpr MenuId kRaceMenu = 88, kGetItemMenu = 29;
constexpr std::size_t kMoney = 29852;
constexpr std::uint32_t kMoneyCap = 9999999;
// The host's race commands: start with a Moggle, quit, clean up after the finish.
constexpr std::uint64_t kRaceStart = 31, kRaceQuit = 32, kRaceOver = 33;
// The breeder's close action, which hands the value to its continuation.
constexpr std::uint8_t kRaceBreederAction = 7;
constexpr std::int32_t kFirstMoggleRow = 145;
// The result talks: by place, then a place's prizes gone, before the prize, the Grand Slam
// and the first first place in a town.
constexpr std::int32_t kTalkGone = 5, kTalkBeforePrize = 6, kTalkGrandSlam = 7, kTalkFirstWin = 8;
constexpr std::int32_t kTalkWonBefore = 1;
constexpr std::uint32_t kTellWait = 256;

enum class Press { None, Cancel, Confirm };

// Cancel is tested first, so pressing both in one frame counts as cancel. The sound is played
// here, and callers must not add their own.
Press press(const FieldUiFrame& frame) {
  const std::uint32_t pressed = fm::pressed_now(frame);
  if (pressed & frame_cancel_mask(frame)) {
    push_se(frame, 19);
    return Press::Cancel;
  }
  if (pressed & frame_confirm_mask(frame)) {
    push_se(frame, 18);
    return Press::Confirm;
  }
  return Press::None;
}

// A yes/no step: no is cancel or confirm on the second row.
enum class YesNo { None, Yes, No };
YesNo yes_no(FieldUiState& state, const FieldUiFrame& frame) {
  // The cursor moves before the buttons are read, so a direction and confirm in the same frame
  // answer with the row just reached.
  cursor_step_grid(state, 0, 0, false, frame);
  const Press p = press(frame);
  if (p == Press::None) return YesNo::None;
  if (p == Press::Cancel || menu_list(state.ctrl.lists, state.ctrl.current).cursor_row == 1) return YesNo::No;
  return YesNo::Yes;
}

// The empty piece is static because a reference to it is returned; a text table without pieces
// then shows an empty line.
const Bytes& first_piece(const std::vector<Bytes>& pieces) {
  static const Bytes none;
  return pieces.empty() ? none : pieces.front();
}
const Bytes& race_piece(const std::vector<Bytes>& pieces, std::size_t n) {
  static const Bytes none;
  return n < pieces.size() ? pieces[n] : none;
}

Bytes name_of(const FieldUiState& state, const FieldUiFrame& frame, const std::optional<CharaView>& view) {
  if (!view) return {};
  const std::optional<PartnerCard> card = state.handlers.partner_card(frame, *view);
  return card ? card->name : Bytes{};
}
// The talk partner is the list window's record, the race partner its saved copy.
Bytes talk_partner(const FieldUiState& state, const FieldUiFrame& frame) { return name_of(state, frame, frame.subject); }
Bytes race_partner(const FieldUiState& state, const FieldUiFrame& frame) {
  return name_of(state, frame, frame.previous_subject);
}

void reset(MenuController& c) { c.sub_lists = {}; }
// The counter must be 0 when a wait begins. With 6 frames, the first six calls see 0 to 5 and
// fail; the seventh sees 6 > 5 and passes. The counter is raised on the passing call too, so it is
// left at 8 after a wait of 7.
bool race_waited(MenuController& c, std::int16_t frames) { return c.sub_counter++ > frames - 1; }

void question(FieldUiState& state, const FieldUiFrame& frame, const Bytes& text) {
  state.ctrl.box.say_hold({fm::opt_text(text), std::nullopt, std::nullopt, std::nullopt}, frame_names(frame));
}

void two_rows(FieldUiState& state, std::int16_t width, const Bytes& rows) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  list.width = width, list.rows_shown = 2, list.item_count = 2;
  c.window_state = 1;
  c.layers.texts[item_flow::kRowTextLayer] = rows;
}

// A yes/no once answered: the question's message and its two rows close.
YesNo answered(FieldUiState& state, const FieldUiFrame& frame) {
  const YesNo a = yes_no(state, frame);
  if (a == YesNo::None) return a;
  // Runs once, on the frame of the answer. The window is only told to close here, so the steps
  // that follow wait for `window_state` 0 before they open anything.
  item_flow::close_message(state);
  reset(state.ctrl);
  state.ctrl.window_state = 3;
  return a;
}

void yes_no_set_up(FieldUiState& state) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  list.cursor_row = 0;
  list.display = 11;
  two_rows(state, 6, state.personal.yes_no);
  c.levels.menu_shown = 0;
}

void race_back_to_parent(FieldUiState& state) {
  MenuController& c = state.ctrl;
  // The parent comes from the current list. Step and counter go back to 0 so that the next visit
  // starts at the greeting.
  c.requested = static_cast<MenuId>(menu_list(c.lists, c.current).parent);
  c.window_state = 3;
  c.step = 0, c.sub_counter = 0;
  reset(c);
}

bool race_over(const FieldUiFrame& frame) { return frame.world.race_phase == 2 || frame.world.race_phase == 3; }
bool no_race(const FieldUiFrame& frame) { return frame.world.race_mode == 2; }
std::int32_t town(const FieldUiFrame& frame) { return frame.world.town_index; }
// The result the talks and the prize read: none while no race is reported.
std::int32_t place(const FieldUiFrame& frame) { return no_race(frame) ? 0 : frame.world.race_placing; }

std::int8_t wins(const FieldUiFrame& frame, std::int32_t t, std::int32_t p) {
  const SaveData* save = fm::frame_save(frame);
  return save ? race_win_count(*save, t, p) : 0;
}

void result_talk(FieldUiState& state, const FieldUiFrame& frame, std::int32_t k) {
  // Talk words are four bytes apart, so talk 8, a town's first win, is read 32 bytes past
  // `results`.
  const std::uint32_t at = state.personal.flag_race.results + 4 * std::uint32_t(k);
  open_talk(state, frame, talk_word(state.talk_pages, at), race_partner(state, frame), -1, 0);
}

// The pause list's answers and the wallpaper scenes close the menus with the value.
MenuStep race_pause_end(FieldUiState& state, FieldUiFrame& frame, std::uint8_t value) {
  // `race_resume` gets the value back: 0 goes on with the race, 1 quits it, and 2 follows a
  // wallpaper scene. The step is left as it is, because `race_resume` counts on from it.
  state.ctrl.cover_state = 3;
  return fm::close_with(state, frame, kRaceBreederAction, value);
}

// Phase 3's yes: the fee, or the refusal when the money is short.
void pay_fee(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  SaveData* save = fm::frame_save(frame);
  // No save counts as no money. This relies on `kRaceFee` being above 0: the refusal then returns
  // before `save` is used, so the write below has a save to go to.
  const std::uint32_t money = save ? save->u32_at(kMoney) : 0;
  if (money < std::uint32_t(kRaceFee)) {
    // Step 5 reads the counter as the reason for the refusal: 1 is too little money, and the 0 set
    // by a plain no picks the `retry` lines.
    c.sub_counter = 1;
    c.step = 5;
    return;
  }
  save->set_u32(kMoney, std::min(money - std::uint32_t(kRaceFee), kMoneyCap));
  c.step = 4;
}

void open_refusal(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  // Step 1 cleared the partner record, so it is set again before `talk_partner` looks up the
  // speaker's name.
  set_partner_record(frame, frame.previous_subject);
  const FlagRaceTexts& t = state.personal.flag_race;
  const std::vector<Bytes>& lines = c.sub_counter == 1 ? t.no_money : t.retry;
  talk_tell(state, frame, 0, talk_partner(state, frame), {race_piece(lines, 0), race_piece(lines, 1), race_piece(lines, 2)});
}

void moggle_list(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  list.width = 24, list.rows_shown = 3, list.item_count = 3;
  list.cursor_row = std::clamp<std::int16_t>(list.cursor_row, 0, 2);
  c.window_state = 1;
  list.display = 4;
  c.levels.menu_shown = 1;
  set_partner_record(frame, std::nullopt);
}

void start_race(FieldUiState& state, const FieldUiFrame& frame) {
  const auto& towns = state.personal.flag_race.moggles;
  const std::int32_t t = town(frame);
  // Step 12 put the chosen row in `cursor_column`, since `cursor_row` has served the yes/no rows
  // since then. Towns count from 1, so town 2 reads entry 1, and a Moggle in row 150 is sent as
  // 150 - 145 = 5. An unknown town or choice sends nothing.
  const std::int16_t chosen = menu_list(state.ctrl.lists, state.ctrl.current).cursor_column;
  if (t < 1 || std::size_t(t) > towns.size() || chosen < 0 || chosen > 2) return;
  frame.push({.kind = kRaceStart, .a = towns[std::size_t(t - 1)][std::size_t(chosen)].row - kFirstMoggleRow});
}

void show_time(FieldUiState& state, const FieldUiFrame& frame) {
  const FlagRaceTexts& t = state.personal.flag_race;
  const std::int32_t s = no_race(frame) ? 0 : frame.world.race_time;
  const std::array<std::int32_t, 3> parts = race_time_parts(s);
  Bytes text;
  // Each of the three parts gives two digits and then the piece after it: part 0 is followed by
  // piece 1, part 2 by piece 3. Piece 0 is the line above.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    append_digits_text(text, 2, std::uint64_t(parts[i]), true);
    const Bytes& after = race_piece(t.record, i + 1);
    text.insert(text.end(), after.begin(), after.end());
  }
  talk_tell(state, frame, 0, race_partner(state, frame), {race_piece(t.record, 0), text, std::nullopt});
}

// Phase 40: the result's talk; a first place names whether the town was won before.
void open_result_talk(FieldUiState& state, const FieldUiFrame& frame) {
  const std::int32_t p = place(frame);
  // The count is read before `hand_prize` raises it, so 0 here means that this is the town's first
  // win.
  if (p == 1) return result_talk(state, frame, wins(frame, town(frame), 1) != 0 ? kTalkWonBefore : kTalkFirstWin);
  // A place past the prize rows has no result talk of its own either.
  result_talk(state, frame, p >= 0 && p <= 4 ? p : 0);
}

// Phase 42: on to the first win's wallpaper, the gone prizes' talk or the prize.
void after_result_talk(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const std::int32_t p = place(frame), t = town(frame);
  // The first win in a town goes to the wallpaper at 50. Places 1 to 3 with three wins already
  // saved hear that the prizes are gone, and 43 then leads on to 44. The rest go to 44 directly: a
  // second place with two saved wins still gets its usual prize.
  if (p == 1 && wins(frame, t, 1) == 0) {
    c.step = 50;
  } else if (p < 1 || p > 3 || wins(frame, t, p) < 3) {
    c.step = 44;
  } else {
    result_talk(state, frame, kTalkGone);
    c.step = 43;
  }
}

void hand_prize(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  frame.push({.kind = kRaceOver});
  c.race_hold = 1;  // the prize word
  push_getitem_events(state, frame);
  c.cover_state = 1;
  std::optional<RacePrizeItem> prize;
  // This raises the saved win count, so it must come after the talks and `towns_won`, which read
  // the old one. With no race reported the place is 0 and nothing is counted.
  if (SaveData* save = fm::frame_save(frame)) prize = race_prize(state, *save, town(frame), place(frame), !no_race(frame));
  // A code of -1 tells the item menu that there is no prize.
  c.item_words.item_code = prize ? prize->reference() : -1;
  goto_menu(state, kGetItemMenu);
}

std::int32_t towns_won(const FieldUiFrame& frame) {
  std::int32_t n = 0;
  for (std::int32_t t = 1; t <= 4; ++t) n += wins(frame, t, 1) > 0;
  return n;
}

void wallpaper_scene(FieldUiState& state, FieldUiFrame& frame, std::size_t entry) {
  push_getitem_events(state, frame);
  state.ctrl.cover_state = 1;
  const auto& papers = state.personal.flag_race.wallpapers;
  // A missing entry gives 0, for which `give_wallpaper` shows its message but saves no bit.
  give_wallpaper(state, frame, entry < papers.size() ? papers[entry] : 0);
}

std::optional<MenuStep> answered_scene(FieldUiState& state, FieldUiFrame& frame) {
  if (step_own_box(state, frame) == 0) return std::nullopt;
  return race_pause_end(state, frame, 2);
}

void talk_then_next(FieldUiState& state, const FieldUiFrame& frame) {
  if (talk_step(state, frame) == 0) return;
  // The next phase often begins with `race_waited`, which needs the counter at 0. From 41, 43 and
  // 54 this leads to 42, 44 and 55.
  state.ctrl.sub_counter = 0;
  ++state.ctrl.step;
}

std::optional<MenuStep> opening_phases(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  switch (c.step) {
    case 0:
      list.display = 4;
      c.window_state = 0;
      open_talk(state, frame, state.personal.flag_race.greet, talk_partner(state, frame), -1, 0);
      c.step = 1;
      break;
    case 1:
      if (talk_step(state, frame) != 0) {
        set_partner_record(frame, std::nullopt);
        c.sub_counter = 0;
        c.step = 2;
      }
      break;
    case 2:
      if (!race_waited(c, 6)) break;
      yes_no_set_up(state);
      reset(c);
      question(state, frame, first_piece(state.personal.flag_race.cost));
      c.step = 3;
      break;
    case 3: {
      const YesNo a = answered(state, frame);
      if (a == YesNo::None) break;
      if (a == YesNo::No) {
        c.sub_counter = 0;
        c.step = 5;
      } else {
        pay_fee(state, frame);
      }
      break;
    }
    case 4:
      if (c.window_state != 0) break;
      list.cursor_row = 0;
      reset(c);
      c.step = 10;
      break;
    case 5:
      if (c.window_state != 0) break;
      open_refusal(state, frame);
      c.step = 6;
      break;
    case 6:
      if (step_own_box(state, frame) != 0) race_back_to_parent(state);
      break;
    default: break;
  }
  return std::nullopt;
}

std::optional<MenuStep> choice_phases(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  const FlagRaceTexts& t = state.personal.flag_race;
  switch (c.step) {
    case 10:
      moggle_list(state, frame);
      c.step = 11;
      break;
    case 11:
      cursor_step_grid(state, 0, 0, false, frame);
      // Cancel is not read here: the fee has been paid, and the list is left only by choosing.
      // Until then the prompt is told again every frame.
      if ((fm::pressed_now(frame) & frame_confirm_mask(frame)) != 0) {
        push_se(frame, 18);
        reset(c);
        c.window_state = 3;
        c.step = 12;
      } else {
        c.box.tell_wait(kTellWait, desktop::TextBytes(race_partner(state, frame)),
                        {fm::opt_text(first_piece(t.select)), std::nullopt, std::nullopt}, frame_names(frame));
      }
      break;
    case 12:
      if (c.window_state != 0) break;
      // The choice is saved before `yes_no_set_up` sets the cursor to 0. A no restores it in step
      // 14, and `start_race` reads it after a yes.
      list.cursor_column = list.cursor_row;
      yes_no_set_up(state);
      question(state, frame, first_piece(t.start));
      reset(c);
      c.step = 13;
      break;
    case 13: {
      const YesNo a = answered(state, frame);
      if (a == YesNo::None) break;
      if (a == YesNo::No) {
        c.step = 14;
        break;
      }
      if (frame.previous_subject) push_event_21(frame, frame.previous_subject->reference, 0);
      c.step = 20;
      break;
    }
    case 14:
      if (c.window_state != 0) break;
      list.cursor_row = list.cursor_column;
      reset(c);
      c.step = 10;
      break;
    case 20:
      start_race(state, frame);
      c.step = 21;
      break;
    default: break;
  }
  return std::nullopt;
}

std::optional<MenuStep> race_phases(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  const FlagRaceTexts& t = state.personal.flag_race;
  switch (c.step) {
    case 21:
      // Nothing is read until the host reports a race; its phase and result count only from then
      // on.
      if (no_race(frame)) break;
      if (race_over(frame)) {
        c.step = 30;
      } else if ((frame.world.race_mode & 1) != 0 && (fm::pressed_now(frame) & frame_cancel_mask(frame)) != 0) {
        push_se(frame, 19);
        push_getitem_events(state, frame);
        c.cover_state = 1;
        list.cursor_row = 0;
        c.step = 22;
      }
      break;
    case 22:
      two_rows(state, 8, t.pause_rows);
      question(state, frame, first_piece(t.paused));
      reset(c);
      c.step = 23;
      break;
    case 23: {
      cursor_step_grid(state, 0, 0, false, frame);
      const Press p = press(frame);
      // Cancel and the first row both go back to the race. The step stays 23, and the 0 handed to
      // `race_resume` moves it to 24, which waits for the window and returns to 21.
      if (p == Press::Cancel || (p == Press::Confirm && list.cursor_row == 0)) {
        c.window_state = 3;
        item_flow::close_message(state);
        return race_pause_end(state, frame, 0);
      }
      if (p == Press::Confirm) {
        list.cursor_column = 1;
        item_flow::close_message(state);
        c.window_state = 3;
        c.step = 25;
      }
      break;
    }
    case 24:
      if (c.window_state == 0) c.step = 21;
      break;
    case 25:
      if (c.window_state != 0) break;
      two_rows(state, 6, state.personal.yes_no);
      // The cursor starts on no, so a repeated confirm does not quit the race.
      list.cursor_row = 1;
      question(state, frame, first_piece(t.quit));
      reset(c);
      c.step = 26;
      break;
    case 26: {
      const YesNo a = answered(state, frame);
      if (a == YesNo::None) break;
      if (a == YesNo::Yes) return race_pause_end(state, frame, 1);
      c.step = 27;
      break;
    }
    case 27:
      if (c.window_state != 0) break;
      // Step 23 set `cursor_column` to 1, so after a no the pause list opens again on its quit
      // row.
      list.cursor_row = list.cursor_column;
      c.step = 22;
      break;
    case 28:
      // Reached from 26 through `race_resume`. The quit command has only been sent, so the result
      // talk waits until the host reports the race as over; the time and the rankings are skipped.
      if (!no_race(frame) && race_over(frame)) c.step = 40;
      break;
    default: break;
  }
  return std::nullopt;
}

std::optional<MenuStep> result_phases(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  switch (c.step) {
    case 30:
      show_time(state, frame);
      c.step = 31;
      break;
    case 31:
      if (step_own_box(state, frame) == 0) break;
      // Only the first three places see the rankings page; the rest go straight to the result
      // talk.
      if (!no_race(frame) && frame.world.race_placing >= 1 && frame.world.race_placing <= 3) {
        c.window_state = 1;
        list.display = 4;
        c.levels.menu_shown = 2;
        c.menu_words.sub_mode = 2;  // the rankings page shows the new record
        c.step = 32;
      } else {
        c.step = 40;
      }
      break;
    case 32:
      if (press(frame) == Press::None) break;
      c.window_state = 3;
      c.step = 40;
      break;
    case 40:
      open_result_talk(state, frame);
      c.step = 41;
      break;
    case 41:
    case 43:
    case 54: talk_then_next(state, frame); break;
    case 42:
      if (race_waited(c, 7)) after_result_talk(state, frame);
      break;
    case 44:
      // Coming straight from 42 the counter is already 8, so the prize follows on the next frame.
      // After the talk in 43 it starts at 0 and the wait is run in full.
      if (race_waited(c, 7)) hand_prize(state, frame);
      break;
    case 50:
      wallpaper_scene(state, frame, std::size_t(std::max(town(frame), 0)));
      c.step = 51;
      break;
    case 51:
    case 56: return answered_scene(state, frame);
    case 52:
      if (race_waited(c, 7)) c.step = 53;
      break;
    case 53:
      // Only a town's first win comes this way, and that win is not in the save until
      // `hand_prize`. Three towns already won and this one therefore make all four, which is why 3
      // is enough for the Grand Slam.
      c.sub_counter = std::int16_t(towns_won(frame));
      if (c.sub_counter >= 3) {
        result_talk(state, frame, kTalkGrandSlam);
        c.sub_counter = 0;
        c.step = 54;
      } else {
        c.step = 60;
      }
      break;
    case 55:
      if (!race_waited(c, 7)) break;
      wallpaper_scene(state, frame, 0);
      c.step = 56;
      break;
    case 57:
      if (race_waited(c, 7)) c.step = 60;
      break;
    case 60:
      result_talk(state, frame, kTalkBeforePrize);
      c.sub_counter = 0;
      // The talk before the prize shares step 43 with the talk about gone prizes; both lead to 44.
      c.step = 43;
      break;
    default: break;
  }
  return std::nullopt;
}

}  // namespace

std::int8_t race_win_count(const SaveData& save, std::int32_t t, std::int32_t p) {
  // The frame's town comes from the host; a town or place without a counter has won nothing.
  if (t < 1 || t > 4 || p < 1 || p > 3) return 0;
  // The counters are one byte each, three to a town: town 1, first place is 3 + 1 = 4 bytes past
  // `kRaceWins`, and town 4, third place is 15.
  return std::int8_t(save.u8_at(kRaceWins + std::size_t(3 * t + p)));
}

std::optional<RacePrizeItem> race_prize(FieldUiState& state, SaveData& save, std::int32_t t, std::int32_t p,
                                        bool counted) {
  const FlagRaceTexts& texts = state.personal.flag_race;
  // Towns 0 and 1 share the first row; town 4 reads row 3.
  const std::size_t row = t >= 2 ? std::size_t(t - 1) : 0;
  const std::int32_t r = std::max(p, 0);
  if (r > 4) {
    // The flag is static, so the warning is logged once per run of the program and not once per
    // race.
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) kRaceLog.warn("flag race: place {} has no prize", r);
    return std::nullopt;
  }
  const RacePrizeTable* table = &texts.prizes;
  if (counted && r >= 1 && r <= 3 && t >= 1 && t <= 4) {
    const std::size_t at = kRaceWins + std::size_t(3 * t + r);
    const std::int8_t wins = std::int8_t(save.u8_at(at));
    // The count is tested before it is raised. The first three wins at a place find 0, 1 and 2,
    // get the usual prize and leave 1, 2 and 3. The fourth finds 3, gets a prize from
    // `prizes_gone` and leaves the count alone. A second call for the same race would count it
    // twice.
    if (wins > 2)
      table = &texts.prizes_gone;
    else
      save.set_u8(at, std::uint8_t(std::min<std::int32_t>(wins, 9999) + 1));
  }
  if (row >= table->size()) return std::nullopt;
  return (*table)[row][std::size_t(r)];
}

void give_wallpaper(FieldUiState& state, FieldUiFrame& frame, std::int32_t w) {
  const FlagRaceTexts& t = state.personal.flag_race;
  Bytes first = t.book[1];
  const Bytes number = desktop::format_number(std::clamp(w, 0, 999), 3, 0);
  first.insert(first.end(), number.begin(), number.end());
  state.ctrl.box.say_hold({fm::opt_text(first), fm::opt_text(t.book[0]), std::nullopt, std::nullopt}, frame_names(frame));
  push_se(frame, 74);
  SaveData* save = fm::frame_save(frame);
  // The message and the sound come even for number 0, but only numbers from 1 up have a bit.
  if (!save || w < 1) return;
  // Wallpaper 1 is bit 0 of the first 32-bit word, 32 its bit 31, and 33 is bit 0 of the next
  // word, four bytes on. The bit is set with an or, so getting the same wallpaper again changes
  // nothing.
  const std::size_t at = kWallpaperBits + 4 * std::size_t((w - 1) / 32);
  save->set_u32(at, save->u32_at(at) | (1u << ((w - 1) % 32)));
}

// The phase number picks the function: 0 to 9 the opening, 10 to 20 the choice, 21 to 29 the race,
// and 30 up the result. A phase must be handled in the function for its range, because the others
// ignore it. One phase runs per frame, and a change shows on the next.
std::optional<MenuStep> flag_race_update(FieldUiState& state, FieldUiFrame& frame) {
  const std::int16_t phase = state.ctrl.step;
  if (phase < 10) return opening_phases(state, frame);
  if (phase < 21) return choice_phases(state, frame);
  if (phase < 30) return race_phases(state, frame);
  return result_phases(state, frame);
}

std::optional<MenuStep> race_resume(FieldUiState& state, std::uint8_t value, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  c.hold = 0;
  frame.push({event_kind::kHold, 0});
  // The close asked for no menu; the race's menu stays the one the menus come back to.
  c.requested = kRaceMenu;
  // The step is still the one that closed the menus, so each value moves on from there: 0 takes 23
  // to 24, 1 takes 26 to 28, past the no in 27, and 2 takes 51 to 52 or 56 to 57. Those last two
  // begin a wait, so the counter is cleared for them. Renumbering these steps breaks the
  // arithmetic.
  if (value == 0) {
    ++c.step;
  } else if (value == 1) {
    frame.push({.kind = kRaceQuit});
    c.step = std::int16_t(c.step + 2);
  } else {
    c.sub_counter = 0;
    ++c.step;
  }
  return std::nullopt;
}

void install_flag_race_menu(MenuHandlers& handlers) { handlers.slot(kRaceMenu) = {&flag_race_update, &flag_race_draw}; }

}  // namespace tovel::fieldui
