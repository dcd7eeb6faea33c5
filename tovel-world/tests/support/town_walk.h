#pragma once
// A headless walk through the synthetic town of the walking PCs with its small town map:
// the player walks north from the centre, 20 units a frame, while every frame the ten
// PCs of the request table step and are drawn, and the map is drawn around the player,
// all into one frame's layers, while the town's own Moggle roams beside. Each frame leaves
// one line of hashes: the PCs' records, their requests, the PCs' model draws, the map's
// quads, the player's position and the Moggle.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::desktop {
class Layers;
}

namespace tovel::world::testing {

inline constexpr std::array<std::string_view, 6> kTownWalkParts{"pcs",    "requests", "draws",
                                                                 "map",    "player",   "moggle"};

struct TownWalkFrame {
  std::array<std::uint32_t, kTownWalkParts.size()> parts{};
  std::size_t drawn = 0;  // PCs drawn this frame
  // "frame N HASH pcs=.. requests=.. draws=.. map=.. player=.. moggle=..": the whole
  // hash in 16 hexadecimal digits, then each part's in 8.
  std::string line(std::uint32_t n) const;
};

// A PC the frame drew: where its model stands and the alpha it was drawn with.
struct TownWalkPc {
  ps2f::Mat4 root;
  std::uint32_t alpha = 0;
};

// The PCs' model: a block of one colour, this half side, centred on the left foot,
// which stands this far along x from the model's origin.
inline constexpr std::array<std::uint8_t, 3> kTownWalkerColour{220, 40, 200};
inline constexpr std::int16_t kTownWalkerHalf = 150;
inline constexpr float kTownWalkerFootX = -12.0f;

// A frame's layers handed out to be drawn, with the PCs drawn in it.
using KeepTownFrame = std::function<void(std::uint32_t n, desktop::Layers& layers, std::span<const TownWalkPc> pcs)>;

// The files the frames draw from: the town map's pictures and the PCs' model.
ArchiveRef town_walk_archive();

// The walk's frames; `keep` is shown every frame's layers, each seen by a camera behind
// and above the player as the PCs' fade sees it.
std::vector<TownWalkFrame> walk_town(std::uint32_t frames, const KeepTownFrame& keep = {});

}  // namespace tovel::world::testing
