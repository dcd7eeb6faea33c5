#pragma once
// The demonstration image of `make run`: a small ISO 9660 image in the shape of a disc of
// the series whose DATA/DATA.BIN holds one texture file of pictures drawn here, so the
// test card has real textures to show before the player has given any disc. It holds no
// game, and says so in a file of its own.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "tovel/data/gcmn.h"

namespace tovel::test {

// What the image's READ_ME.TXT says.
inline constexpr std::string_view kDemoDiscNote =
    "This is a demonstration image written by Tovel from pictures it draws itself.\r\n"
    "It is not a game disc and holds no game: only a texture file for the test card.\r\n";

// The texture file ("xddesk01", the test card's default) of the demonstration pictures:
// a 256-colour hue wheel, a 16-colour checkerboard, a disc fading out through its alpha
// and a ramp of greys.
std::vector<std::uint8_t> demo_texture_file();
// How many textures that file holds.
inline constexpr std::size_t kDemoTextures = 4;

// Writes the image (xorriso must be installed).
std::expected<void, std::string> write_demo_disc(const std::filesystem::path& image);
// The known-disc row that lets the game take the image for volume 1. Only the
// demonstration tool and the tests install it: the program itself knows real discs only.
GcmnRow demo_disc_row();

// The headless capture of the demonstration: `frames` frames of the test card with a
// schedule of presses that walks the highlight over every cell, the last frame as a PNG
// and every `webp_every`th frame into an animated WebP.
struct DemoCapture {
  std::uint32_t frames = 240, webp_every = 4;
  std::uint32_t webp_frames() const { return (frames + webp_every - 1) / webp_every; }
};
std::vector<std::string> demo_capture_args(const std::filesystem::path& image, const std::filesystem::path& png,
                                           const std::filesystem::path& webp, const DemoCapture& capture);

}  // namespace tovel::test
