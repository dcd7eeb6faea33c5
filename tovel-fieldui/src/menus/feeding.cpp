// The breeder's feeding screen: a food the player holds, how many, the question, the
// feed command for the world, then the Moggle's reaction as the world reports it in the
// frame's creature record: nothing, its growth message, its own line with the gift of a
// grown Moggle once, or the end of the visit, which fades out and back and leaves.
#include <algorithm>

#include "tovel/data/savedata.h"
#include "tovel/events/event.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/breeder.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"
#include "tovel/fieldui/window.h"

namespace tovel::fieldui {

namespace {

namespace fm = field_menu;

constexpr std::uint32_t kFeedingUp = 0x1000, kFeedingDown = 0x4000, kFeedingLeft = 0x8000, kFeedingRight = 0x2000;
constexpr std::int32_t kMaxCount = 99;



// Read from a one-byte counter in the save; with no save nothing is held. The id goes into the
// offset unchecked, so callers must not pass a negative one.
std::int32_t held(const FieldUiFrame& frame, std::int32_t id) {
  const SaveData* save = fm::frame_save(frame);
  return save ? save->u8_at(kKeyItemCounts + std::size_t(id)) : 0;
}

// The foods held, in key-item order.
std::vector<std::int32_t> held_foods(const FieldUiFrame& frame) {
  std::vector<std::int32_t> foods;
  for (std::int32_t id = kFirstFood; id <= kLastFood; ++id)
    if (held(frame, id) > 0) foods.push_back(id);
  return foods;
}

std::int32_t creature_reference(const FieldUiFrame& frame) {
  return frame.previous_subject ? frame.previous_subject->reference : 0;
}

// The world's record of this screen's Moggle; none when it reports another.
const CreatureRecord* creature(const FieldUiFrame& frame) {
  // The record lives in the frame, so the returned pointer is good for this frame only; the steps
  // ask again each time and must cope with null.
  const auto& r = frame.world.creature;
  return r && r->reference == creature_reference(frame) ? &*r : nullptr;
}

void reset_lists(MenuController& c) { c.sub_lists = {}; }


// Tables that are not loaded, or an id outside them, give the shared empty name, which is static
// because a reference to it leaves the function.
const Bytes& key_item_name(const FieldUiState& state, std::int32_t id) {
  static const Bytes none;
  const auto& tables = state.personal.menus.tables;
  if (!tables || id < 0) return none;
  const auto& rows = tables->items[std::size_t(kKeyItemKind - 10)];
  return std::size_t(id) < rows.size() ? rows[std::size_t(id)].name : none;
}

// Step 2's count window: the first of up, down, left and right that is held.
void step_count(MenuController& c, const FieldUiFrame& frame, std::int32_t bound) {
  // The count stays between 1 and the number held. Steps of ten stop at the ends: with 99 held, 95
  // plus ten gives min(105, 99) = 99, and 7 less ten gives max(-3, 1) = 1. `moved` needs the old
  // count, so it is set first; pushing against an end makes no sound.
  std::int16_t& count = c.sub_counter;
  const std::uint32_t rep = fm::repeat_now(frame);
  bool moved = false;
  if (rep & kFeedingUp) {
    moved = count + 1 <= bound;
    count = std::int16_t(std::min(count + 1, bound));
  } else if (rep & kFeedingDown) {
    moved = count - 1 > 0;
    count = std::int16_t(std::max(count - 1, 1));
  } else if (rep & kFeedingLeft) {
    moved = count < bound;
    count = std::int16_t(count >= bound ? bound : std::min(count + 10, bound));
  } else if (rep & kFeedingRight) {
    moved = count > 1;
    count = std::int16_t(count <= 1 ? 1 : std::max(count - 10, 1));
  }
  if (moved) push_se(frame, 17);
}

void ask_question(FieldUiState& state, const FieldUiFrame& frame, std::int32_t food, std::int32_t count) {
  const BreederTexts& t = state.personal.menu_texts.breeder;
  const Bytes number = desktop::format_number(count, 16, 0);
  const Bytes text = joined_text({t.feeding_question[0], number, t.name_open, key_item_name(state, food), t.name_close});
  state.ctrl.box.say_hold({fm::opt_text(text), std::nullopt, std::nullopt, std::nullopt}, frame_names(frame));
}

void open_list_question(FieldUiState& state) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  c.layers.texts[fm::kRowLayer] = state.personal.yes_no;
  // One list serves both the foods and the yes/no rows, so the food's row is put aside and the
  // cursor starts on yes. With `sub_mode` at 0, `breeding_draw` drops the preview and the count
  // window.
  c.menu_words.saved_cursor = list.cursor_row;
  list.cursor_row = 0;
  list.display = 11, list.width = 6, list.rows_shown = 2;
  c.menu_words.sub_mode = 0;
  c.window_state = 1;
}

void send_feed(FieldUiFrame& frame, std::int32_t food, std::int32_t count) {
  // Byte 0 is 4 and bytes 1 to 3 stay zero. From byte 4 come three 32-bit words, lowest byte
  // first: the Moggle's reference, the food counted from `kFirstFood`, and the count. The third
  // food fed 12 times puts 2 in byte 8 and 12 in byte 12.
  std::array<std::uint8_t, 16> record{};
  record[0] = 4;
  const std::array<std::int32_t, 3> words{creature_reference(frame), food - kFirstFood, count};
  for (std::size_t w = 0; w < 3; ++w)
    for (std::size_t b = 0; b < 4; ++b) record[4 + 4 * w + b] = std::uint8_t(std::uint32_t(words[w]) >> (8 * b));
  push_event_58(frame, record);
  if (frame.world.creature && frame.world.creature->reference == creature_reference(frame))
    frame.world.creature->feed = 1;
  // The food leaves the save as the command is sent, not when the Moggle reacts, so step 0 later
  // lists only what is left.
  if (SaveData* save = fm::frame_save(frame)) inventory_take(*save, 0, kKeyItemKind, food, count);
}

// The Moggle's own line: its entry's talk at the mood's page, spoken in its voice.
void open_creature_line(FieldUiState& state, const FieldUiFrame& frame) {
  const CreatureRecord* r = creature(frame);
  const std::int32_t entry = r ? r->character : 0;
  const std::int8_t mood = r ? r->mood : 0;
  const TalkEntry e = talk_entry(state.personal.volume, entry).value_or(TalkEntry{});
  const std::int32_t voice = e.voice >= 141 ? voice_group_of(state, e.voice) : -1;
  // Each mood's page lies 12 further on: mood 2 adds 24 to the entry's key. With no record for
  // this Moggle, entry and mood are both 0.
  const auto key = static_cast<std::uint32_t>(e.key + 12 * mood);
  open_talk(state, frame, key, e.text, voice, mood);
}

void give_gift(FieldUiState& state, const FieldUiFrame& frame) {
  const BreederTexts& t = state.personal.menu_texts.breeder;
  const Bytes& codes_g = state.personal.message_codes[0];
  const Bytes& codes_w = state.personal.message_codes[1];
  const Bytes text = joined_text({t.item_get[0], codes_g, key_item_name(state, kMoggleGift), codes_w});
  state.ctrl.box.say_hold({fm::opt_text(text), std::nullopt, std::nullopt, std::nullopt}, frame_names(frame));
  if (SaveData* save = fm::frame_save(frame)) {
    const std::size_t at = kKeyItemCounts + std::size_t(kMoggleGift);
    save->set_u8(at, std::uint8_t(std::min<std::int32_t>(save->u8_at(at) + 1, kMaxCount)));
  }
  record_got_item(kKeyItemKind, kMoggleGift, 1, events::ItemSource::Gift);
  push_se(frame, 74);
}

// Brings the food list back. Step 0 reads the foods afresh on the next frame, so after the last
// one is fed the screen goes to its parent instead of showing an empty list.
void restart(MenuController& c) {
  menu_list(c.lists, c.current).display = 4;
  c.window_state = 1;
  reset_lists(c);
  c.step = 0;
}

std::optional<MenuStep> end_of_fade(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  // The layer must be cleared while its number is still known; the -1 written next means no layer
  // to `fade_done` and `fade_back`.
  c.fade.clear(c.menu_words.fade);
  c.menu_words.fade = -1;
  if (!c.menu_words.leave) {
    breeder_return_to_parent(state, frame);
    return std::nullopt;
  }
  push_event_21(frame, creature_reference(frame), 0);
  c.dim_state = 1;
  std::array<std::uint8_t, MenuStep::kCloseBytes> bytes{};
  return close_menu(state, frame, bytes);
}

}  // namespace

