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
#include "tovel/game/texture_files.h"

namespace tovel {

class TestCard final : public Mode {
 public:
  static constexpr std::string_view kDefaultFile = "xddesk01";
  static constexpr std::uint32_t kFrameWord = 0x301810;

  // None when the store has no such file.
  static std::unique_ptr<TestCard> create(GameAssets& assets, std::string_view name);
  TestCard(std::string name, std::vector<TextureInfo> textures)
      : name_(std::move(name)), textures_(std::move(textures)) {}

  gs::GsFrame step(const PadFrame& pad) override;
  std::string status_text() const override;
  std::string console_command(std::string_view) override { return std::string(kNoConsoleCommands); }

  std::size_t selected() const { return selected_; }
  const std::vector<TextureInfo>& textures() const { return textures_; }

 private:
  std::string name_;
  std::vector<TextureInfo> textures_;
  std::size_t selected_ = 0;
  std::uint32_t counter_ = 0;
};

}  // namespace tovel
