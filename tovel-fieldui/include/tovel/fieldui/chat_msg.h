#pragma once
// The party's chat balloons: four slots filled when a line is posted, aged, stacked so
// that they do not overlap and drawn above the speakers' heads every display pass.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/fieldui/render.h"
#include "tovel/fieldui/spr.h"

namespace tovel::desktop {
struct KanjiFont;
struct PlayerNames;
}  // namespace tovel::desktop

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;

struct ChatLine {
  Bytes text;  // at most kMaxText bytes, no NUL
  std::int32_t x = 0, y = 0;  // recomputed each frame
  std::int32_t width = 0;
  std::int32_t band = 30;
  std::int32_t speaker = -1;  // a character reference
  std::int16_t timer = 0;     // frames left; 0 = free
  std::int16_t measured = 0;
  bool operator==(const ChatLine&) const = default;
};

// Where a character that can speak stands this frame.
struct SpeakerAnchor {
  std::uint8_t on_screen = 0;
  std::int32_t x = 0, y = 0;
  std::int32_t speaker = 0;
  std::uint8_t present = 0;  // 1 = present
};

struct ChatLines {
  static constexpr std::size_t kMaxText = 70;
  static constexpr std::int16_t kShowFrames = 120;

  std::array<ChatLine, 4> slots{};
  SprList list;  // the balloon frames, emptied every draw
  std::vector<SpeakerAnchor> anchors;  // the frame's speakers, kept for its room

  ChatLines();
  // A speaker's new line ends its old one; the line takes the first free slot or is dropped
  // when four run. The width is measured with the font when there is one.
  void set(std::int32_t speaker, std::span<const std::uint8_t> text, const desktop::KanjiFont* font,
           const desktop::PlayerNames& names);
};

// Ages, anchors, stacks and draws the balloons: one text entry a drawn slot, then one
// sprite batch of every frame cell.
void chat_msg_draw(ChatLines& lines, bool frozen, std::span<const SpeakerAnchor> anchors, bool highlight,
                   std::int32_t highlight_speaker, std::span<const ColourRow> colours, DrawList& items);
// The display pass's balloons: the frame's speakers as anchors, frozen while a menu holds
// the field, the first party member's balloon highlighted, into the frame's batches.
void draw_chat_balloons(FieldUiState& state, const FieldUiFrame& frame);

}  // namespace tovel::fieldui