// An id outside the foods, or past the rows loaded, gives six zeros, so the draw previews no
// change for it.
std::array<std::int16_t, 6> food_change(const FieldUiState& state, std::int32_t id) {
  const auto& rows = state.personal.menu_texts.breeder.food;
  if (id < kFirstFood || id > kLastFood || std::size_t(id - kFirstFood) >= rows.size()) return {};
  return rows[std::size_t(id - kFirstFood)];
}

// Voice 141 reads row 0 and 143 row 2; numbers below 141 or past the table give -1.
std::int32_t voice_group_of(const FieldUiState& state, std::int32_t voice) {
  const auto& groups = state.personal.menu_texts.breeder.voice_groups;
  if (voice < 141 || std::size_t(voice - 141) >= groups.size()) return -1;
  return groups[std::size_t(voice - 141)];
}

// A town's block is 24 bytes and a stat is two, so town 2, stat 3 lies 48 + 6 = 54 bytes past
// `kMoggleStats`. Clamping keeps an out-of-range town or stat from reading elsewhere in the save.
std::int16_t moggle_stat(const SaveData& save, std::int32_t town, std::int32_t k) {
  const auto t = std::size_t(std::clamp(town, 0, 4));
  const auto s = std::size_t(std::clamp(k, 0, 5));
  return save.i16_at(kMoggleStats + 24 * t + 2 * s);
}

