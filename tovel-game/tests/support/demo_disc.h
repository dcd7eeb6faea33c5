#pragma once
// The demonstration image of `make run`: a small ISO 9660 image in the shape of a disc of
// the series whose DATA/DATA.BIN holds one texture file of pictures drawn here, so the
// test card has real textures to show before the player has given any disc. It holds no
// game, and says so in a file of its own.
#include <array>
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

// The demonstration volume's DEMO/ANSWERS.TXT: the running speed, the members' motion
// record and the first town's descriptor, which only a disc's program holds.
std::string demo_answers_text();
// The first town's model file its descriptor names, and where the town starts.
inline constexpr std::string_view kDemoTownModel = "twn00";
inline constexpr std::array<float, 2> kDemoTownStart = {600.0f, 700.0f};
std::vector<std::uint8_t> demo_town_model();
// The model file "townsman" the first town's people wear.
std::vector<std::uint8_t> demo_townsman_file();

// Writes the image (xorriso must be installed).
std::expected<void, std::string> write_demo_disc(const std::filesystem::path& image);

// What the demonstration volume's READ_ME.TXT says.
inline constexpr std::string_view kDemoVolumeNote =
    "This is a demonstration drawn by Tovel, not a game disc: a first volume whose program,\r\n"
    "tables and files Tovel made itself, so that its build and its scenes can be shown\r\n"
    "before a player has given a disc of the series.\r\n";
// The demonstration volume's DATA/DATA.BIN: the files its scenes load.
std::vector<std::uint8_t> demo_volume_data_bin(bool with_font = true);
// Writes the demonstration volume (xorriso and ffmpeg must be installed): a first-volume
// disc of the series made from the table manifest, its DATA/DATA.BIN, its READ_ME.TXT, the
// title's logo and opening movies (drawn by ffmpeg in a scratch folder beside the image) and
// the answers of the finders not ported yet, which the program takes from the demonstration
// alone.
std::expected<void, std::string> write_demo_volume(const std::filesystem::path& image);
// The same with another DATA/DATA.BIN (a test's damaged one).
std::expected<void, std::string> write_demo_volume(const std::filesystem::path& image, std::vector<std::uint8_t> data_bin);
// The same with other answers too (a test's damaged ones).
std::expected<void, std::string> write_demo_volume(const std::filesystem::path& image, std::vector<std::uint8_t> data_bin,
                                                   std::string_view answers);
// The known-disc row of the demonstration's DATA/GCMN.PRG, as the images' program makes
// it: the program's own demonstration row must be this one.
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
