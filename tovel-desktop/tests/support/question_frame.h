#pragma once
// The yardstick the screens' benchmarks measure against: one frame of a screen with an
// open four-line question box (its update and draw, and the collector's frame), drawn
// with a font whose glyph bytes vary so the renderer does its whole work.
#include "tovel/desktop/layers.h"
#include "tovel/desktop/message.h"

namespace tovel::desktop::testing {

KanjiFont busy_font();

struct QuestionFrame {
  KanjiFont font = busy_font();
  PlayerNames names = PlayerNames::make_default();
  ClutTexture picture{"xwindow", 1, 2, 256};
  MessageBox box;

  QuestionFrame();
  // The box's frame into the layers.
  void draw(Layers& layers);
  gs::GsFrame frame() {
    Layers layers;
    draw(layers);
    return std::move(layers).into_frame();
  }
};

}  // namespace tovel::desktop::testing