std::optional<TalkEntry> talk_entry(std::int32_t, std::int32_t) { return std::nullopt; }

void breeding_talk_text(FieldUiState& state, const FieldUiFrame& frame, std::uint32_t key, bool keep) {
  const TalkText t = talk_text(state.talk_pages, key);
  std::array<desktop::TextBytes, 3> rows;
  for (std::size_t i = 0; i < 3; ++i) rows[i] = t.lines[i];
  const auto flags = static_cast<std::uint32_t>(t.value);
  if (keep)
    state.ctrl.box.ask_keep(flags, std::nullopt, rows, frame_names(frame));
  else
    state.ctrl.box.ask(flags, std::nullopt, rows, frame_names(frame));
}

// One step runs per frame, and a new `c.step` takes effect on the next. Steps 0 to 4 cover the
// list, the count and the question; 5 and 6 close the window and look for a reaction. None
// restarts at 0; otherwise 10 follows the world's record to a restart (11), the Moggle's line (12)
// or the fades (20 to 23). Only 15 and 23 can return a `MenuStep`.
std::optional<MenuStep> breeding_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  FieldMenuWords& w = c.menu_words;
  const std::uint32_t pressed = fm::pressed_now(frame);
  const bool cancel = (pressed & frame_cancel_mask(frame)) != 0;
  const bool confirm = !cancel && (pressed & frame_confirm_mask(frame)) != 0;
  const std::vector<std::int32_t> foods = held_foods(frame);
  const auto chosen_food = [&] { return std::int32_t(w.chosen & 0xFFFF); };
  switch (c.step) {
    case 0:
      if (foods.empty()) {
        breeder_return_to_parent(state, frame);
        return std::nullopt;
      }
      list.cursor_row = list.first_row = 0;
      w.leave = false;
      list.item_count = std::int16_t(foods.size());
      list.rows_shown = std::int16_t(std::min<std::size_t>(foods.size(), 8));
      w.sub_mode = 1;
      c.step = 1;
      return std::nullopt;
    case 1:
      cursor_step_list(state, 1, 0, 0, frame);
      if (cancel) {
        push_se(frame, 19);
        reset_lists(c);
        breeder_return_to_parent(state, frame);
      } else if (confirm) {
        push_se(frame, 18);
        c.sub_counter = 1;
        w.sub_mode = 2;
        reset_lists(c);
        c.step = 2;
      }
      return std::nullopt;
    case 2: {
      // With no foods, the clamp below would get an upper bound of -1, under its lower bound of 0,
      // which `std::clamp` does not allow.
      if (foods.empty()) return std::nullopt;
      const std::size_t at = std::size_t(std::clamp<std::int32_t>(list.cursor_row, 0, std::int32_t(foods.size()) - 1));
      const std::int32_t food = foods[at];
      // The kind sits in the upper 16 bits and the id in the lower 16, which `chosen_food` masks
      // out. Later steps need this copy, because the cursor then belongs to the yes/no rows.
      w.chosen = std::uint32_t(kKeyItemKind) << 16 | std::uint32_t(food);
      step_count(c, frame, held(frame, food));
      if (cancel) {
        push_se(frame, 19);
        w.sub_mode = 1;
        reset_lists(c);
        c.step = 1;
      } else if (confirm) {
        push_se(frame, 18);
        c.window_state = 3;
        reset_lists(c);
        c.step = 3;
      }
      return std::nullopt;
    }
    case 3:
      // The list is reused for the question, so nothing happens until the food window has closed
      // and `window_state` is back at 0.
      if (c.window_state != 0) return std::nullopt;
      ask_question(state, frame, chosen_food(), c.sub_counter);
      open_list_question(state);
      reset_lists(c);
      c.step = 4;
      return std::nullopt;
    case 4:
      cursor_step_grid(state, 1, 0, false, frame);
      if (!cancel && !confirm) return std::nullopt;
      push_se(frame, cancel ? 19 : 18);
      state.message_close();
      // Only confirm on the first row feeds. Cancel and the second row send nothing but take the
      // same way through steps 5 and 6.
      if (confirm && list.cursor_row == 0) send_feed(frame, chosen_food(), c.sub_counter);
      reset_lists(c);
      c.step = 5;
      return std::nullopt;
    case 5:
      c.window_state = 3;
      c.step = 6;
      return std::nullopt;
    case 6:
    case 11:
      if (c.step == 6 && c.window_state != 0) return std::nullopt;
      if (c.step == 11 || !creature(frame) || creature(frame)->reaction == 0) {
        restart(c);
      } else {
        // The counter still holds the number of foods fed; step 10 needs 0 to open the growth
        // message.
        c.sub_counter = 0;
        c.step = 10;
      }
      return std::nullopt;
    case 10: {
      // A record that is gone or names another Moggle counts as reaction 0, which ends the wait.
      const std::uint8_t reaction = creature(frame) ? creature(frame)->reaction : 0;
      switch (reaction) {
        case 0: c.step = 11; break;
        case 2: {
          const std::uint32_t key = state.personal.menu_texts.breeder.growth_key;
          // The counter is the message's clock: first page at 0, second at 60, closed at 120. It
          // runs on until the reaction changes, and stops at 0x7FFF because a wrapped 16-bit
          // counter would climb back to 0 and open the message again.
          if (c.sub_counter == 0) breeding_talk_text(state, frame, key, false);
          if (c.sub_counter == 60) breeding_talk_text(state, frame, key + 12, true);
          if (c.sub_counter == 120) state.message_close();
          if (c.sub_counter < 0x7FFF) ++c.sub_counter;
          break;
        }
        case 3:
          open_creature_line(state, frame);
          c.step = 12;
          break;
        case 5:
          w.leave = true;
          c.step = 20;
          break;
        default: break;
      }
      return std::nullopt;
    }
    case 12: {
      if (talk_step(state, frame) == 0) return std::nullopt;
      w.leave = true;
      const CreatureRecord* r = creature(frame);
      // A Moggle marked `no_gift` waits in 13 for reaction 5, a player already holding the gift
      // goes straight to the fade, and otherwise 14 hands it over. The event below goes out in all
      // three cases, with the reference in bytes 4 to 7.
      if (r && r->no_gift != 0) {
        c.step = 13;
      } else if (held(frame, kMoggleGift) > 0) {
        c.step = 20;
      } else {
        c.cover_state = 1;
        if (c.hold == 0) push_getitem_events(state, frame);
        // Step 14 tests for exactly 10, and a counter left at, say, 200 by the growth message
        // would already be past it.
        c.sub_counter = 0;
        c.step = 14;
      }
      std::array<std::uint8_t, 16> record{};
      record[0] = 5, record[1] = 4;
      const auto ref = std::uint32_t(creature_reference(frame));
      for (std::size_t b = 0; b < 4; ++b) record[4 + b] = std::uint8_t(ref >> (8 * b));
      push_event_58(frame, record);
      return std::nullopt;
    }
    case 13:
      if (creature(frame) && creature(frame)->reaction == 5) c.step = 20;
      return std::nullopt;
    case 14:
      if (++c.sub_counter == 10) {
        give_gift(state, frame);
        c.step = 15;
      }
      return std::nullopt;
    case 15: {
      if (step_own_box(state, frame) == 0) return std::nullopt;
      state.message_close();
      frame.push({event_kind::kResume});
      display_pass(state, frame);
      MenuStep s;
      s.payload[0] = 6, s.payload[1] = 5;
      return s;
    }
    case 20:
      // With no free fade layer `fade_done` is true at once, so the events and the end of the
      // visit still follow in order.
      fm::fade_out(c);
      c.step = 21;
      return std::nullopt;
    case 21:
      if (!fm::fade_done(c)) return std::nullopt;
      push_event_21(frame, creature_reference(frame), 11);
      c.step = 22;
      return std::nullopt;
    case 22:
      fm::fade_back(c);
      c.step = 23;
      return std::nullopt;
    case 23:
      if (!fm::fade_done(c)) return std::nullopt;
      return end_of_fade(state, frame);
    default: return std::nullopt;
  }
}

