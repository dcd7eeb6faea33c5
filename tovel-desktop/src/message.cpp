/*
 * Holds the state of one message window: its lines, how far each is revealed, the fade states and
 * the wait for an answer. An opener first sets the fades, then stores the lines through a setter,
 * and sets the position last; the wait openers also mark the box as issued. After that `step`
 * reads the pad while `update` moves the fades and the reveal, and the two meet in `reveal`,
 * `reveal_line` and `answer_state`. A confirm press first completes the text, a later one starts a
 * short delay, and `fire` then gives the answer; until then `step` returns 0.
 */
#include "tovel/desktop/message.h"

#include <algorithm>
#include <bit>

#include "tovel/desktop/ps2f32.h"
#include "tovel/desktop/sprite.h"
#include "tovel/desktop/layers.h"

namespace tovel::desktop {

namespace {

// A line of 73 columns or more would run out of the bottom window; the setters drop it.
constexpr std::uint32_t kMaxColumns = 72;

// Saturates at 32767, since casting 32768 straight to 16 bits would give a negative length.
std::int16_t clamp_length(std::uint32_t n) { return std::int16_t(std::min<std::uint32_t>(n, 0x7FFF)); }

// Two-byte codes that take a single column. 0x81 0x9B is listed and counts 1, while 0x82 0xA0 is
// not and counts 2, one for each byte.
bool is_symbol(std::uint32_t code) {
  switch (code) {
    case 0x8165: case 0x817E: case 0x819B: case 0x81A0: case 0x81A2:
    case 0x83A2: case 0x83A6: case 0x83A9: case 0x83B0: case 0x83B6: return true;
    default: return false;
  }
}

// Counts columns, not bytes, up to the first zero byte or the end. '#0' and '#1' count as the name
// they insert, other '#' pairs as nothing, and '%%' or '%#' as one, so "#GAB%%" measures 3. A '#'
// or '%' in last place reads a 0 as its partner and ends the loop.
std::uint32_t columns_of(TextBytes t, const PlayerNames* names) {
  std::uint32_t n = 0;
  std::size_t i = 0;
  auto at = [&](std::size_t k) -> std::uint8_t { return k < t.size() ? t[k] : 0; };
  while (i < t.size() && t[i] != 0) {
    const std::uint8_t b = t[i], next = at(i + 1);
    if (b == '#') {
      if (next == '0' || next == '1') n += columns_of(inserted_name(names, next), nullptr);
      i += 2;
    } else if (b == '%') {
      if (next == '#' || next == '%') n += 1;
      i += 2;
    } else if (b >= 0x20 && b <= 0x7F) {
      n += 1, i += 1;
    } else {
      // A lone lead byte costs one column and its trail byte is counted again by itself,
      // as the console's counter did.
      n += 1;
      i += is_symbol(std::uint32_t(b) << 8 | next) ? 2 : 1;
    }
  }
  return n;
}

std::array<OptText, 3> choices_as_lines(std::span<const TextBytes> choices) {
  std::array<OptText, 3> rest;
  for (std::size_t k = 0; k < 3 && k < choices.size(); ++k)
    if (!choices[k].empty()) rest[k] = choices[k];
  return rest;
}

// The line's text copied over the room it had: a box given its lines again every frame
// takes no new room for them.
void put_line(OwnedText& line, TextBytes text) {
  if (line) line->assign(text.begin(), text.end());
  else line.emplace(text.begin(), text.end());
}

}  // namespace

std::uint32_t text_len_with_names(TextBytes text, const PlayerNames& names) { return columns_of(text, &names); }

// The bit pattern is the float nearest to 6/7, about 0.857, given as bits so that no decimal
// rounding can alter it.
Viewport full_screen_scaled() { return Viewport::make(0, 0, 512, 384, 1.0f, std::bit_cast<float>(0x3F5B6DB7u)); }

// ---- openers ----

void MessageBox::reset_to_opening() {
  // From level 0 the first `update` already draws at 24. The keep openers start at -24 instead, so
  // their first update lands on 0 and they run one frame behind.
  text_state = 1, window_state = 1, hold = kHoldNormal, mode = kModeBottom;
  text_level = 0, window_level = 0;
}

// A bottom window that is fully open keeps its frame and only fades the new text in.
void MessageBox::keep_bottom() {
  if (mode != kModeBottom || window_state != 2) mode = kModeBottom, window_state = 1, window_level = -24;
  text_state = 1, text_level = -24;
  rearm();
}

// The top window also keeps a frame that is still opening.
void MessageBox::keep_top() {
  if (mode != kModeTop || (window_state != 1 && window_state != 2)) mode = kModeTop, window_state = 1, window_level = -24;
  text_state = 1, text_level = -24;
  rearm();
}

void MessageBox::ask(std::uint32_t f, OptText line0, std::span<const TextBytes> choices, const PlayerNames& names) {
  reset_to_opening();
  rearm();
  set_choices(f, line0, choices, names);
  position = kBottom;
}

void MessageBox::ask_keep(std::uint32_t f, OptText line0, std::span<const TextBytes> choices,
                          const PlayerNames& names) {
  keep_bottom();
  set_choices(f, line0, choices, names);
  position = kBottom;
}

void MessageBox::ask_wait(std::uint32_t f, OptText line0, std::span<const TextBytes> choices,
                          const PlayerNames& names) {
  // Lapsed means `update` has run once since the last issue, so the box is still alive and its
  // fades and arming carry on. With any other hold value it opens from the start. The new hold
  // value has to be written after this test, or a repeated issue could not be told from a first
  // one.
  if (hold != kHoldLapsed) reset_to_opening(), rearm();
  set_choices(f, line0, choices, names);
  hold = kHoldIssued;
  position = kBottom;
}

void MessageBox::tell(std::uint32_t f, OptText line0, const std::array<OptText, 3>& rest, const PlayerNames& names) {
  reset_to_opening();
  rearm();
  set_lines(f, line0, rest, names);
  position = kBottom;
}

void MessageBox::tell_keep(std::uint32_t f, OptText line0, const std::array<OptText, 3>& rest,
                           const PlayerNames& names) {
  keep_bottom();
  set_lines(f, line0, rest, names);
  position = kBottom;
}

void MessageBox::tell_wait(std::uint32_t f, OptText line0, const std::array<OptText, 3>& rest,
                           const PlayerNames& names) {
  if (hold != kHoldLapsed) reset_to_opening(), rearm();
  set_lines(f, line0, rest, names);
  hold = kHoldIssued;
  position = kBottom;
}

void MessageBox::say(const std::array<OptText, 4>& texts, const PlayerNames& names) {
  keep_top();
  set_text(texts, names);
  position = kTop;
}

void MessageBox::say_again(const std::array<OptText, 4>& texts, const PlayerNames& names) {
  if (hold == kHoldLapsed) {
    set_text(texts, names);
  } else {
    say(texts, names);
    // `say` may have kept an open frame and set the levels to -24; both fades are restarted here
    // from 0, so this has to follow it.
    text_state = 1, window_state = 1, text_level = 0, window_level = 0;
  }
  hold = kHoldIssued;
  position = kTop;
}

void MessageBox::say_hold(const std::array<OptText, 4>& texts, const PlayerNames& names) {
  say(texts, names);
  // With the normal hold `update` never lapses the box, so it stays up without being issued again,
  // unlike one from `say_again`.
  hold = kHoldNormal;
  text_state = 1, window_state = 1, text_level = 0, window_level = 0;
}

// ---- line setters ----

void MessageBox::set_lines(std::uint32_t f, OptText line0, const std::array<OptText, 3>& rest,
                           const PlayerNames& names) {
  reveal_tick = 0;
  reveal_line = (f & kShowAll) ? 4 : line0 ? 1 : 0;
  flags = f;
  for (std::size_t k = 0; k < 4; ++k) {
    const OptText& given = k == 0 ? line0 : rest[k - 1];
    lengths[k] = 0, reveal[k] = 0;
    if (k == 0 && given) reveal[0] = -1;  // kept even when the line is dropped
    const std::uint32_t n = given ? text_len_with_names(*given, names) : 0;
    if (!given || n > kMaxColumns) {
      lines[k].reset();
      continue;
    }
    put_line(lines[k], *given);
    lengths[k] = clamp_length(n);
    if (k > 0) reveal[k] = (f & kShowAll) ? -1 : 0;
  }
  answer_state = 0;
}

void MessageBox::set_choices(std::uint32_t f, OptText line0, std::span<const TextBytes> choices,
                             const PlayerNames& names) {
  set_lines(f, line0, choices_as_lines(choices), names);
  if (!(f & kShowAll) && !line0 && !choices.empty() && !choices[0].empty()) reveal_line = 1;
}

void MessageBox::set_text(const std::array<OptText, 4>& texts, const PlayerNames& names) {
  // These texts have no gradual reveal and no 72-column limit. `line_count` ends as the last given
  // line plus one, so texts in places 0 and 2 alone give 3, with a blank row between them.
  flags = 0, reveal_line = 4, line_count = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    lengths[k] = 0;
    if (!texts[k]) {
      lines[k].reset();
      continue;
    }
    put_line(lines[k], *texts[k]);
    lengths[k] = clamp_length(text_len_with_names(*texts[k], names));
    line_count = std::int32_t(k + 1);
  }
}

