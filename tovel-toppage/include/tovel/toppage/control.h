#pragma once
// The top page's own part: the intro, the three commands with their animated highlights,
// the picked command's wait in the dark, and the board while it is open.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tovel/demo/screen_fade.h"
#include "tovel/desktop/anm.h"
#include "tovel/toppage/assets.h"
#include "tovel/toppage/bbs.h"

namespace tovel::toppage {

inline constexpr std::size_t kTownByte = 33830;

struct ControlInput {
  desktop::Layers& layers;
  const TopPageAssets& assets;
  const desktop::PlayerNames& names;
  desktop::SaveContext& context;
  const PadState& pad;
  PageRepeat& repeat;
  demo::ScreenFade& fade;
  std::vector<MenuCode>& requests;
  std::int16_t menu_page = -1;
};

class TopPageControl {
 public:
  enum Mode : std::uint32_t { kIntro = 0, kCommands = 1, kPicked = 2, kBoard = 3 };
  enum Command : std::int32_t { kLogIn = 0, kMessageBoard = 1, kQuit = 2 };
  enum LayerIndex : std::size_t { kEnter, kNeutral, kLogInLayer, kBbs, kQuitLayer, kCamera, kBbsNew, kNew };
  static constexpr std::uint32_t kFlashColour = 0x80e0ffff, kBlack = 0x80000000;
  static constexpr std::int16_t kFadeFrames = 30;

  Board board = Board::make();
  std::string idle_name;
  std::array<desktop::AnimPlayer, 8> layers;
  desktop::QrsFileRef file;
  std::uint32_t mode = kIntro;
  std::int32_t command = kLogIn;
  std::int32_t picked_frames = 0;
  bool has_new = false;
  std::uint8_t highlight = kLogInLayer;
  // The fade layer holding the picked command's black, which the board's opening lifts.
  int dark_layer = -1;

  static TopPageControl make(std::string idle_name, desktop::QrsFileRef file, const BoardData& board,
                             desktop::SaveContext& context);
  void update(ControlInput& input);
  void bind_layers();

 private:
  void enter(std::uint32_t mode, const BoardData& board, const SaveData& save);
  void enter_picked(ControlInput& input);
  void commands(ControlInput& input);
  void picked(ControlInput& input);
  void draw(desktop::Layers& layers, std::size_t index) { this->layers[index].draw(layers); }
  void step_draw(desktop::Layers& layers, std::size_t index) {
    this->layers[index].step();
    draw(layers, index);
  }
};

// Any post of the board's current table unread in the save.
bool board_has_new(const BoardData& board, const SaveData& save);

}  // namespace tovel::toppage
