/*
 * Shows spoken lines as balloons placed over their speakers. ChatLines::set stores and measures a
 * line in a free slot; draw_chat_balloons then gathers the speakers' positions and has
 * chat_msg_draw age, place, stack and draw the slots. The timer ties these together: zero marks a
 * free slot, and its last counts also set the fade. Frame cells collect in the lines' own sprite
 * list and leave as one batch, while each text is an entry of its own.
 */
#include "tovel/fieldui/chat_msg.h"

#include <algorithm>

#include "tovel/desktop/kanji.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

// The balloon frame's cells: 14 x 16 texels from (0, 336), four a row.
void set_balloon_pen(SprPen& pen) {
  pen.cell_w = 14, pen.cell_h = 16;
  // The texture row is stored in sixteenths of a texel, so 336 becomes 5376.
  pen.cell_u = 0, pen.cell_v = 336 * 16;
  pen.page = 4;
  pen.alpha = 96;
  pen.colour = {128, 128, 128};
  pen.width = 14, pen.height = 16;
}

// The width is given per cell because the middle cells are stretched to the text's width while
// corners and tail stay 14 wide.
void push_cell(SprList& list, std::uint8_t cell, std::int32_t x, std::int32_t y, std::int32_t w) {
  list.pen.x = static_cast<float>(x), list.pen.y = static_cast<float>(y);
  list.pen.width = static_cast<float>(w), list.pen.height = 16;
  list.push_sprite(cell);
}

// Bands that just touch do not overlap, which lets the stacking step put one exactly above another
// and stop. Horizontal distance is not considered.
bool bands_overlap(const ChatLine& a, const ChatLine& b) { return b.y < a.y + a.band && a.y < b.y + b.band; }

}  // namespace

ChatLines::ChatLines() { set_balloon_pen(list.pen); }

void ChatLines::set(std::int32_t speaker, std::span<const std::uint8_t> text, const desktop::KanjiFont* font,
                    const desktop::PlayerNames& names) {
  // Freeing the speaker's old line first keeps one balloon per speaker and guarantees a slot for
  // the new line. A new speaker's line is dropped when every slot is busy.
  for (ChatLine& s : slots)
    if (s.speaker == speaker && s.timer != 0) {
      s.timer = 0;
      break;
    }
  auto free = std::find_if(slots.begin(), slots.end(), [](const ChatLine& s) { return s.timer == 0; });
  if (free == slots.end()) return;
  const auto nul = std::find(text.begin(), text.end(), std::uint8_t{0});
  // The text ends at its first zero byte, at its end or at kMaxText bytes, whichever comes first.
  const std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(nul - text.begin()), kMaxText);
  free->text.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(len));
  free->timer = kShowFrames;
  free->measured = font ? static_cast<std::int16_t>(font->line_width(free->text, 0, names)) : 0;
  free->speaker = speaker;
}

