#pragma once
// The quit prompt: the game frozen behind the desktop's system menu, over a still
// picture of the game and a copy of the running save, so that Escape or closing the
// window asks before the game ends.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tovel/audio/driver.h"
#include "tovel/data/archive.h"
#include "tovel/data/savedata.h"
#include "tovel/data/volume.h"
#include "tovel/game/console.h"
#include "tovel/game/mode_request.h"
#include "tovel/gs/frame.h"
#include "tovel/input/pad.h"

namespace tovel::desktop {
class DtMenuScreen;
}  // namespace tovel::desktop
namespace tovel::gs {
class GsRenderer;
}  // namespace tovel::gs

namespace tovel {

enum class QuitAnswer : std::uint8_t { Open, Quit, Back };
const char* quit_answer_name(QuitAnswer a);

// A picture read back from the renderer: its width and height, and RGBA bytes, rows top first.
using FrozenPicture = std::pair<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>>;

// The picture the renderer drew last, for freezing the game under the prompt; none
// without a renderer.
std::optional<FrozenPicture> frozen_picture(gs::GsRenderer* renderer);

// The stand-in for the desktop's system menu in its quit-prompt mode, for a disc whose
// port data lacks the menu's table or the game font: two items, "Quit" (where the menu opens) and "Back", moved with
// Up and Down, chosen with the save's confirm button, left with its cancel button. It
// keeps the menu's flags: quit-prompt mode, quit chosen, and the closed state, and asks
// for the system menu's quit-mode sounds: 17 on every cursor step, 18 on confirm, 19 on
// cancel.
class QuitMenu {
 public:
  static constexpr int kQuitItem = 6, kBackItem = 7;
  static constexpr std::int32_t kCursorSe = 17, kConfirmSe = 18, kCancelSe = 19;
  void open(int cursor) { cursor_ = cursor, closed_ = false, quit_chosen_ = false, quit_prompt_ = true; }
  void update(const SaveData& save, const PadFrame& pad, std::vector<ModeRequest>& sounds);
  // The menu's box, drawn over `frame` as one picture.
  void draw(gs::GsFrame& frame, const ConsoleFont* font, std::uint32_t divisor) const;

  bool quit_prompt() const { return quit_prompt_; }
  bool quit_chosen() const { return quit_chosen_; }
  bool closed() const { return closed_; }
  int cursor() const { return cursor_; }

 private:
  int cursor_ = kQuitItem;
  bool closed_ = true, quit_chosen_ = false, quit_prompt_ = false;
};

// The prompt is the desktop's system menu in quit mode, opened on its confirmation page
// with the cursor on the second answer; without the menu's table or the game font it
// falls back to QuitMenu.
class QuitPrompt {
 public:
  QuitPrompt(Volume volume, ArchiveRef archive, std::shared_ptr<const ConsoleFont> font,
             std::optional<SaveData> snapshot);
  QuitPrompt(QuitPrompt&&) noexcept;
  QuitPrompt& operator=(QuitPrompt&&) noexcept;
  ~QuitPrompt();

  // The first prompt step: the picture read back from the renderer, or none without a
  // renderer.
  // With an audio driver the prompt takes its sound handle here, freezing the game's
  // sound until the prompt goes; an earlier handle is let go.
  void freeze(std::optional<FrozenPicture> picture, audio::SoundDriver* driver = nullptr);
  QuitAnswer update(PadSample sample);
  gs::GsFrame draw(std::uint32_t divisor) const;
  gs::GsFrame frozen_frame() const;

  bool frozen() const { return frozen_.has_value(); }
  const SaveData& save() const { return save_; }
  const QuitMenu& menu() const { return menu_; }
  // The system menu, when the prompt could build it.
  const desktop::DtMenuScreen* system_menu() const;

 private:
  struct SystemMenu;  // the menu with its font and save context
  QuitAnswer update_system_menu();

  QuitMenu menu_;
  std::unique_ptr<SystemMenu> system_menu_;
  std::shared_ptr<const ConsoleFont> font_;
  SaveData save_;
  std::optional<gs::GsFrame> frozen_;
  PadFrame pad_;
  Volume volume_;
  ArchiveRef archive_;
  std::optional<audio::PromptSound> sound_;
};

// The frame copies the game's scenes keep are the GS frame's own.
using gs::copy_frame;
using gs::copy_frame_into;

}  // namespace tovel