// ---- pad ----

void MessageBox::close() {
  // A window already closed or fading out is left alone; setting state 4 on a closed one would
  // start a fade-out again.
  if (window_state == 1 || window_state == 2) window_state = 4, hold = kHoldNormal;
  text_state = 4;
}

// States 1 and 2 make `push_marker` blink, and 4 lights the chosen line in `push_bottom_texts`.
// For a kind above 3 the state does not change, so a box at 0 stays unanswerable.
void MessageBox::set_answerable() {
  switch (kind()) {
    case 0: answer_state = 2; break;
    case 1: case 2: answer_state = 1; break;
    case 3: answer_state = 4; break;
    default: break;
  }
}

// Kind 0 closes and answers 1, kind 1 only sounds and returns 0, and kind 2 answers 1 but stays
// open. Kind 3 closes and answers the cursor plus one, so 1 or 2. The cursor is then zeroed, which
// means only the first return carries the choice: a further step answers 1.
std::uint32_t MessageBox::fire(std::vector<MenuCode>& codes) {
  delay = -1, answer_state = 0;
  if (kind() > 3) return 0;
  codes.push_back({.code = kCodeSound, .a = kSoundAnswer});
  switch (kind()) {
    case 0: close(); return 1;
    case 1: return 0;
    case 2: return 1;
    default: {
      close();
      const std::uint32_t answer = std::uint32_t(cursor + 1);
      cursor = 0;
      return answer;
    }
  }
}

