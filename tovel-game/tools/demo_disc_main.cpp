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

  // Each image written and said, or the reason it could not be.
  const auto write = [](const fs::path& path, auto&& writer, std::string_view what) {
    if (auto written = writer(path); !written) {
      std::fputs(fmt::format("tovel-demo-disc: {}: {}\n", path.string(), written.error()).c_str(), stderr);
      return false;
    }
    std::fputs(fmt::format("{}: {} ({})\n", path.string(), what, size_text(path)).c_str(), stdout);
    // Written out now: the next image's writer starts a child, which would print it again.
    std::fflush(stdout);
    return true;
  };
  const fs::path image = folder / "demo.iso", volume = folder / "volume1.iso";
  if (!write(image, tovel::test::write_demo_disc, "a demonstration image, not a game disc: the test card's textures only"))
    return 1;

  // The game's data folder for the image lives beside it, so nothing of the player's is
  // touched and a second run finds the port data it made the first time. The image is
  // the demonstration, which the program knows and whose finders' answers it carries.
  tovel::DataDir::set_root(folder / "data");

  if (!write(volume, [](const fs::path& p) { return tovel::test::write_demo_volume(p); },
             "the demonstration volume, a first volume Tovel draws itself, not a game disc"))
    return 1;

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
