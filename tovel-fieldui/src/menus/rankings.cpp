// The Flag Race rankings of the town: the three best times with their racers and
// Moggles. A save slot with a time is the player's own record; an empty one shows the
// town's next default ranking. The Flag Race shows the same page after a race, with the
// row of a new record blinking.
#include <algorithm>

#include "tovel/data/savedata.h"
#include "tovel/data/sjis.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/breeder.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"
#include "tovel/fieldui/window.h"

namespace tovel::fieldui {

namespace {

namespace fm = field_menu;

// Race times count thirtieths of a second.
constexpr std::int32_t kFramesPerMinute = 1800, kFramesPerSecond = 30;


// The defaults stand for an empty ranking: moggle -1 makes ranked_person_name return an empty
// name.
struct RaceRow {
  Bytes racer;
  std::int32_t time = 0;
  std::int32_t moggle = -1;
};

// The static empty value gives the returned reference something lasting to point at when the row
// is out of range.
const Bytes& ranked_person_name(const FieldUiState& state, std::int32_t row) {
  static const Bytes none;
  const TextList& names = state.personal.person_names;
  return row >= 0 && std::size_t(row) < names.size() ? names[std::size_t(row)] : none;
}

// The town's rankings, best first: its save slots, each empty one taking the next
// default row in order; a default row past the table is an empty one.
std::array<RaceRow, 3> town_rankings(const FieldUiState& state, const FieldUiFrame& frame) {
  std::array<RaceRow, 3> out;
  const auto& race = state.personal.menu_texts.breeder.race;
  // Clamped because both the save offset and the default row below are computed from it.
  const std::int32_t town = std::clamp(frame.world.town_index, 1, 4);
  const SaveData* save = frame.context && frame.context->save ? frame.context->save.get() : nullptr;
  // Three default rows per town, so town 2 starts at row 3.
  std::size_t next_default = std::size_t(3 * (town - 1));
  for (std::size_t k = 0; k < 3; ++k) {
    // Each town has 12 bytes, three slots of a time word and a moggle word. Town 2, slot 1 lies 12
    // + 4 = 16 bytes in.
    const std::size_t at = kRaceRecords + 12 * std::size_t(town - 1) + 4 * k;
    const std::uint16_t time = save ? save->u16_at(at) : 0;
    if (time != 0) {
      const auto name = save->character_name();
      out[k] = {Bytes(name.begin(), name.end()), time, save->u16_at(at + 2)};
    } else if (race && next_default < race->ranks.size()) {
      // The default index moves on only when a slot is empty: with slot 0 filled, slots 1 and 2
      // show the town's first and second defaults.
      const RaceRank& r = race->ranks[next_default++];
      out[k] = {sjis::encode(r.name), std::uint16_t(r.time), std::uint16_t(r.row)};
    } else {
      ++next_default;
    }
  }
  return out;
}

void race_time_text(SprList& frames, SprList& texts, float y, const std::array<std::int32_t, 3>& parts) {
  frames.pen.x = 123, frames.pen.y = y;
  frames.push_sprite(0);
  frames.pen.x = 123, frames.pen.y = y + 16;
  frames.push_sprite(1);
  static constexpr float kPartX[] = {291, 323, 355};
  static constexpr float kColonX[] = {315, 347};
  static constexpr std::uint8_t kColon[] = {':'};
  for (std::size_t i = 0; i < 3; ++i) {
    texts.pen.x = kPartX[i], texts.pen.y = y;
    texts.push_text(digits_text(2, std::uint64_t(parts[i] + 100), true));
  }
  for (const float x : kColonX) {
    texts.pen.x = x, texts.pen.y = y;
    texts.push_text(kColon);
  }
}

}  // namespace

// Minutes, seconds and hundredths, each rounded down. 4000 gives 2, then 400 / 30 = 13, then 10 *
// 100 / 30 = 33.
std::array<std::int32_t, 3> race_time_parts(std::int32_t time) {
  return {time / kFramesPerMinute, time % kFramesPerMinute / kFramesPerSecond,
          time % kFramesPerSecond * 100 / kFramesPerSecond};
}

std::optional<MenuStep> rankings_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.step == 0) {
    // The blinking row needs sub_mode 2, so opening the page through this step shows it without
    // one.
    c.menu_words.sub_mode = 1;
    set_partner_record(frame, std::nullopt);
    c.step = 1;
    return std::nullopt;
  }
  const std::uint32_t pressed = fm::pressed_now(frame);
  if (pressed & frame_cancel_mask(frame))
    push_se(frame, 19);
  else if (pressed & frame_confirm_mask(frame))
    push_se(frame, 18);
  else
    return std::nullopt;
  // Copied first, so the value passed on does not depend on what set_partner_record does to the
  // frame.
  const std::optional<CharaView> previous = frame.previous_subject;
  set_partner_record(frame, previous);
  push_se(frame, 19);
  c.requested = static_cast<MenuId>(menu_list(c.lists, c.current).parent);
  c.window_state = 3;
  // Makes the next opening run the first step again.
  c.step = 0;
  c.sub_lists = {};
  return std::nullopt;
}

void rankings_draw(FieldUiState& state, FieldUiFrame& frame) {
  const auto& race = state.personal.menu_texts.breeder.race;
  const auto& colours = state.font.colours;
  // Colours 6 and 7 are used below, hence at least 8.
  if (!race || colours.size() < 8) return;
  MenuController& c = state.ctrl;
  SprList& frames = c.layers.plain[fm::kFrameLayer];
  SprList& texts = c.layers.plain[fm::kTextLayer];
  frames.pen.alpha = texts.pen.alpha = c.levels.window;
  texts.set_sprite(colours, 7);
  frames.pen.x = 95, frames.pen.y = 64;
  draw_tag_text(frames, race->title);
  static constexpr float kHeadingY[] = {112, 160, 224, 288};
  for (std::size_t i = 0; i < 4; ++i) {
    frames.pen.x = 95, frames.pen.y = kHeadingY[i];
    frames.push_sprite(std::uint8_t(i));
  }
  Bytes rows;
  const std::array<RaceRow, 3> ranks = town_rankings(state, frame);
  for (std::size_t k = 0; k < 3; ++k) {
    const float y = float(176 + 64 * k);
    // Each row adds two texts, racer then moggle; the order matters because all rows share one
    // byte string, handed over at the end.
    append_menu_text(rows, ranks[k].racer, 16);
    append_menu_text(rows, ranked_person_name(state, ranks[k].moggle), 16);
    const std::array<std::int32_t, 3> parts = race_time_parts(ranks[k].time);
    race_time_text(frames, texts, y, parts);
    // The placing counts from 1 and k from 0.
    const bool new_record = c.menu_words.sub_mode == 2 && frame.world.race_mode != 2 &&
                            std::int32_t(frame.world.race_placing) - 1 == std::int32_t(k);
    if (new_record) {
      const std::int32_t t = frame.frame_counter % 24;
      // A triangle wave over 24 frames: t = 6 gives half the pen's alpha, 12 the full alpha, 18
      // half again. The time is drawn a second time in colour 6 over the steady one.
      const std::int32_t wave = t <= 12 ? t : 24 - t;
      const std::int32_t pen = texts.pen.alpha;
      texts.set_sprite(colours, 6);
      texts.pen.alpha = pen * wave / 12;
      race_time_text(frames, texts, y, parts);
      // Alpha and colour are put back, or the following rows would be drawn with the blink's
      // values.
      texts.pen.alpha = pen;
      texts.set_sprite(colours, 7);
    }
  }
  c.layers.texts[fm::kRowLayer] = std::move(rows);
}

}  // namespace tovel::fieldui
