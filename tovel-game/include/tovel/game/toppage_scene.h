#pragma once
// The top page as a scene: the portal page with its message board, reached from the
// desktop or an area. Its event scripts run both start-up passes inside the set-up,
// before the first frame; scripts that already ask for another mode there abandon the
// scene, which then only waits, without a screen, for the session to switch away.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/disc_source.h"
#include "tovel/desktop/save_context.h"
#include "tovel/game/desktop_scene.h"
#include "tovel/game/mode.h"

namespace tovel::toppage {
class TopPageScreen;
}

namespace tovel {

// Makes the page's screen over the volume; the screen owns the save context from then on.
using TopPageScreenMaker = std::function<std::expected<std::unique_ptr<toppage::TopPageScreen>, std::string>(
    const std::filesystem::path& source, ArchiveRef archive, desktop::SaveContext save)>;
// Opens the disc ("{path}: {error}") and builds the screen from it ("top page: {error}").
TopPageScreenMaker default_top_page_screen();

// The top page's own requests (types 14 to 21) and the desktop's (0 to 13, 22).
std::optional<ModeRequest> top_page_request_to_mode(const desktop::MenuCode& request);

class TopPageScene final : public Mode {
 public:
  // How many event steps a start-up pass may take before the set-up goes on without it.
  static constexpr int kPassSteps = 600;

  struct Failure {
    std::string error;
    std::optional<desktop::SaveContext> save;
  };
  using Made = std::expected<std::unique_ptr<TopPageScene>, Failure>;

  static Made make(std::filesystem::path source_path, ArchiveRef archive, desktop::SaveContext save,
                   std::unique_ptr<event::EventVm> events, TopPageScreenMaker make_screen = default_top_page_screen());
  ~TopPageScene() override;

  gs::GsFrame step(const PadFrame& pad) override;
  std::vector<ModeRequest> take_requests() override;
  std::uint32_t frame_divisor() const override;
  ArchiveRef file_source() const override;
  std::string status_text() const override;
  std::optional<bool> pause_block() override;
  std::string console_command(std::string_view) override { return std::string(kNoConsoleCommands); }

  bool desktop_ready() const;
  // The save context and the event machine, for the scene that follows.
  std::pair<desktop::SaveContext, std::unique_ptr<event::EventVm>> leave();

  // The save image the session's snapshot, vibration and console read: the screen's, or
  // the page's own while the scripts have abandoned it.
  SaveData* save_image();
  bool abandoned() const { return !screen_; }
  toppage::TopPageScreen* screen() { return screen_.get(); }
  DesktopCore& core() { return core_; }
  event::EventVm* events() { return events_.get(); }
  std::uint64_t frames() const { return frames_; }

 private:
  TopPageScene();

  DesktopCore core_;
  std::unique_ptr<event::EventVm> events_;
  std::optional<desktop::SaveContext> save_;
  std::unique_ptr<toppage::TopPageScreen> screen_;
  std::uint64_t frames_ = 0;
};

}  // namespace tovel
