// tovel-demo-disc FOLDER: what `make run` shows before a player has given a disc. It
// writes into FOLDER the test card's image and plays its card headless through the
// game's own run function, as `tovel-quodle --play --iso` does, writing a PNG and an
// animated WebP beside it; then it writes the demonstration volume, which the main job
// builds and plays as a player's disc.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "demo_disc.h"
#include "tovel/data/datadir.h"
#include "tovel/game/run.h"

namespace fs = std::filesystem;

namespace {

std::string size_text(const fs::path& file) {
  std::error_code ec;
  const auto bytes = fs::file_size(file, ec);
  return ec ? std::string("missing") : fmt::format("{} bytes", bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: tovel-demo-disc FOLDER\n", stderr);
    return 2;
  }
  const fs::path folder = fs::absolute(argv[1]);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    std::fputs(fmt::format("tovel-demo-disc: {}: {}\n", folder.string(), ec.message()).c_str(), stderr);
    return 1;
  }

  const fs::path image = folder / "demo.iso";
  if (auto written = tovel::test::write_demo_disc(image); !written) {
    std::fputs(fmt::format("tovel-demo-disc: {}: {}\n", image.string(), written.error()).c_str(), stderr);
    return 1;
  }
  std::fputs(fmt::format("{}: a demonstration image ({}), not a game disc: the test card's textures only\n",
                         image.string(), size_text(image))
                 .c_str(),
             stdout);

  // The game's data folder for the image lives beside it, so nothing of the player's is
  // touched and a second run finds the port data it made the first time. The image is
  // the demonstration, which the program knows and whose finders' answers it carries.
  tovel::DataDir::set_root(folder / "data");

  const fs::path volume = folder / "volume1.iso";
  if (auto written = tovel::test::write_demo_volume(volume); !written) {
    std::fputs(fmt::format("tovel-demo-disc: {}: {}\n", volume.string(), written.error()).c_str(), stderr);
    return 1;
  }
  std::fputs(fmt::format("{}: the demonstration volume ({}), a first volume Tovel draws itself, not a game disc\n",
                         volume.string(), size_text(volume))
                 .c_str(),
             stdout);

  const fs::path png = folder / "card.png", webp = folder / "card.webp";
  const tovel::test::DemoCapture capture;
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const int code = tovel::run_game(tovel::test::demo_capture_args(image, png, webp, capture));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (code != 0) {
    std::fputs(fmt::format("tovel-demo-disc: the headless capture did not run (exit {}): see the lines above\n", code)
                   .c_str(),
               stderr);
    return 3;
  }
  std::fputs(fmt::format("{} frames in {:.2f} s ({:.0f} frames per second, start-up included)\n"
                         "picture: {} ({})\nanimation: {} ({}, {} frames)\n",
                         capture.frames, took.count(), capture.frames / took.count(), png.string(), size_text(png),
                         webp.string(), size_text(webp), capture.webp_frames())
                 .c_str(),
             stdout);
  return 0;
}
