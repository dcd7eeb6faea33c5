#pragma once
// The opening's special ("str0710") and the caption text blocks it shares with volume 2's
// "str1040": two blocks of centred Shift-JIS lines that fade in and out on cues, sprite
// bursts at named scene objects, and the base's fades, washes, bands and noise.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/stream/effect.h"
#include "tovel/stream/ending.h"

namespace tovel::stream {

struct TextLine {
  Bytes text;  // at most 40 bytes
  std::int32_t x = 0, y = 0;
  std::uint8_t alpha = 0;  // 128 opaque
  bool operator==(const TextLine&) const = default;
};

inline constexpr std::size_t kLineBytes = 40, kBlockLines = 10;

struct TextBlock {
  std::array<TextLine, kBlockLines> lines{};
  std::uint64_t count = 0;
  std::uint32_t alpha = 0, step = 0, target = 0;  // float bits

  // Lines split at 0x0A, ended by 0x00 or the input's end.
  void set_text(ByteView bytes);
  void set_lines(std::span<const Bytes> texts);
  // The lines centred on the 512-wide picture and a fade-in from 0.0.
  void show(ByteView bytes);
  void centre();
  void fade_in();
  void fade_out();
  void fade_step();
  // The block's lines in use, while it shows at all.
  void append_visible(std::vector<TextLine>& out) const;
};

struct OpeningSpecial {
  SpecialBase base;
  std::array<TextBlock, 2> blocks{};
  OpeningTables tables;
  PieceSystem pieces;
  std::vector<PieceDraw> draws;
  std::vector<TextLine> visible;
  RowFind last;
  std::uint64_t cursor = 0;
  std::uint8_t parody = 0;

  static OpeningSpecial make(const SpecialTables& tables, const SceneObjectQueries& queries, std::uint64_t& random);
  SpecialDraw step(std::uint32_t frame, std::span<const StreamCue> cues, std::uint32_t last_frame, bool held,
                   const SceneObjectQueries& queries, std::uint64_t& random);
};

}  // namespace tovel::stream
