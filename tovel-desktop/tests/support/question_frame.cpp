/*
 * Supplies the font and the question box that make up one measured frame. The constructor asks the
 * question and runs the box for eight updates; each draw then advances it by one more before
 * drawing.
 */
#include "question_frame.h"

#include <vector>

namespace tovel::desktop::testing {

KanjiFont busy_font() {
  static const std::vector<Rgba> colours(24, Rgba{0x40, 0x50, 0x60, 0x80});
  KanjiFont f;
  f.small_glyphs.assign(9 * 1024, 0x11);
  f.large_glyphs.resize(9 * 1920);
  std::uint8_t v = 7;
  // Each byte is the last one times 5 plus 3, modulo 256: 38, 193, 200 and so on, repeating only
  // after 256 steps.
  for (auto& g : f.large_glyphs) g = v = std::uint8_t(v * 5 + 3);
  f.small_trims.assign(131, 1);
  f.large_trims.assign(131, 2);
  f.palette = {0, 0x80FFFFFFu};
  f.colours = colours;
  return f;
}

QuestionFrame::QuestionFrame() {
  const TextBytes choices[] = {text_bytes("Will you take the key to the old gate?"), text_bytes("Yes, #0 takes it."),
                               text_bytes("No, leave it where it lies.")};
  box.ask(3 | MessageBox::kShowAll, text_bytes("The keeper of the gate speaks:"), choices, names);
  for (int i = 0; i < 8; ++i) box.update(1, font.colours);
}

void QuestionFrame::draw(Layers& layers) {
  const auto items = box.update(1, font.colours);
  MessageBox::draw(items, layers, font, names, &picture);
}

}  // namespace tovel::desktop::testing