void breeding_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  const FieldMenuWords& w = c.menu_words;
  const auto& colours = state.font.colours;
  // The highest colour used below is 23, so a shorter table draws nothing.
  if (colours.size() < 24) return;
  SprList& frames = c.layers.plain[fm::kFrameLayer];
  SprList& texts = c.layers.plain[fm::kTextLayer];
  const std::size_t pen_colour = w.sub_mode == 1 ? 7 : 0;
  const std::int32_t alpha = c.levels.window;
  frames.pen.alpha = texts.pen.alpha = alpha;
  // The food rows: the names into the list's text, each count beside its name.
  const std::vector<std::int32_t> foods = held_foods(frame);
  Bytes rows;
  texts.set_sprite(colours, pen_colour);
  for (std::int32_t r = 0; r < 8; ++r) {
    const std::size_t at = std::size_t(list.first_row + r);
    if (list.first_row + r < 0 || at >= foods.size()) break;
    append_menu_text(rows, key_item_name(state, foods[at]), 16);
    texts.pen.x = 175, texts.pen.y = float(52 + 20 * r);
    texts.push_text(digits_text(3, std::uint64_t(held(frame, foods[at])), false));
  }
  c.layers.texts[fm::kRowLayer] = std::move(rows);
  // The stats window: its title, the six names and the values, previewed while counting.
  frames.pen.x = 336, frames.pen.y = 36;
  draw_tag_text(frames, state.personal.menu_texts.breeder.stats_title);
  const SaveData* save = fm::frame_save(frame);
  const std::int32_t food = std::int32_t(w.chosen & 0xFFFF);
  const std::array<std::int16_t, 6> change = food_change(state, food);
  for (std::int32_t k = 0; k < 6; ++k) {
    const float y = float(52 + 20 * k);
    texts.set_sprite(colours, pen_colour);
    texts.pen.x = 350, texts.pen.y = y;
    texts.push_sprite(std::uint8_t(k));
    const std::int32_t stat = save ? moggle_stat(*save, frame.world.town_index, k) : 0;
    std::int32_t shown = stat;
    std::size_t colour = 7;
    if (w.sub_mode == 2) {
      // The change counts once per food: stat 20, change 3 and count 4 show 32 in colour 20. A
      // falling stat takes colour 23. Nothing is stored here.
      const std::int32_t delta = std::int32_t(change[std::size_t(k)]) * c.sub_counter;
      shown = stat + delta;
      colour = change[std::size_t(k)] > 0 ? 20 : change[std::size_t(k)] < 0 ? 23 : 7;
    }
    texts.set_sprite(colours, colour);
    texts.pen.x = 434, texts.pen.y = y;
    push_signed_number(texts, 3, shown);
  }
  // The count window beside the cursor row.
  if (w.sub_mode == 2) {
    // The window follows the row on screen: cursor 9 with first row 4 is row 5, at y 20 * 5 + 54 =
    // 154.
    const std::int32_t row = list.cursor_row - list.first_row;
    texts.set_sprite(colours, 22);
    texts.pen.x = 277, texts.pen.y = float(20 * row + 54);
    texts.push_text(digits_text(2, std::uint64_t(std::max<std::int32_t>(c.sub_counter, 0)), false));
  }
}

}  // namespace tovel::fieldui
