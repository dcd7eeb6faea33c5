// What the card dialogs draw: the save system's message lines with the wait marker, the
// yes/no lines, the blinking cursors, the slot list and the highlighted slot's summary.
#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/demo/card_dialog.h"
#include "tovel/demo/title_texts.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/desktop/save_context.h"
#include "tovel/desktop/savesys.h"
#include "tovel/desktop/view.h"

namespace tovel::demo {
namespace {

using F = desktop::Ps2F32;
using desktop::SaveSys;

// The title's screen: 512 x 384 shown on a 448-line picture.
desktop::Viewport card_viewport() { return desktop::Viewport::make(0, 0, 512, 384, 1.0f, 0.85714287f); }

// Either bit makes draw_messages switch off the move sound and show the wait marker.
constexpr std::uint32_t kMessageBits = SaveSys::kNotice | SaveSys::kFailure;
// Tested as a mask, so one of the bits 12, 13 and 15 is enough. They lie above the 12 bits that
// hold the message code.
constexpr std::uint32_t kHeldCursor = 0xb000;  // the big cursor stops blinking

// Codes for which draw_messages turns off both the answer and the move sound.
bool silencing(std::uint32_t code) {
  switch (code) {
    case 19: case 20: case 21: case 22: case 32: case 33: case 36: case 37: return true;
    default: return false;
  }
}

// The first component lands in the low byte and the fourth in the high one: {0x10, 0x20, 0x30,
// 0x80} becomes 0x80302010.
std::uint32_t colour_word(const Rgba& c) {
  return std::uint32_t(c[0]) | std::uint32_t(c[1]) << 8 | std::uint32_t(c[2]) << 16 | std::uint32_t(c[3]) << 24;
}

const Bytes kNone;
const Bytes kWideSpaces{0x81, 0x40, 0x81, 0x40};
const Bytes kBlanks{' ', ' '};

Bytes two_digits(std::int32_t v) { return desktop::format_number(v, 2, 2); }

}  // namespace

// Draws without keeping a record; put_text is the variant that also notes the text in drawn. Null
// texts draw nothing, and a colour past the end of the table is fatal.
void draw_card_text(std::int16_t layer, desktop::Layers& layers, const TitleTexts* texts, float x, float y,
                    std::size_t colour, std::span<const std::uint8_t> text) {
  if (!texts) return;
  const auto& colours = texts->font.colours;
  if (colour >= colours.size())
    fatal(fmt::format("title: the sprite colour table has {} entries, entry {} is wanted", colours.size(), colour));
  // Built on the first call that gets this far and reused by later ones.
  static const desktop::PlayerNames kDefaultNames = desktop::PlayerNames::make_default();
  desktop::draw_text_at({kDefaultNames, layers, texts->font}, layer, card_viewport(), colour_word(colours[colour]),
                        text, x, y);
}

void CardDialog::put_text(desktop::Layers& layers, const TitleTexts* texts, float x, float y, std::size_t colour,
                          std::span<const std::uint8_t> text) {
  if (!texts) return;
  // The record needs its own copy of the bytes: callers pass spans over join_bytes temporaries
  // that die when the call ends.
  drawn.push_back({Bytes(text.begin(), text.end()), x, y, colour});
  draw_card_text(std::int16_t(layer), layers, texts, x, y, colour, text);
}

std::pair<Bytes, std::size_t> volume_label(const TitleTexts& t, std::span<const std::uint8_t> number,
                                           std::uint8_t volume) {
  return {join_bytes({t.data, number, kBlanks, t.vol, desktop::format_number(volume, 1, 0), t.clear}),
          CardDialog::kVolumeColour};
}

// The count is in sixtieths of a second, 216000 to the hour. For p = 1000000 the hours are 4 and
// the rest 136000, which gives 37 minutes and 46 seconds; the last 40 ticks are dropped.
Bytes play_clock(std::uint32_t p) {
  const std::uint32_t rest = p % 216000;
  const Bytes colon{':'};
  return join_bytes({desktop::format_number(std::int32_t(p / 216000), 3, 1), colon,
                     two_digits(std::int32_t(rest / 3600)), colon, two_digits(std::int32_t(rest % 3600 / 60))});
}

// Builds the sprite once for both cursors and the wait marker. Later calls return at once, so the
// texture and layer stay as first set, while the callers set cell, size and position before each
// draw. Without texts the sprite stays empty, so callers must test texts before they dereference
// it.
void CardDialog::prepare_sprite(const TitleTexts* texts) {
  if (sprite || !texts) return;
  desktop::Sprite s;
  s.texture = gs::texref::Named{texts->file, texts->cursor_texture, texts->cursor_palette};
  s.tex_height = texts->cursor_height;
  s.red = s.green = s.blue = s.alpha = 0x80;
  s.alpha_scale = 1.0f;
  s.layer = std::int16_t(layer);
  sprite = std::move(s);
}

void CardDialog::draw_cursor(const CardDraw& draw, float x, float y, bool small, std::uint32_t status) {
  if (!draw.texts) return;
  prepare_sprite(draw.texts);
  // A triangle wave of 40 frames: alpha climbs from 48 to 128 at frame 20 and falls back. Frames
  // 10 and 30 both give a = 40, so alpha 88.
  const std::uint32_t t = (4u * draw.frame) % 160u;
  std::uint32_t a = t < 80 ? t : 160 - t;
  // Holding pins the big cursor at its brightest, alpha 128; the small one ignores the status.
  if (!small && (status & kHeldCursor)) a = 80;
  desktop::Sprite& s = *sprite;
  s.alpha = std::uint8_t(48.0f + float(a));
  s.cell_w = small ? 13 : 14, s.cell_h = small ? 10 : 11;
  s.grid_u = small ? 0 : 208 * 16, s.grid_v = 0;
  s.width = float(s.cell_w), s.height = float(s.cell_h);
  s.x = x, s.y = y;
  s.draw_cell(0, card_viewport());
  s.flush(draw.layers);
  // The wait marker shares this sprite and sets no alpha of its own, so without this reset it
  // would take on the cursor's blink.
  s.alpha = 0x80;
}

void CardDialog::draw_wait_marker(const CardDraw& draw, float x, float y) {
  if (!draw.texts) return;
  prepare_sprite(draw.texts);
  // u goes 0 to 24 and back over 48 frames, and the marker shrinks as u grows: k = 16 gives a side
  // of about 15.6, k = 128 about 13.0.
  const std::uint32_t t = draw.frame % 48u;
  const std::uint32_t u = t < 24 ? t : 48 - t;
  const float k = float(F::to_i32(F::add(16.0f, F::div(F::mul(112.0f, F::from_i32(std::int32_t(u))), 24.0f))));
  const float inner = F::add(F::div(F::sub(128.0f, k), 600.0f), 0.9f);
  // This product is taken in double and then narrowed, unlike the Ps2F32 steps around it; changing
  // that can alter the last bits.
  const float s = float(double(inner) * 0.9);
  desktop::Sprite& sp = *sprite;
  sp.cell_w = 16, sp.cell_h = 16;
  sp.grid_u = 448 * 16, sp.grid_v = 0;
  sp.width = sp.height = F::mul(16.0f, s);
  // x and y name the marker's centre, so half the scaled side comes off each and the centre stays
  // put as the size changes.
  sp.x = F::sub(x, F::mul(8.0f, s)), sp.y = F::sub(y, F::mul(8.0f, s));
  sp.draw_cell(0, card_viewport());
  sp.flush(draw.layers);
}

void CardDialog::draw_messages(const CardDraw& draw, std::uint32_t status, int mode) {
  const std::uint32_t code = status & 0xfff;
  if (silencing(code)) flags |= kNoAnswerSound | kNoMoveSound;
  if (status & kMessageBits) flags |= kNoMoveSound;
  std::uint32_t lines = 0;
  // A code past the table or an entry without a message writes nothing and leaves lines at 0.
  if (draw.texts && code < draw.texts->messages.size() && draw.texts->messages[code]) {
    const std::size_t most = mode == 0 ? 4 : 5;
    for (const Bytes& line : *draw.texts->messages[code]) {
      if (lines == most) break;
      put_text(draw.layers, draw.texts, float(message_x),
                     float(message_y + lines * pitch), kTextColour, line);
      ++lines;
    }
  }
  // The marker sits one pitch below where the next line would go: after two lines, at message_y +
  // 3 * pitch. The horizontal offset is cut to a whole number, so a pitch of 15 gives 112.
  if (status & kMessageBits)
    draw_wait_marker(draw, float(message_x + std::uint32_t(7.5 * pitch)), float(message_y + (lines + 1) * pitch));
}

void CardDialog::draw_choice(const CardDraw& draw, std::uint16_t which, int mode) {
  const std::uint32_t yes_line = std::uint32_t(2 * mode + 3), no_line = std::uint32_t(2 * mode + 4);
  if (draw.texts) {
    const TitleTexts& t = *draw.texts;
    put_text(draw.layers, draw.texts, float(message_x),
                   float(message_y + yes_line * pitch), kTextColour,
                   join_bytes({which == 1 ? t.highlight : kNone, t.yes}));
    put_text(draw.layers, draw.texts, float(message_x),
                   float(message_y + no_line * pitch), kTextColour,
                   join_bytes({which == 0 ? t.highlight : kNone, t.no}));
  }
  // A value of which other than 0 or 1 highlights neither answer, but the cursor still goes to the
  // no line.
  const std::uint32_t line = which == 1 ? yes_line : no_line;
  draw_cursor(draw, float(std::int64_t(message_x) - 12), float(message_y + line * pitch + 3), true, 0);
}

void CardDialog::draw_slot_list(const CardDraw& draw, std::uint32_t status) {
  const std::uint32_t code = status & 0xfff;
  // These two codes hide the cursor along with the list.
  if (code == 5 || code == 6) return;
  if (draw.texts) {
    const TitleTexts& t = *draw.texts;
    for (std::int32_t g = 0; g < 12; ++g)
      put_text(draw.layers, draw.texts, float(list_x),
                     float(list_y + std::uint32_t(g) * pitch), kTextColour,
                     join_bytes({g == cursor ? t.highlight : kNone, t.data, two_digits(g + 1)}));
  }
  // Signed 64-bit arithmetic lets a list_x below 14 give a negative position. With list_y 100,
  // pitch 16 and cursor 2, y is 135.
  draw_cursor(draw, float(std::int64_t(list_x) - 14), float(std::int64_t(list_y) + cursor * std::int64_t(pitch) + 3),
              false, status);
}

void CardDialog::draw_slot_info(desktop::Layers& layers, const TitleTexts* texts, const SaveSys& sys,
                                std::uint64_t slot, std::int32_t number) {
  if (!texts) return;
  const TitleTexts& t = *texts;
  // Slots above 11 read the last entry. The printed number comes from number alone and is not
  // clamped.
  const std::size_t i = std::size_t(std::min<std::uint64_t>(slot, 11));
  const desktop::SlotInfo e = kind == 0 ? sys.entry(i) : sys.previous_entry(i);
  const Bytes num = two_digits(number + 1);
  // Compared as signed bytes, so a stored 0xFF counts as -1 and ranks below volume 0.
  const auto saved_in = std::int8_t(e.volume_counter), running = std::int8_t(sys.volume);
  // Stays empty when a slot of the other kind was saved in a lower volume than the running one.
  // With volume 2 running, kind 0 labels a counter of 3 as a volume and shows 2 as plain or parody
  // data; the other kind labels 2 and rejects 1.
  std::optional<std::pair<Bytes, std::size_t>> first;
  if (kind == 0) {
    if (saved_in > running) first = volume_label(t, num, e.volume_counter);
    else if (e.parody == 0) first = {join_bytes({t.data, num}), kTextColour};
    else first = {join_bytes({t.data, num, kWideSpaces, t.parody}), kParodyColour};
  } else if (saved_in >= running) {
    first = volume_label(t, num, e.volume_counter);
  }
  const auto line = [&](std::uint32_t n, std::size_t colour, std::span<const std::uint8_t> text) {
    put_text(layers, texts, float(summary_x), float(summary_y + n * pitch), colour, text);
  };
  if (first && e.used != 0) {
    // The name ends at its first zero byte, or fills the whole field when there is none.
    std::size_t name_end = 0;
    while (name_end < e.name.size() && e.name[name_end] != 0) ++name_end;
    const Bytes space{' '};
    line(0, first->second, first->first);
    line(1, first->second, join_bytes({t.lv, two_digits(e.level)}));
    line(2, first->second, std::span<const std::uint8_t>(e.name.data(), name_end));
    line(3, first->second, join_bytes({t.alltime, space, play_clock(e.play_time)}));
    return;
  }
  // Reached by unused slots and by those left without a heading; kind 1 has its own text for a
  // used slot that was rejected.
  line(1, kTextColour, kind == 1 && e.used != 0 ? t.noflg_deta : t.nodeta);
}

}  // namespace tovel::demo