void chat_msg_draw(ChatLines& lines, bool frozen, std::span<const SpeakerAnchor> anchors, bool highlight,
                   std::int32_t highlight_speaker, std::span<const ColourRow> colours, DrawList& items) {
  // 1. Age and anchor: a speaker who left ends the balloon; one off screen keeps it hidden.
  std::array<bool, 4> drawn{};
  for (std::size_t i = 0; i < lines.slots.size(); ++i) {
    ChatLine& s = lines.slots[i];
    if (s.timer <= 0) continue;
    // While frozen, balloons stop ageing but still follow their speakers. A timer that reaches 0
    // here frees the slot without a last draw.
    if (!frozen && --s.timer == 0) continue;
    const auto a = std::find_if(anchors.begin(), anchors.end(),
                                [&](const SpeakerAnchor& r) { return r.speaker == s.speaker; });
    if (a == anchors.end() || a->present != 1) {
      s.timer = 0;
      continue;
    }
    if (!a->on_screen) continue;
    drawn[i] = true;
    // The text starts a third of its width left of the anchor, and the tail is drawn at x + w / 3,
    // so it points back at the speaker: width 90 shifts by 30 both ways.
    s.x = a->x - static_cast<std::int16_t>(s.measured / 3);
    s.y = a->y - 16;
    s.width = s.measured;
  }
  // 2. Stack: a band meeting an earlier one moves up above it, and the checks start over.
  for (std::size_t i = 1; i < lines.slots.size(); ++i) {
    ChatLine& s = lines.slots[i];
    if (s.timer <= 0) continue;
    for (std::size_t guard = 0; guard < 16; ++guard) {
      bool moved = false;
      for (std::size_t j = 0; j < i; ++j) {
        const ChatLine& e = lines.slots[j];
        if (e.timer <= 0 || !bands_overlap(s, e)) continue;
        // With bands of 20, a line at 110 meeting one at 100 moves to 80. Moves only go upward, so
        // the restarted checks settle; the anchor sets y afresh for visible lines, so shifts do
        // not pile up.
        s.y = e.y - s.band;
        moved = true;
        break;
      }
      if (!moved) break;
    }
  }
  // 3. Draw each balloon, fading over its last nine frames, and its text over it.
  SprList& list = lines.list;
  for (std::size_t i = 0; i < lines.slots.size(); ++i) {
    if (!drawn[i]) continue;
    const ChatLine& s = lines.slots[i];
    const bool lit = highlight && s.speaker == highlight_speaker;
    list.set_sprite(colours, lit ? 18 : 1);
    // From timer 10 up the alpha is 72; at 9 it is 64 and at 1 it is 7.
    const std::int32_t alpha = s.timer < 10 ? s.timer * 72 / 10 : 72;
    list.pen.alpha = alpha;
    const std::int32_t x = s.x, y = s.y, w = s.width;
    push_cell(list, 0, x - 14, y - 8, 14);
    push_cell(list, 1, x, y - 8, w);
    push_cell(list, 2, x + w, y - 8, 14);
    push_cell(list, 8, x - 14, y + 8, 14);
    push_cell(list, 9, x, y + 8, w);
    push_cell(list, 10, x + w, y + 8, 14);
    push_cell(list, 7, x + w / 3, y + 24, 14);
    DrawEntry text;
    text.kind = DrawKind::Text;
    text.key = i;
    text.sheet = 23;
    SprRecord r;
    r.text = s.text;
    r.x = static_cast<float>(x), r.y = static_cast<float>(y);
    const ColourRow& c = colours[7];
    r.colour = {c[0], c[1], c[2]};
    // Rescales the frame's 0 to 72 range to 0 to 128, so text and frame fade together: 64 becomes
    // 113.
    r.alpha = static_cast<std::uint8_t>(alpha * 128 / 72);
    r.sheet = 23;
    text.records.push_back(std::move(r));
    items.push_back(std::move(text));
  }
  // 4. The frames go out as one sprite batch; a frame without balloons adds none.
  if (!list.records.empty()) {
    DrawEntry batch;
    batch.kind = DrawKind::Sprites;
    batch.records = list.take();
    batch.sheet = static_cast<std::int32_t>(batch.records.front().sheet);
    items.push_back(std::move(batch));
  }
  // Drawing has changed the pen's alpha, place and size, so it is put back for the next call.
  set_balloon_pen(list.pen);
}

void draw_chat_balloons(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  std::vector<SpeakerAnchor>& anchors = c.chat.anchors;
  anchors.clear();
  for (const Speaker& s : frame.world.speakers)
    anchors.push_back({.on_screen = std::uint8_t(s.on_screen != 0), .x = s.x, .y = s.y, .speaker = s.reference,
                       .present = s.flags});
  // With no first party member the highlight is off, so the 0 passed as speaker is never compared.
  const std::optional<CharaView>& first = frame.world.party[0];
  chat_msg_draw(c.chat, c.hold != 0, anchors, first.has_value(), first ? first->reference : 0, state.font.colours,
                c.batches);
}

}  // namespace tovel::fieldui