std::uint32_t MessageBox::step(std::uint32_t edges, std::uint32_t repeat, std::uint32_t confirm_mask,
                               std::vector<MenuCode>& codes) {
  bool ready = true;
  if (lockout != 0) {
    const std::int32_t t = std::int32_t(lockout) - 1;
    // A lockout above 11 is cut to 10 on its first step. Input is accepted in the very step that
    // counts 1 down to 0.
    lockout = std::uint16_t(std::clamp(t, 0, 10));
    ready = t <= 0;
  }
  if (delay != 0) {
    // The delay stays at -1 after the answer, so every later step answers again (with
    // its sound and closing) until an opener re-arms the box; owners rely on that.
    const std::int32_t t = std::int32_t(delay) - 1;
    delay = std::int16_t(std::min(t, 2));
    if (t > 0) return 0;
    return fire(codes);
  }
  if (!ready) return 0;
  if (edges & confirm_mask) {
    codes.push_back({.code = kCodeConfirm});
    if (answer_state != 0) {
      // The next step counts this to 1 and returns 0, the one after reaches 0 and fires, so the
      // answer comes two steps after the press.
      delay = 2;
    } else {
      // -1 marks a line as whole, but `reveal_line` still moves on by one an update, so the
      // remaining lines appear complete, one per frame.
      reveal.fill(-1);
      set_answerable();
    }
    return 0;
  }
  if (reveal_line > 3) {
    set_answerable();
    if (kind() == 3) {
      if (repeat & kPadUp) {
        codes.push_back({.code = kCodeSound, .a = kSoundCursor});
        // The cursor wraps between 0 and 1, so up from 0 gives 1. Up and down in the same step
        // cancel out but sound twice.
        cursor = std::int16_t(cursor - 1 < 0 ? 1 : cursor - 1);
      }
      if (repeat & kPadDown) {
        codes.push_back({.code = kCodeSound, .a = kSoundCursor});
        cursor = std::int16_t(cursor + 1 >= 2 ? 0 : cursor + 1);
      }
    }
  }
  return 0;
}

}  // namespace tovel::desktop
