#pragma once
// Volume 2's specials with records of their own: the two caption pairs of "str1040" and
// the orbiting model parts of "str1070". The volume's smaller specials run on the cue
// tables the other specials use.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/stream/effect.h"
#include "tovel/stream/ending.h"
#include "tovel/stream/opening.h"

namespace tovel::stream {

struct Str1040Special {
  SpecialBase base;
  std::array<TextBlock, 2> blocks{};
  std::array<std::vector<Bytes>, 4> captions;
  std::size_t current = 0;
  std::vector<TextLine> visible;

  static Str1040Special make(const SpecialTables& tables, std::uint64_t& random);
  SpecialDraw step(std::uint32_t frame, std::span<const StreamCue> cues, std::uint32_t last_frame, bool held,
                   std::uint64_t& random);
};

struct PartCreator {
  PartParam1070 block{};
  std::array<std::int32_t, 2> accumulator{};
  std::int32_t age = 0;
};

struct OrbitPart {
  Vec4 position, velocity, rotation, spin;
  std::uint32_t scale = 0;
  std::optional<std::int32_t> model;  // the part model's chunk
  std::uint32_t orbit_angle = 0, orbit_speed = 0, orbit_radius = 0;
};

struct Str1070Special {
  SpecialBase base;
  Str1070Tables tables;
  std::vector<PartCreator> creators;  // two at most
  std::vector<OrbitPart> parts;
  std::vector<PieceDraw> draws;

  static Str1070Special make(const SpecialTables& tables, std::uint64_t& random);
  SpecialDraw step(std::uint32_t frame, std::span<const StreamCue> cues, std::uint32_t last_frame, bool held,
                   std::uint64_t& random);
  // The creators of blocks `first` and `second` (when given) in place of the old ones;
  // a block the table lacks makes none.
  void start_creators(std::size_t first, std::optional<std::size_t> second);
};

}  // namespace tovel::stream
