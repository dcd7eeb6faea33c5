// The data screen's drawing: the save machine's messages, the yes/no box, the cursor and
// the slot box.
#include <algorithm>

#include "tovel/desktop/data.h"
#include "tovel/desktop/ps2f32.h"

namespace tovel::desktop {

namespace {

using F = Ps2F32;

// Both text layers of this screen: the question's text goes on 128, messages and slot details on
// 129.
constexpr std::int16_t kQuestionTextLayer = 128, kSlotLayer = 129;
// Entry numbers for desktop_colour, not colour values themselves.
constexpr std::size_t kTextColour = 7, kLaterVolumeColour = 6, kParodyColour = 18;

// Copies the parts end to end into a new vector, so the result outlives the spans it was built
// from. An empty span adds nothing, which lets draw_slot pass a tag unconditionally.
std::vector<std::uint8_t> joined(std::initializer_list<std::span<const std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (auto p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

void DataScreen::draw_message(DesktopContext& context, std::uint32_t number) {
  // The low 12 bits pick the message, so 0x1005 and 5 draw the same one. A number past the table
  // or an empty entry draws nothing.
  const std::uint32_t message = number & 0xFFFu;
  if (message >= messages.size() || !messages[message]) return;
  const auto& lines = *messages[message];
  const std::uint32_t colour = desktop_colour(context, kTextColour);
  for (std::size_t i = 0; i < lines.size(); ++i)
    draw_desktop_text_colour(context, kSlotLayer, slot_viewport, lines[i], 1, 177, float(240 + 16 * i), colour);
  if (!(sys.step & (SaveSys::kNotice | SaveSys::kFailure)) || !notice_sheet) return;
  // The marker breathes: its size follows a triangle of the frame counter.
  const std::int32_t m = context.frame_rate_mode == 2 ? 12 : 24;
  // The unsigned remainder stays within 0 to 2m - 1, and the fold below turns it into 0 up to m
  // and back. With m = 24, counter 30 gives p = 18 and t = 16 + 112 * 18 / 24 = 100.
  const std::int32_t counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(context.frame_counter) %
                                                          static_cast<std::uint32_t>(2 * m));
  const std::int32_t p = counter < m ? counter : 2 * m - counter;
  const std::int32_t t = F::to_i32(F::add(16.0f, F::div(F::mul(112.0f, F::from_i32(p)), F::from_i32(m))));
  // t runs from 16 to 128, so k runs from about 0.98 down to 0.81 and the marker from about 15.6
  // to 13 units.
  const float k = 0.9f * F::add(0.9f, F::div(F::from_i32(128 - t), 600.0f));
  const float size = F::mul(16.0f, k);
  // Minus half the size, so the marker swells about its centre instead of from a corner.
  notice_sheet->offset_x = notice_sheet->offset_y = F::mul(-8.0f, k);
  const float y = float(16 + 240 + 16 * std::int32_t(lines.size()));
  draw_sheet_cell(*notice_sheet, slot_viewport, 13, 10, 0, 208, 297, y, size, size);
  // The sheet outlives this call, so a leftover offset would shift whatever is drawn from it next.
  notice_sheet->offset_x = notice_sheet->offset_y = 0;
}

void DataScreen::draw_question(DesktopContext& context, const PadState& pad) {
  // With two answers, up and down both just flip between 1 (yes) and 0 (no). If both act in one
  // frame, the answer flips once.
  if (repeat.acts(kPadUp, pad)) {
    answer = (answer + 1) & 1;
    context.codes.push_back({.code = kCodeSound, .a = kSoundStep});
  } else if (repeat.acts(kPadDown, pad)) {
    answer = (answer + 1) & 1;
    context.codes.push_back({.code = kCodeSound, .a = kSoundStep});
  }
  const auto alpha = static_cast<std::uint8_t>(fade_alpha);
  const Viewport& vp = question_viewport;
  draw_desktop_text_alpha(context, kQuestionTextLayer, vp, answer == 1 ? TextBytes(with_green(texts.yes)) : texts.yes, 1,
                          254, 276, alpha);
  draw_desktop_text_alpha(context, kQuestionTextLayer, vp, answer == 0 ? TextBytes(with_green(texts.no)) : texts.no, 1,
                          254, 292, alpha);
  if (question_sheet) {
    question_sheet->alpha = alpha;
    for (std::int32_t j = 0; j < 7; ++j)
      for (std::int32_t i = 0; i < 20; ++i) {
        // A frame of 20 by 7 cells, 8 units each, spanning 204 to 364 across and 260 to 316 down.
        // The first and last column and row take their own cells; the rest repeat the middle one.
        const std::int32_t u = i == 0 ? 0 : (i == 19 ? 256 : 128);
        const std::int32_t v = j == 0 ? 496 : (j == 6 ? 752 : 624);
        draw_sheet_cell(*question_sheet, vp, 8, 8, u, v, float(204 + 8 * i), float(260 + 8 * j), 8, 8);
      }
    question_sheet->alpha = 128;
    question_sheet->flush(context.layers);
  }
  draw_cursor(context, 239, answer == 1 ? 278.0f : 294.0f, true);
  // Raised only after the text, frame and cursor have used it, so all three share one alpha per
  // frame. From 0 it takes 16 draws to reach the cap of 128.
  fade_alpha = std::min(fade_alpha + 8, 128);
}

void DataScreen::draw_cursor(DesktopContext& context, float x, float y, bool in_question) {
  if (!cursor_sheet) return;
  std::uint8_t alpha = pulse_alpha(context.frame_counter, context.frame_rate_mode);
  // In these steps the cursor stops pulsing and stays at 128.
  if (sys.step & 0x1B000u) alpha = 128;
  // Applied last, so even a steady cursor cannot outshine the fading box: pulse 100 with fade 40
  // gives 40.
  if (in_question) alpha = std::min<std::uint8_t>(alpha, static_cast<std::uint8_t>(fade_alpha));
  cursor_sheet->alpha = alpha;
  if (in_question) {
    draw_sheet_cell(*cursor_sheet, question_viewport, 13, 10, 0, 0, x, y, 13, 10);
  } else {
    draw_sheet_cell(*cursor_sheet, slot_viewport, 14, 11, 208, 0, x, y, 14, 11);
  }
  cursor_sheet->alpha = 128;
}

void DataScreen::draw_slot(DesktopContext& context, const SlotInfo& record, std::int64_t slot) {
  const Viewport& vp = slot_viewport;
  // An empty slot shows a single text on the second row, y 169, and none of the record's other
  // fields are read.
  if (!record.used) {
    draw_desktop_text_colour(context, kSlotLayer, vp, texts.nodeta, 1, 177, 169,
                             desktop_colour(context, kTextColour));
    return;
  }
  // A later volume's save shows its volume in its own colour; a parody save in another.
  const bool later = record.volume_counter > sys.volume;
  // A later volume wins over parody, both here and for the tag below, so colour and tag agree.
  const std::size_t entry = later ? kLaterVolumeColour : (record.parody ? kParodyColour : kTextColour);
  const std::uint32_t colour = desktop_colour(context, entry);
  // Slots count from 0 but are shown from 1.
  const auto number = format_number(std::int32_t(slot + 1), 2, 2);
  const auto volume = format_number(record.volume_counter, 1, 0);
  std::span<const std::uint8_t> tag;
  if (later) {
    tag = texts.clear;
  } else if (record.parody) {
    tag = texts.parody;
  }
  const auto level = format_number(record.level, 2, 2);
  std::vector<std::uint8_t> name(record.name.begin(), record.name.end());
  name.insert(name.end(), record.name_end.begin(), record.name_end.end());
  // The name is stored in two pieces and ends at the first zero byte. Without a zero, find returns
  // the end and the full length is kept.
  name.resize(static_cast<std::size_t>(std::find(name.begin(), name.end(), 0) - name.begin()));
  const std::uint32_t time = record.play_time;
  // Play time counts sixtieths of a second, 216000 to the hour. 1000000 splits into 4 hours, 37
  // minutes and 46 seconds.
  const auto hours = format_number(std::int32_t(time / 216000), 3, 1);
  const auto minutes = format_number(std::int32_t(time % 216000 / 3600), 2, 2);
  const auto seconds = format_number(std::int32_t(time % 216000 % 3600 / 60), 2, 2);
  const std::uint8_t blank[] = {' '}, colon[] = {':'};
  const std::vector<std::uint8_t> lines[] = {
      joined({texts.data, number}),
      joined({texts.vol, volume, tag}),
      joined({texts.lv, level}),
      name,
      joined({texts.alltime, blank, hours, colon, minutes, colon, seconds}),
  };
  // The bound must match the number of entries in lines; rows fall at y 153 to 217.
  for (std::size_t i = 0; i < 5; ++i)
    draw_desktop_text_colour(context, kSlotLayer, vp, lines[i], 1, 177, float(153 + 16 * i), colour);
}

void DataScreen::draw(DesktopContext& context) {
  auto slot_cursor_y = [&] {
    // Slot rows are 11.3 apart, and the sum is made whole before drawing: slot 0 gives 139.3, so y
    // 139.
    return float(F::to_i32(F::add(3.0f, F::add(11.3f, F::add(125.0f, F::mul(11.3f, F::from_i32(slot_cursor)))))));
  };
  switch (state) {
    case kStart:
    case kPorts:
    case kReading:
    case kClosing: players[0].draw(context.layers); break;
    case kSlots0:
    case kSlots1:
      draw_cursor(context, 114, slot_cursor_y(), false);
      players[state == kSlots0 ? 1 : 2].draw(context.layers);
      break;
    case kSaving:
    case kAfterSave:
      draw_cursor(context, 114, slot_cursor_y(), false);
      // Checked before indexing, since page_player may hold a value that is not a slot page.
      if (page_shown == 1 && page_player >= 1 && page_player <= 2)
        players[static_cast<std::size_t>(page_player)].draw(context.layers);
      break;
    default: break;
  }
  // draw_message and draw_cursor leave their cells on the sheets; this flush hands them to the
  // layers. A sheet may be null.
  for (auto* s : {&cursor_sheet, &question_sheet, &notice_sheet})
    if (*s) (*s)->flush(context.layers);
}

}  // namespace tovel::desktop
