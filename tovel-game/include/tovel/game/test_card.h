#pragma once
// The test card: every texture of one texture file in a grid of 64-pixel cells, a
// highlight the pad moves over them, and the highlighted one named in the status text.
// It needs no session, scripts or sound, so it checks the window, the renderer, the pad
// and the asset loading on their own.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovel/game/mode.h"

namespace tovel::gs {
class GsAssets;
}

namespace tovel {

class TestCard final : public Mode {
 public:
  static constexpr std::string_view kDefaultFile = "xddesk01";
  static constexpr std::uint32_t kFrameWord = 0x301810;

  // One texture of the file, in the file's order: its id as the file gives it, and its
  // size in pixels.
  struct Texture {
    std::uint64_t id = 0;
    std::uint32_t width = 0, height = 0;
    bool operator==(const Texture&) const = default;
  };

  // The card of the renderer's file `name`; none when the store cannot give the file.
  static std::unique_ptr<TestCard> create(gs::GsAssets& assets, std::string_view name);
  TestCard(std::string name, std::vector<Texture> textures)
      : name_(std::move(name)), textures_(std::move(textures)) {}

  gs::GsFrame step(const PadFrame& pad) override;
  std::string status_text() const override;
  std::string console_command(std::string_view) override { return std::string(kNoConsoleCommands); }

  std::size_t selected() const { return selected_; }
  const std::vector<Texture>& textures() const { return textures_; }

 private:
  std::string name_;
  std::vector<Texture> textures_;
  std::size_t selected_ = 0;
  std::uint32_t counter_ = 0;
};

}  // namespace tovel
